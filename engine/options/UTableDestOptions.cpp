/*
 * Holds the settings of a database table destination and turns them into a writer, either for a
 * SQL file or for the database. LoadFromFile takes in the settings, AfterLoad reads the table's
 * columns and lays the user's field map over them, and PrepareWriter then picks the writer. Both
 * writers work from the one m_struct, so a change to it reaches whichever is chosen. The
 * destination factory is shared by all objects of the class, and the constructor and PrepareWriter
 * each look it up.
 */
#include "engine/options/UTableDestOptions.h"

#include "dataaccess/db/UDBConvertObjectFactory.h"
#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBTableStruct.h"
#include "dataaccess/db/UServerWork.h"
#include "dataaccess/db/UUniDBWriter.h"
#include "dataaccess/io/USqlWriter.h"
#include "dataaccess/logon/UDBLogon.h"
#include "engine/options/URunSwitches.h"
#include "foundation/UDateFormatMatcher.h"
#include "foundation/ULog.h"
#include "foundation/UMyIniFile.h"
#include "foundation/UTimeUtil.h"
#include "platform/IniFile.h"

#include <QFileInfo>

namespace {
const QStringList& LoadTypes()
{
    // The position in this list is the number stored under "LoadType", so reordering it would
    // change the meaning of saved files.
    static const QStringList types = {QStringLiteral("Append"), QStringLiteral("Replace"), QStringLiteral("Update")};
    return types;
}
}  // namespace

TDBObjectFactory*& TTableDestOptions::DestDBObjectFactory()
{
    // Callers get a reference to the pointer itself and can set it through that. It is null until
    // then, and nothing here deletes the factory.
    static TDBObjectFactory* factory = nullptr;
    return factory;
}

TTableDestOptions::TTableDestOptions() : m_struct(std::make_unique<TDBTableStruct>())
{
    if (TDBObjectFactory* factory = DestDBObjectFactory()) {
        m_struct->SetFactory(factory);
        try {
            // The default schema is asked for only over an open connection; otherwise DestSchema
            // stays empty until it is loaded or set.
            if (TDBDictionary* dictionary = factory->GetDBDictionary();
                dictionary && factory->GetDBLogon() && factory->GetDBLogon()->IsConnected()) {
                QString schema;
                TServerWork::Run(*factory->GetConnection(), QStringLiteral("Reading the default schema"),
                                 [&] { schema = dictionary->GetDefaultSchema(); });
                DestSchema = schema;
            }
        } catch (const EAbort&) {
            // A cancel must reach the caller, so it is passed on ahead of the general handler.
            // Other failures are only logged, because an object without a default schema is still
            // usable.
            throw;
        } catch (const Exception& e) {
            TLog::Global()->Debug(QStringLiteral("Default schema: ") + e.message());
        }
    }
    m_matcher = std::make_unique<TTableDateFormatMatcher>(m_struct.get());
    DateFormatMatcher = m_matcher.get();
    CreateWriters();
}

TTableDestOptions::~TTableDestOptions()
{
    FreeWriters();
}

void TTableDestOptions::CreateWriters()
{
    // Only the SQL writer is made here. The database writer needs a connection and waits for
    // PrepareWriter.
    m_sqlWriter = std::make_unique<TSqlWriter>();
}

void TTableDestOptions::FreeWriters()
{
    TDestOptions::FreeWriters();
    // PrepareWriter makes a missing database writer anew, but it uses the SQL writer without a
    // check, so CreateWriters has to run again before a freed object writes to a SQL file.
    m_dbWriter.reset();
    m_sqlWriter.reset();
}

void TTableDestOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("DestSchema"), DestSchema);
    ini.WriteString(section, QStringLiteral("DestTable"), DestTable);
    // An empty load type is stored as 1 (Replace), and the member itself changes along with the
    // file.
    if (LoadType.isEmpty())
        LoadType = QStringLiteral("Replace");
    const int type = int(LoadTypes().indexOf(LoadType));
    if (type >= 0)
        ini.WriteString(section, QStringLiteral("LoadType"), QString::number(type));
    if (LoadType == QLatin1String("Update"))
        ini.WriteString(section, QStringLiteral("UpdateKey"), UpdateKey);
    ini.WriteString(section, QStringLiteral("SaveToSqlFile"), SaveToSqlFile);
    ini.WriteBool(section, QStringLiteral("SaveToSqlFileUseUnicode"), SqlFileUnicode);
    TFieldValueList types;
    for (const QString& line : TableFieldTypes()) {
        // The cut is at the first "=", so a type text may hold further ones, and a line with no
        // name before it is skipped.
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq > 0)
            types.Set(line.left(eq), line.mid(eq + 1));
    }
    ini.WriteString(section, QStringLiteral("DestFields"), FieldsText(types));
}

void TTableDestOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    SetOrigin(fileName, section);
    TMyIniFile ini(AbsoluteFileName(fileName));
    DestSchema = ini.ReadString(section, QStringLiteral("DestSchema"), QString());
    if (DestSchema.isEmpty())
        DestSchema = ini.ReadString(section, QStringLiteral("Schema"), QString());
    DestTable = ini.ReadString(section, QStringLiteral("DestTable"), QString());
    if (DestTable.isEmpty())
        DestTable = ini.ReadString(section, QStringLiteral("Table"), QString());
    // A load type that is none of the three must not fall back to any of them: a typo would
    // empty the table (Replace) or add to it (Append) when the user meant something else.
    const QString type = ini.ReadString(section, QStringLiteral("LoadType"), QString()).trimmed();
    // An absent or empty value means Append, the one choice that neither empties the table nor
    // needs a key. Otherwise exactly one digit is accepted: "2" gives index 2, Update, while "10"
    // or "x" raises.
    if (type.isEmpty())
        LoadType = LoadTypes()[0];
    else if (type.size() == 1 && type[0] >= u'0' && type[0] <= u'2')
        LoadType = LoadTypes()[type[0].unicode() - u'0'];
    else
        throw Exception(QStringLiteral("LoadType \"%1\" in %2 is not 0 (append), 1 (replace) or 2 (update by key)")
                            .arg(type, KeyPlace(fileName, section)));
    UpdateKey = ini.ReadString(section, QStringLiteral("UpdateKey"), QString());
    SaveToSqlFile = ini.ReadString(section, QStringLiteral("SaveToSqlFile"), QString());
    SqlFileUnicode = FlagOf(ini, fileName, section, QStringLiteral("SaveToSqlFileUseUnicode"));
    // The load type just read is the user's own, so one kept by an earlier ContinueLoadType must
    // not be restored over it.
    m_continued = false;
    // The key is kept in a variable so that a parse error names the one the text really came from,
    // the newer or the older.
    QString key = QStringLiteral("DestFields");
    QString fields = ini.ReadString(section, key, QString());
    if (fields.isEmpty()) {
        key = QStringLiteral("Fields");
        fields = ini.ReadString(section, key, QString());
    }
    if (fields.isEmpty())
        return;
    try {
        SetFieldEntries(ParseTableFieldsText(fields));
    } catch (const Exception& e) {
        throw Exception(key + QStringLiteral(" in ") + KeyPlace(fileName, section) + QStringLiteral(": ") + e.message());
    }
}

bool TTableDestOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TTableDestOptions>(other);
    return DestSchema == o->DestSchema && DestTable == o->DestTable && LoadType == o->LoadType &&
           UpdateKey == o->UpdateKey && SaveToSqlFile == o->SaveToSqlFile && SqlFileUnicode == o->SqlFileUnicode;
}

