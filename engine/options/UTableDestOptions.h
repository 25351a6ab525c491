#pragma once
// The destination of every item of this product: a table of the connected database, or a
// SQL file that receives the statements instead. Schema, table, load type ("Append",
// "Replace" or "Update" with its key field), the mapped fields with their date formats and
// NULL texts, the table's structure read from the database, and the two writers.
#include "engine/options/UDestOptions.h"

#include <memory>

class TDBObjectFactory;
class TDBTableStruct;
class TSqlWriter;
class TTableDateFormatMatcher;
class TUniDBWriter;

class TTableDestOptions : public TDestOptions {
    MORVANE_OBJECT(TTableDestOptions)
public:
    TTableDestOptions();
    ~TTableDestOptions() override;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    // Schema, table, load type, update key, SQL file and Unicode flag; not the mapped fields.
    bool SameAs(TDataConvertModel* other) override;
    // The structure from the database (with a table name), narrowed to the mapped fields.
    void AfterLoad() override;
    QStringList Describe() override;

    void CreateWriters() override;
    void FreeWriters() override;
    void PrepareWriter() override;
    // "DB: <logon entry>, Table: <schema>.<table>" (no schema and point without a schema).
    QString DestText() override;
    QString DestName() override { return DestTable.trimmed(); }
    void ContinueLoadType() override;
    void RestoreLoadType() override;
    void FillDefaultFields() override;
    // The first `columns` fields of DestFields, or without DestFields of the table.
    void FitFieldsToColumns(int columns) override;
    // SaveToSqlFile (its date placeholders filled in) that is a folder, or a file the run reads
    // (the session file, a workbook): the writer would move it to "<name>.bak" and put the SQL
    // in its place. Raises "SaveToSqlFile "<text>" in [Load] of a.xlf is ...".
    void RefuseWritingWhereRead(const std::function<QString(const QString& path)>& readAt) override;

    // "name=database type" of every table field, and the field names, in table order.
    QStringList TableFieldTypes() const;
    QStringList TableFieldNames() const;
    TDBTableStruct* TableStruct() const { return m_struct.get(); }
    TSqlWriter* SqlWriter() const { return m_sqlWriter.get(); }

    QString DestSchema;
    QString DestTable;
    QString LoadType = QStringLiteral("Replace");
    QString UpdateKey;
    QString SaveToSqlFile;
    bool SqlFileUnicode = false;

    // The destination database's object factory (logon, dictionary, connection), set once at
    // start-up by the application; not owned.
    static TDBObjectFactory*& DestDBObjectFactory();

private:
    std::unique_ptr<TDBTableStruct> m_struct;
    std::unique_ptr<TTableDateFormatMatcher> m_matcher;
    std::unique_ptr<TUniDBWriter> m_dbWriter;
    std::unique_ptr<TSqlWriter> m_sqlWriter;
    bool m_continued = false;
    QString m_userLoadType;
};
