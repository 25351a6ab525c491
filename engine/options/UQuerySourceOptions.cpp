/*
 * Makes a database query usable as a source: the base class keeps the column selection, the query
 * options keep the text. The reader and the table structure are both given the text from
 * RunnableSql, so they work on the same statement.
 */
#include "engine/options/UQuerySourceOptions.h"

#include "dataaccess/db/UDBConvertObjectFactory.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UUniDBReader.h"
#include "dataaccess/db/UDBTableStruct.h"

TQuerySourceOptions::TQuerySourceOptions(TDBObjectFactory* dbFactory, TDBConvertObjectFactory* convertFactory,
                                         TDBObjectFactory* destFactory)
    : m_dbFactory(dbFactory), m_convertFactory(convertFactory), m_destFactory(destFactory)
{
    DisplayName = QStringLiteral("Data");
}

TQuerySourceOptions::~TQuerySourceOptions() = default;

TTableStruct* TQuerySourceOptions::CreateTableStruct()
{
    auto* structure = new TDBTableStruct();
    structure->SetFactory(m_dbFactory);
    return structure;
}

TDataReader* TQuerySourceOptions::CreateReader()
{
    // release() gives up ownership, so the caller has to take over the reader.
    return m_convertFactory->NewDataReader().release();
}

QString TQuerySourceOptions::RunnableSql() const
{
    QString sql = m_query.Sql.trimmed();
    // Only the last semicolon goes: "select 1;;" becomes "select 1;". The stored query keeps its
    // text, so a save writes it as the user entered it.
    if (sql.endsWith(u';'))
        sql.chop(1);
    return sql;
}

void TQuerySourceOptions::PrepareReader()
{
    // The cast is unchecked and relies on the reader being a TDBReader, so CreateReader must keep
    // supplying one.
    auto* reader = static_cast<TDBReader*>(Reader());
    reader->Kind = QStringLiteral("Query");
    reader->Sql = RunnableSql();
}

void TQuerySourceOptions::FillTableStruct()
{
    // The cast holds because CreateTableStruct makes a TDBTableStruct; the two have to change
    // together.
    static_cast<TDBTableStruct*>(TableStruct())->FillStructBySql(RunnableSql());
}

void TQuerySourceOptions::CheckSelectedColumns()
{
    TSourceOptions::CheckSelectedColumns();
    // Without a destination factory, 3 columns selected out of 5 clears the list, while 5 out of 5
    // keeps it. With a factory, a partial selection stays as the base check left it.
    if (!SelectedColumns.isEmpty() && !m_destFactory && SelectedColumnCount() != OriginColumnCount())
        SelectedColumns.clear();
}

QString TQuerySourceOptions::SourceText()
{
    const QString sql = m_query.Sql;
    // A query of 84 characters is returned whole; one of 85 is cut to 80 plus the four of " ...",
    // so the text never exceeds 84.
    if (sql.size() < 85)
        return sql;
    return sql.left(80) + QStringLiteral(" ...");
}

void TQuerySourceOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TSourceOptions::SaveToFile(fileName, section);
    m_query.SaveToFile(fileName, section);
}

void TQuerySourceOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TSourceOptions::LoadFromFile(fileName, section);
    m_query.LoadFromFile(fileName, section);
}

bool TQuerySourceOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TQuerySourceOptions>(other);
    return m_query.SameAs(&o->m_query) && TSourceOptions::SameAs(other);
}

QStringList TQuerySourceOptions::Describe()
{
    auto* structure = static_cast<TDBTableStruct*>(TableStruct());
    return TSourceOptions::Describe() << QStringLiteral("Source Field Type:") << structure->GetFieldTypeNames();
}
