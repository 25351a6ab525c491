/*
 * Builds the statements that read one table or view of a source database and keeps the choice of
 * its fields. The schema and table models hold the names, and both the sample reader and the run's
 * reader get their statement from them: the sample takes every column, the run the selected ones.
 * SelectedFieldNames is the one place that settles the selection, so the run's statement and the
 * narrowed table structure use the same names in the same order. The field list goes to and from
 * the session file as one line of quoted, comma-separated text.
 */
#include "engine/options/UTableSourceOptions.h"

#include "dataaccess/db/UDBConvertObjectFactory.h"
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UUniDBReader.h"
#include "dataaccess/db/UDBTableStruct.h"
#include "dataaccess/logon/UDBLogon.h"
#include "foundation/UMyIniFile.h"

// A null dbFactory is accepted here: the schema model then gets a null dictionary and the helper
// is made for an empty database name. The two factories are kept as plain pointers and must
// outlive this object.
TTableSourceOptions::TTableSourceOptions(TDBObjectFactory* dbFactory, TDBConvertObjectFactory* convertFactory)
    : m_dbFactory(dbFactory), m_convertFactory(convertFactory),
      m_schema(dbFactory ? dbFactory->GetDBDictionary() : nullptr),
      m_helper(TDBObjectFactory::NewDBHelper(dbFactory ? dbFactory->GetDBName() : QString()))
{
}

// Defined here because the header only declares TDBHelper, and the unique_ptr needs the full class
// to delete it.
TTableSourceOptions::~TTableSourceOptions() = default;

TDBReader* TTableSourceOptions::dbReader()
{
    // The cast is unchecked: the conversion factory must supply a reader that is a TDBReader.
    return static_cast<TDBReader*>(Reader());
}

TTableStruct* TTableSourceOptions::CreateTableStruct()
{
    // FillTableStruct and Describe cast the structure back to TDBTableStruct without a check, so
    // an override must return that class too.
    auto* structure = new TDBTableStruct();
    structure->SetFactory(m_dbFactory);
    return structure;
}

TDataReader* TTableSourceOptions::CreateReader()
{
    // release() gives up ownership, so whoever calls this must delete the reader.
    return m_convertFactory->NewDataReader().release();
}

// Walks the text once, with `quoted` telling whether a comma is a separator or part of a name. For
// example, "a b",c gives the two names a b and c, and a,,b gives three names with an empty one in
// the middle.
QStringList TTableSourceOptions::ParseFieldList(const QString& text)
{
    QStringList names;
    QString current;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        any = true;
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one: "x""y" gives x"y. The extra step
                // of i skips the second quote, which would otherwise end the quoted part.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    current += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            names.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    // The last name has no comma after it and is added here, so a, gives a and an empty name.
    // Empty text gives an empty list, not a list with one empty name.
    if (any)
        names.append(current.trimmed());
    return names;
}

QString TTableSourceOptions::FormatFieldList(const QStringList& names)
{
    QStringList parts;
    for (const QString& name : names) {
        // An empty name is quoted as well: a list of one empty name becomes "", which
        // ParseFieldList reads back as one name, while empty text would come back as no names.
        if (name.contains(u' ') || name.contains(u',') || name.contains(u'"') || name.isEmpty()) {
            QString quoted = name;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            parts.append(u'"' + quoted + u'"');
        } else {
            parts.append(name);
        }
    }
    return parts.join(u',');
}

void TTableSourceOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TSourceOptions::SaveToFile(fileName, section);
    m_schema.SaveToFile(fileName, section);
    m_table.SaveToFile(fileName, section);
    TIniFile(fileName).WriteString(section, QStringLiteral("SelectedFields"), FormatFieldList(SelectedFields));
}

void TTableSourceOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TSourceOptions::LoadFromFile(fileName, section);
    m_schema.LoadFromFile(fileName, section);
    m_table.LoadFromFile(fileName, section);
    // The table model works with its own copies of the schema and the view flag. They are taken
    // after both models are loaded, so they are the values of this file.
    m_table.Schema = m_schema.SourceSchema;
    m_table.ShowViews = m_schema.ShowViews;
    // For any other section SelectedFields keeps the value it had before the load.
    if (section.compare(QLatin1String("Unload"), Qt::CaseInsensitive) == 0) {
        TMyIniFile ini(AbsoluteFileName(fileName));
        QString text = ini.ReadString(section, QStringLiteral("SelectedFields"), QString());
        if (text.isEmpty())
            text = ini.ReadString(section, QStringLiteral("UnloadFields"), QString());
        SelectedFields = ParseFieldList(text);
    }
}

bool TTableSourceOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TTableSourceOptions>(other);
    return m_schema.SameAs(&o->m_schema) && m_table.SameAs(&o->m_table) && TSourceOptions::SameAs(other);
}

QStringList TTableSourceOptions::SelectedFieldNames() const
{
    if (!SelectedFields.isEmpty())
        return SelectedFields;
    QStringList names;
    // SelectedColumns holds positions as text, which are looked up in ColumnNames; a position that
    // is not there gives an empty name.
    for (const QString& column : SelectedColumns)
        names.append(ColumnNames.value(column.toInt()));
    return names;
}

// Selects every column whatever the user has chosen, so a sample also shows the fields that the
// run will leave out.
void TTableSourceOptions::OpenSampleReader()
{
    TDBReader* reader = dbReader();
    reader->Kind = QStringLiteral("Table");
    reader->Schema = m_schema.SourceSchema;
    reader->TableName = m_table.SourceTable;
    reader->Sql = QStringLiteral("select * from ") + m_helper->GetQualifiedName(m_schema.SourceSchema, m_table.SourceTable);
}

// The statement is fixed text once set, so this has to run again after the table, the schema or
// the selection changes.
void TTableSourceOptions::PrepareReader()
{
    TDBReader* reader = dbReader();
    reader->Kind = QStringLiteral("Table");
    reader->Schema = m_schema.SourceSchema;
    reader->TableName = m_table.SourceTable;
    reader->Sql = QStringLiteral("select ") + m_helper->GetQuotedNameList(SelectedFieldNames()) + QStringLiteral(" from ") +
                  m_helper->GetQualifiedName(m_schema.SourceSchema, m_table.SourceTable);
}

void TTableSourceOptions::FillTableStruct()
{
    auto* structure = static_cast<TDBTableStruct*>(TableStruct());
    structure->Reset();
    structure->Schema = m_schema.SourceSchema;
    structure->TableName = m_table.SourceTable;
    structure->FillStruct();
    // With nothing selected the structure keeps all the table's fields. Otherwise it is narrowed
    // to the names PrepareReader selects, which keeps the fields in step with the columns of the
    // result.
    if (!SelectedColumns.isEmpty() || !SelectedFields.isEmpty())
        structure->SetFieldNames(SelectedFieldNames());
}

QString TTableSourceOptions::SourceText()
{
    const QString schema = m_schema.SourceSchema.trimmed();
    // Without a factory or a logon the entry name stays empty and the text starts with "DB: ,
    // Table: ".
    const QString entry = m_dbFactory && m_dbFactory->GetDBLogon() ? m_dbFactory->GetDBLogon()->GetEntryName() : QString();
    return QStringLiteral("DB: ") + entry + QStringLiteral(", Table: ") + (schema.isEmpty() ? QString() : schema + u'.') +
           m_table.SourceTable.trimmed();
}

QStringList TTableSourceOptions::Describe()
{
    auto* structure = static_cast<TDBTableStruct*>(TableStruct());
    return TSourceOptions::Describe() << QStringLiteral("Source Field Type:") << structure->GetFieldTypeNames()
                                      << QStringLiteral("Source Field DB Type:") << QStringList(structure->FieldDBTypes);
}