void TTableDestOptions::AfterLoad()
{
    // The table's columns are read beside the structure and taken over only once read whole:
    // a read that fails or is cancelled (a stop while another session holds a lock on the
    // table, the Cancel of the windows' wait for it, a lost connection) leaves the structure as
    // it was, with the types of the fields the column map names, and the failure goes on to
    // the caller. The read is the one thing done off the window thread (TServerWork).
    TDBTableStruct read;
    const bool hasTable = !DestTable.trimmed().isEmpty();
    if (hasTable) {
        read.SetFactory(m_struct->Factory);
        read.Schema = DestSchema.trimmed();
        read.TableName = DestTable.trimmed();
        if (const TUniConnection* connection = read.Factory ? read.Factory->GetConnection() : nullptr)
            TServerWork::Run(*connection, QStringLiteral("Reading the columns of table ") + read.QualifiedText(),
                             [&read] { read.FillStruct(); });
        else
            read.FillStruct();
    }
    // From here on nothing is read from the database. Without a table name the structure is left
    // reset, apart from the mapped fields below.
    m_struct->Reset();
    if (hasTable) {
        m_struct->Schema = read.Schema;
        m_struct->TableName = read.TableName;
        m_struct->WriteMode = LoadType;
        m_struct->KeyField = UpdateKey;
        m_struct->FieldDBTypes = read.FieldDBTypes;
        m_struct->AllFieldNames = read.AllFieldNames;
        m_struct->FieldNames = read.FieldNames;
        m_struct->FieldTypes = read.FieldTypes;
    }
    // A field map replaces the names to be written, while AllFieldNames and the types stay those
    // of the table. Formats and null texts are rebuilt from the map, so a field without one gets
    // no entry.
    if (FieldCount() > 0) {
        m_struct->FieldNames = FieldNames;
        m_struct->DateFormats.clear();
        m_struct->NullTexts.clear();
        for (int i = 0; i < FieldCount(); ++i) {
            if (!FieldFormat(i).isEmpty())
                m_struct->DateFormats.SetValue(FieldName(i), FieldFormat(i));
            if (!FieldNullIf(i).isEmpty())
                m_struct->NullTexts.SetValue(FieldName(i), FieldNullIf(i));
        }
    }
}

void TTableDestOptions::PrepareWriter()
{
    if (DestTable.trimmed().isEmpty())
        throw Exception(MissingKeyText(QStringLiteral("DestTable")));
    // Load type and key are copied again because ContinueLoadType or the user may have changed
    // them since AfterLoad.
    m_struct->WriteMode = LoadType;
    m_struct->KeyField = UpdateKey;
    // A SQL file name takes precedence: the database writer is then neither made nor used.
    if (!SaveToSqlFile.trimmed().isEmpty()) {
        m_sqlWriter->SetFileName(SaveToSqlFile.trimmed());
        m_sqlWriter->SetUnicode(SqlFileUnicode);
        // Only Append adds to the file. After ContinueLoadType a Replace run counts as Append too,
        // so later items add to what the first one wrote.
        m_sqlWriter->AppendMode = LoadType.toLower() == QLatin1String("append");
        m_sqlWriter->SetTableStruct(m_struct.get());
        DataWriter = m_sqlWriter.get();
        return;
    }
    // The database writer is made once and reused, so the run switches are applied only when it is
    // made. A chunk size of 0 or less keeps the writer's own value.
    if (!m_dbWriter) {
        TDBObjectFactory* factory = DestDBObjectFactory();
        if (!factory)
            throw Exception(QStringLiteral("No destination database"));
        TDBConvertObjectFactory convertFactory;
        convertFactory.SetConnection(factory->GetConnection());
        m_dbWriter = convertFactory.NewDataWriter();
        const TRunSwitches& switches = TRunSwitches::Process();
        if (switches.InsertRoadOnly)
            m_dbWriter->PreferredRoad = TUniDBWriter::TRoad::Insert;
        if (switches.CopyChunkRows > 0)
            m_dbWriter->ChunkRows = switches.CopyChunkRows;
    }
    m_dbWriter->SetTableStruct(m_struct.get());
    DataWriter = m_dbWriter.get();
}

