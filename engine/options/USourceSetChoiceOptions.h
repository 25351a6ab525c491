#pragma once
// The choice of the items of an N-item source (the workbooks of a folder).
#include "engine/options/UDataConvertModel.h"

#include <QStringList>

class TSourceOptions;

class TSourceSetChoiceOptions : public TDataConvertModel {
    MORVANE_OBJECT(TSourceSetChoiceOptions)
public:
    virtual QString ToRelativeName(const QString& name) { return name; }
    virtual QString ToFullPath(const QString& name) { return name; }
    // The first item found; empty when there is none.
    virtual QString FirstItem() = 0;
    // The item the session's sample was read from: the first that can be read, which the source
    // set chose (TNItemSourceSetOptions::SelectSampleItem); '' until it chose one.
    QString SampleItem;
    // The first item as a page names it: the sample while it is an item of the choice (a
    // damaged first workbook is passed over, as the run's sample passes it over), else the
    // first found.
    QString ShownFirstItem();
    virtual int ItemCount() = 0;
    // Points the source options at item i.
    virtual void ConfigSourceOptions(TSourceOptions* sourceOptions, int i) = 0;
    virtual int IndexOfItem(const QString& name) = 0;
    virtual QStringList ItemNames() = 0;
    // The text of the whole choice (the folder).
    virtual QString ChoiceText() = 0;
    virtual QString ItemTableName(const QString& name) { return name; }
    // The item the file of that path is (IsSameFile), or would be once written; empty when the
    // choice would not read it. Here: the full path of an item that is that file.
    virtual QString ItemAt(const QString& path);
    // After a run, with the items converted without errors; the failures of what it does with
    // them (one text each, naming the file).
    virtual QStringList ProcessSucceeded(const QStringList& names) { return {}; }
    // Why the choice cannot serve a run as things stand (a folder that is gone); empty when it can.
    virtual QString FoldersProblem() const { return QString(); }
};
