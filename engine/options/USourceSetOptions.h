#pragma once
// The source side of a session: what the items are, with one source-options object that is
// pointed at the current item.
#include "engine/options/UDataConvertModel.h"
#include "engine/options/USourceOptions.h"

#include <QStringList>
#include <memory>

class TConvertSessionObjectFactory;

class TSourceSetOptions : public TDataConvertModel {
    MORVANE_OBJECT(TSourceSetOptions)
public:
    // The source options are made by the factory for the item type (a set type has its "Set"
    // removed by the factory already).
    TSourceSetOptions(TConvertSessionObjectFactory* factory, const QString& sourceType);
    ~TSourceSetOptions() override;

    // After a run, with the items converted without errors; the failures of what it does with
    // them (one text each, naming the file).
    virtual QStringList ProcessSucceeded(const QStringList& names) { return {}; }
    virtual void SelectItem(int i) = 0;
    virtual int ItemCount() = 0;
    virtual QString SourceText() = 0;
    // What the set reads (the folder of a set; one item's SourceName), without the options the
    // session chooses in it.
    virtual QString SourceName() { return SourceText(); }
    // The file the set reads that the path is (IsSameFile), or would be once written (a name
    // a folder's scan would take); empty when the set reads no such file. Here: the current
    // item's data file (a workbook, also the file a URL is downloaded into).
    virtual QString ReadFileAt(const QString& path);

    const QString& SourceType() const { return m_sourceType; }
    TSourceOptions* SourceOptions() const { return m_sourceOptions.get(); }

protected:
    TConvertSessionObjectFactory* m_factory;  // not owned

private:
    QString m_sourceType;
    std::unique_ptr<TSourceOptions> m_sourceOptions;
};
