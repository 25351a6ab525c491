#pragma once
// One SQL statement per row, the values written in as SQL literals: an optional FF FE, in write
// mode Replace the delete statement, then per row the INSERT (or UPDATE) followed by ";" and
// CR LF. An existing file is kept as "<name>.bak" unless the run appends. A symbolic link at the
// name is refused before anything is written (EInOutError "SQL file: <f> is a symbolic link to
// <t>; ..."): the statements never go through a link into another file.
#include "dataaccess/db/USqlCreator.h"
#include "dataaccess/io/UFileWriter.h"

#include <QFile>

#include <memory>
#include <vector>

class TSqlWriter : public TFileWriter {
    MORVANE_OBJECT(TSqlWriter)
public:
    TSqlWriter();
    ~TSqlWriter() override;

    void BeforeWork() override;
    void AfterWork() override;
    void BeginRecord() override;
    // The value is written into its own place of the statement (never searched for in the
    // text), so no value or parameter name can disturb another.
    void SetValue(int index, const QString& value) override;
    // A cell's value that its field takes is written as the table writer binds it (numbers
    // and booleans bare, dates and times as quoted ISO text); other cells by their text.
    TCellKinds ValueKinds(int index) override { return SqlCreator->Values.ValueKinds(index); }
    void SetCellValue(int index, const TCellValue& value, const QString& text) override;
    bool TakenValueText(int index, const TCellValue& value, const QString& text, QString& out) override
    {
        return SqlCreator->Values.TakenValueText(index, value, text, out);
    }
    void Write() override;
    bool NeedInitBySourceTableStruct() override { return m_needInit; }
    // A field whose date format is "auto detect" takes the layout its column's samples share,
    // as in the table writer, so that both write the same values.
    bool NeedReadSourceSample() override;
    void ReadSourceSample(const TSampleRows& rows) override;

    // Field names of the structure; the SQL text generator takes the structure (not owned).
    void SetTableStruct(TTableStruct* structure);

    bool AppendMode = false;
    std::vector<TSqlPiece> StatementTemplate;  // the write statement, then ";" CR LF
    QString Statement;                         // the current row's statement (after Write)
    std::unique_ptr<TSqlCreator> SqlCreator;
    std::unique_ptr<QFile> Stream;

private:
    // When the file exists: the older "<name>.bak" is deleted and the file renamed to it; then
    // the file is created empty (a new file, never through a link) and returned open for writing.
    std::unique_ptr<QFile> BackupAndCreateFile();
    bool m_needInit = false;
    TTableStruct* m_struct = nullptr;
    std::vector<QString> m_values;  // per field: its value expression for the current row
    std::vector<QString> m_unsetValues;  // per field: its expression before a value is set (made once a run)
    QByteArray m_bytes;
};
