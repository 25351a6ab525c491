#pragma once
// The format model of a file destination: makes and prepares the file writer of one file
// type. No file type of this product has one; a family that writes files registers its
// models under the role "FileExportOptions".
#include "engine/options/UDataConvertModel.h"

#include <QStringList>
#include <memory>

class TDateFormatMatcher;
class TFieldValueList;
class TFileWriter;

class TFileExportOptions : public TDataConvertModel {
    MORVANE_OBJECT(TFileExportOptions)
public:
    TFileExportOptions();
    ~TFileExportOptions() override;

    // Takes the settings of another model of its kind (a folder's model for each item).
    virtual void CopyFrom(TFileExportOptions* other) = 0;
    virtual void CreateWriter() = 0;
    virtual void PrepareWriter() = 0;
    virtual void SetFields(const QStringList& names, const TFieldValueList& formats, const TFieldValueList& nullIfs) {}
    virtual void SetItemName(const QString& name) {}
    // A plain matcher: no field keeps a date format.
    virtual TDateFormatMatcher* CreateDateFormatMatcher();
    virtual QString ExtraDestText() { return QString(); }
    // The file type its page chose, as the type texts of engine/wizard/UFileTypeNames.h
    // ("Xls (Excel)"); '' when the destination type says it all.
    virtual QString FileTypeText() { return QString(); }
    // Without the point.
    virtual QString FileExtension() { return QString(); }

    void FreeWriter();
    TFileWriter* Writer() const { return m_writer.get(); }

    QString DestFileName;
    bool InFolder = false;

protected:
    std::unique_ptr<TFileWriter> m_writer;
};
