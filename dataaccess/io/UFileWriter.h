#pragma once
// The base of the writers that put rows into files: a file name (with its date placeholders
// filled in when it is set), a column list, column types and a Unicode switch (UTF-16LE with
// FF FE, else the program's "Ansi" charset, which is UTF-8 here).
#include "dataaccess/io/UDataWriter.h"
#include "platform/FieldTypes.h"
#include "platform/StringList.h"

#include <QByteArray>
#include <QHash>
#include <QString>

class TFileWriter : public TDataWriter {
    MORVANE_OBJECT(TFileWriter)
public:
    TFileWriter() = default;

    QStringList* GetFieldNames() override { return &ColumnNames; }
    // "To File: " + the expanded file name.
    QString GetDesc() override { return QStringLiteral("To File: ") + ExpandedFileName; }
    // Table name, field names and field types of the source's structure.
    void InitBySourceTableStruct(TTableStruct* structure) override;

    void SetFieldNames(const QStringList& list) { ColumnNames = list; }
    void SetUnicode(bool flag) { Unicode = flag; }
    // Sets FileName and ExpandedFileName ("#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#", "#ss#").
    void SetFileName(const QString& name);

    QString TableName;
    QHash<QString, TFieldType> ColumnTypes;
    bool Unicode = false;
    QString FileName;
    QString ExpandedFileName;
    TStringList ColumnNames;

protected:
    // The text as the file's bytes (UTF-16LE when Unicode, else the "Ansi" charset), appended.
    void AppendEncoded(QByteArray& out, const QString& text) const;
};
