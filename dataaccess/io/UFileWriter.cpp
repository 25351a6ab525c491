/*
 * Gives file writers their shared groundwork: column names and types taken from the source's
 * structure, the file name, and the conversion of text to file bytes.
 */
#include "dataaccess/io/UFileWriter.h"

#include "dataaccess/db/UTableStruct.h"
#include "foundation/UTimeUtil.h"
#include "platform/TextCodec.h"

void TFileWriter::InitBySourceTableStruct(TTableStruct* structure)
{
    TableName = structure->TableName;
    ColumnNames = structure->FieldNames;
    ColumnTypes.clear();
    for (auto it = structure->FieldTypes.constBegin(); it != structure->FieldTypes.constEnd(); ++it)
        if (!it.key().isEmpty())
            ColumnTypes.insert(it.key(), it.value());
}

void TFileWriter::SetFileName(const QString& name)
{
    FileName = name;
    ExpandedFileName = ReplaceDateTimePlaceholders(name);
}

void TFileWriter::AppendEncoded(QByteArray& out, const QString& text) const
{
    if (Unicode) {
        // Each UTF-16 code unit gives two bytes, low byte first: U+20AC becomes AC 20, and a
        // surrogate pair simply takes four bytes.
        const qsizetype at = out.size();
        out.resize(at + text.size() * 2);
        char* p = out.data() + at;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            *p++ = char(u & 0xFF);
            *p++ = char(u >> 8);
        }
    } else {
        out += legacyEncode(text);
    }
}
