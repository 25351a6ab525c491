/*
 * Writes one SQL statement per row into a text file. BeforeWork gets the statement from SqlCreator
 * as pieces, fixed texts and field places, and opens the file. For each row BeginRecord resets the
 * values, SetValue or SetCellValue replaces them with SQL expressions, and Write joins pieces and
 * values and sends the bytes to the file. Nothing of a row reaches the file before Write, so a row
 * whose value raises leaves no trace there. AfterWork flushes and closes.
 */
#include "dataaccess/io/USqlWriter.h"

#include "dataaccess/db/UTableStruct.h"
#include "foundation/UWriteTarget.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"

TSqlWriter::TSqlWriter() : SqlCreator(std::make_unique<TSqlCreator>())
{
}

TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct* structure)
{
    m_struct = structure;
    ColumnNames = structure->FieldNames;
    SqlCreator->SetTableStruct(structure);
}

// A sample is worth reading only when a field's date format is still to be detected;
// ReadSourceSample then settles the formats from it.
bool TSqlWriter::NeedReadSourceSample()
{
    return m_struct && m_struct->HasAutoDetectDateFormat();
}

void TSqlWriter::ReadSourceSample(const TSampleRows& rows)
{
    if (m_struct)
        m_struct->DetectDateFormats(rows);
}

// Moves whatever has the name aside and creates a new file: an existing out.sql becomes
// out.sql.bak, and an older out.sql.bak is deleted. One earlier file is kept, not a series. When
// the creation fails after the rename, the former content is still in the .bak file.
std::unique_ptr<QFile> TSqlWriter::BackupAndCreateFile()
{
    const QString name = ExpandedFileName;
    if (nameAt(name).kind != NameAt::Kind::Nothing) {
        const QString bak = name + QStringLiteral(".bak");
        // QFile::rename does not overwrite, so the old backup has to go first.
        if (nameAt(bak).kind != NameAt::Kind::Nothing && !QFile::remove(bak))
            throw EInOutError(QStringLiteral("Cannot delete file \"%1\".").arg(bak));
        if (!QFile::rename(name, bak))
            throw EInOutError(QStringLiteral("Cannot rename file \"%1\" to \"%2\".").arg(name, bak));
    }
    // A new file of its own: never one that appeared at the name meanwhile, never through a link.
    auto file = std::make_unique<QFile>();
    QString reason;
    switch (createNewFile(*file, name, &reason)) {
    case NewFileResult::Created:
        return file;
    case NewFileResult::Exists:
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". Something else took the name meanwhile.").arg(name));
    case NewFileResult::Failed:
        break;
    }
    throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(name, reason));
}

void TSqlWriter::BeforeWork()
{
    if (!m_struct)
        throw Exception(QStringLiteral("TSqlWriter: no table structure is set."));
    SqlCreator->Refresh();
    // Built first: a configuration that cannot give a statement touches no file.
    std::vector<TSqlPiece> pieces = SqlCreator->GetWriteSqlPieces();
    const QString mode = m_struct->WriteMode.toLower();
    AppendMode = mode == QLatin1String("append");
    // The statements go into a file of this name alone: a symbolic link there is refused, never
    // followed (nor moved aside), since nobody can be asked whether it should be.
    const NameAt at = nameAt(ExpandedFileName);
    if (at.kind == NameAt::Kind::SymLink)
        throw EInOutError(TWriteTarget::LinkRefusal(QStringLiteral("SQL file"), ExpandedFileName, at.linkTarget));
    if (at.kind == NameAt::Kind::Other)
        throw EInOutError(QStringLiteral("SQL file: %1 is not a regular file.").arg(ExpandedFileName));
    // Append mode continues an existing file; with nothing at the name it creates one like the
    // other modes, which move an existing file aside.
    if (at.kind == NameAt::Kind::Nothing || !AppendMode) {
        Stream = BackupAndCreateFile();
    } else {
        auto file = std::make_unique<QFile>();
        QString reason;
        if (!openFileForAppend(*file, ExpandedFileName, &reason))
            throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(ExpandedFileName, reason));
        Stream = std::move(file);
    }
    m_bytes.clear();
    if (Unicode && !AppendMode)
        m_bytes.append("\xFF\xFE", 2);
    // The delete statement goes once at the top of the file, after the byte order mark and before
    // the first row's statement.
    if (mode == QLatin1String("replace"))
        AppendEncoded(m_bytes, SqlCreator->GetDeleteSql() + QStringLiteral(";\r\n"));
    if (!m_bytes.isEmpty())
        writeFileBytes(*Stream, m_bytes);
    // The terminator becomes one more fixed piece (field -1), so Write needs no special step for
    // it.
    pieces.push_back({QStringLiteral(";\r\n"), -1});
    StatementTemplate = std::move(pieces);
    const int n = SqlCreator->FieldCount();
    // The expressions for fields that get no value in a row. They are built once here, after
    // Refresh, and every BeginRecord starts from them.
    m_unsetValues.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_unsetValues[size_t(i)] = SqlCreator->GetValueExpr(i);
}

void TSqlWriter::BeginRecord()
{
    // Also drops what a row that was given up halfway had set, so that no value slips into the
    // next row.
    m_values = m_unsetValues;  // shared texts: nothing is built per row
}

void TSqlWriter::SetValue(int index, const QString& value)
{
    if (index < 0 || size_t(index) >= m_values.size())
        throw EConvertError(QStringLiteral("Column %1 is not among the %2 fields of the statement.").arg(index).arg(m_values.size()));
    m_values[size_t(index)] = SqlCreator->GetLiteralValueExpr(index, value);
}

void TSqlWriter::SetCellValue(int index, const TCellValue& value, const QString& text)
{
    if (index < 0 || size_t(index) >= m_values.size())
        throw EConvertError(QStringLiteral("Column %1 is not among the %2 fields of the statement.").arg(index).arg(m_values.size()));
    // The text can be empty when the field takes the value itself, so both are handed over.
    m_values[size_t(index)] = SqlCreator->GetLiteralValueExpr(index, value, text);
}

void TSqlWriter::Write()
{
    if (!Stream)
        throw EInOutError(QStringLiteral("File \"%1\" is not open.").arg(ExpandedFileName));
    Statement.clear();
    // A piece with a field number takes that field's expression, any other its own text: pieces a,
    // field 1, b with values {x, y} give "ayb" and the terminator. The index is not checked here,
    // so BeginRecord must have run since BeforeWork.
    for (const TSqlPiece& p : StatementTemplate)
        Statement += p.Field >= 0 ? m_values[size_t(p.Field)] : p.Text;
    m_bytes.clear();
    AppendEncoded(m_bytes, Statement);
    writeFileBytes(*Stream, m_bytes);
}

void TSqlWriter::AfterWork()
{
    if (Stream) {
        // The flush result is taken before close(), which would ignore the error: a full disk may
        // show only here, after the last Write succeeded.
        const bool flushed = Stream->flush();
        Stream->close();
        Stream.reset();
        if (!flushed)
            throw EInOutError(QStringLiteral("Cannot write file \"%1\".").arg(ExpandedFileName));
    }
    AppendMode = false;
}