QString TTableDestOptions::DestText()
{
    // The entry name stays empty without a factory or logon. With entry E, schema S and table T
    // the text is "DB: E, Table: S.T"; without a schema the dot goes too.
    QString entry;
    if (TDBObjectFactory* factory = DestDBObjectFactory())
        if (factory->GetDBLogon())
            entry = factory->GetDBLogon()->GetEntryName();
    const QString schema = DestSchema.trimmed();
    return QStringLiteral("DB: ") + entry + QStringLiteral(", Table: ") + (schema.isEmpty() ? QString() : schema + QLatin1Char('.')) +
           DestTable.trimmed();
}

void TTableDestOptions::ContinueLoadType()
{
    // The user's choice is kept on the first call only; a second call would otherwise keep the
    // "Append" set by the first. Replace thus turns to Append, stays so on further calls, and
    // comes back with RestoreLoadType. Append and Update pass through unchanged.
    if (!m_continued) {
        m_userLoadType = LoadType;
        m_continued = true;
    }
    if (LoadType.toLower() == QLatin1String("replace"))
        LoadType = QStringLiteral("Append");
}

void TTableDestOptions::RestoreLoadType()
{
    // Without a ContinueLoadType before it this changes nothing, so a repeated call does no harm.
    if (m_continued)
        LoadType = m_userLoadType;
    m_continued = false;
}

void TTableDestOptions::FillDefaultFields()
{
    // The names come from the structure, so AfterLoad has to have read the table first; before
    // that no field is added.
    for (const QString& name : TableFieldNames())
        AddField(name, QStringLiteral("auto detect"), QString());
}

void TTableDestOptions::FitFieldsToColumns(int columns)
{
    // The fields mapped by DestFields, else the table's own, in column order. A field given
    // NULL for a column the sheet does not have would hold a value no cell holds, never get its
    // default, and make a NOT NULL field refuse every row (a SQL file held its parameter name).
    const QStringList& fields = FieldCount() > 0 ? FieldNames : m_struct->AllFieldNames;
    // A negative count changes nothing, nor does a sheet with at least as many columns as there
    // are fields.
    if (columns < 0 || fields.size() <= columns)
        return;
    // Five fields and three columns leave the first three. Only the structure is shortened: the
    // user's own field map stays whole, and the next AfterLoad applies it again in full.
    m_struct->FieldNames = fields.mid(0, columns);
}

void TTableDestOptions::RefuseWritingWhereRead(const std::function<QString(const QString& path)>& readAt)
{
    const QString text = SaveToSqlFile.trimmed();
    if (text.isEmpty())
        return;
    // The placeholders are filled in first, so that the folder test and the comparison see a real
    // file name. The messages still quote the text as the user entered it.
    const QString file = ReplaceDateTimePlaceholders(text);
    if (QFileInfo(file).isDir())
        throw Exception(KeyText(QStringLiteral("SaveToSqlFile"), text) + QStringLiteral(" is a folder, not the SQL file to write"));
    // The caller's function returns the name of the file being read that this path stands for, or
    // an empty text when there is no clash.
    const QString read = readAt(file);
    if (!read.isEmpty())
        throw Exception(KeyText(QStringLiteral("SaveToSqlFile"), text) + QStringLiteral(" is ") + read +
                        QStringLiteral(", a file the run reads: the SQL would replace it (name another file)"));
}

QStringList TTableDestOptions::TableFieldTypes() const
{
    QStringList out;
    // One "name=type" line per table column, in table order and whatever the field map selects;
    // SaveToFile splits these lines again.
    for (const QString& name : m_struct->AllFieldNames)
        out << name + QLatin1Char('=') + m_struct->FieldDBTypes.Value(name);
    return out;
}

QStringList TTableDestOptions::TableFieldNames() const
{
    return m_struct->AllFieldNames;
}

QStringList TTableDestOptions::Describe()
{
    QStringList lines = TDestOptions::Describe() << QStringLiteral("Selected Field Types:");
    // The first list covers the fields to be written, with their types as numbers; the second
    // covers every column of the table with its database type.
    for (const QString& name : m_struct->FieldNames)
        lines << name + QLatin1Char('=') + QString::number(int(m_struct->FieldTypeOrUnknown(name)));
    return lines << QStringLiteral("Dest All Field DB Type:") << TableFieldTypes();
}
