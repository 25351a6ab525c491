/*
 * Holds the PostgreSQL logon fields and carries them between the settings store, an ini section,
 * command-line pairs and a live connection. The store and ini methods call the base class first
 * and then handle the fields added here. Port stays text as typed and becomes a number only for
 * the store and the connection. Once a connection is open, AfterConnect compares the two encodings
 * and may switch the session's.
 */
#include "dataaccess/postgres/UPostgresDBLogonOption.h"

#include "foundation/ULog.h"
#include "foundation/UMyIniFile.h"
#include "foundation/USystemUtil.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"
#include "platform/UserSettingsStore.h"

#include <QFileInfo>

namespace {

const QString kPrefix = QStringLiteral("postgres_");

}  // namespace

// Blanks around the digits are ignored: " 5433 " gives 5433, while an empty text or "abc" gives
// 5432.
int TPostgresDBLogonOption::PortNumber() const
{
    bool ok = false;
    const int port = Port.trimmed().toInt(&ok);
    return ok ? port : 5432;
}

// The first missing field decides the message, so the order of the tests is the order in which the
// user is asked. A password is demanded only under TPasswordRule::Required. On success
// ErrorMessage keeps its earlier text, so callers must go by the result.
bool TPostgresDBLogonOption::Validate(TPasswordRule rule)
{
    if (Username.isEmpty())
        ErrorMessage = QStringLiteral("Please enter Username.");
    else if (rule == TPasswordRule::Required && Password.isEmpty())
        ErrorMessage = QStringLiteral("Please enter Password.");
    else if (Server.isEmpty())
        ErrorMessage = QStringLiteral("Please enter Server (hostname or ip).");
    else if (Port.isEmpty())
        ErrorMessage = QStringLiteral("Please enter Port.");
    else
        return true;
    return false;
}

void TPostgresDBLogonOption::LoadFromRegistry(const QString& entryName)
{
    TDBLogonOption::LoadFromRegistry(entryName);
    UserSettingsStore store = Store();
    const QString key = UserSettingsStore::normalizeKey(GetEntryKey(entryName));
    // With no name or no stored entry the PostgreSQL fields keep their present values, although
    // the base class has already done its own loading.
    if (entryName.isEmpty() || !store.keyExists(key))
        return;
    Server = store.readString(key, QStringLiteral("Server"), QString());
    // The store holds the port as an integer, so it is turned back into the text form that the
    // field uses.
    Port = QString::number(ReadRequiredInteger(store, key, QStringLiteral("Port")));
    Username = store.readString(key, QStringLiteral("Username"), QString());
    Database = store.readString(key, QStringLiteral("Database"), QString());
}

void TPostgresDBLogonOption::SaveToRegistry(const QString& entryName)
{
    // The port must be a number before anything is written (the levels above check their
    // passwords the same way).
    bool ok = false;
    const int port = Port.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Port));
    // The base class runs even for an empty entry name; only the PostgreSQL values below need a
    // name to be stored under.
    TDBLogonOption::SaveToRegistry(entryName);
    if (entryName.isEmpty())
        return;
    const QString key = GetEntryKey(entryName);
    // All four values go through one update call, with the port number that was converted above.
    Store().update([&](UserSettingsStore::Batch& b) {
        b.writeString(key, QStringLiteral("Server"), Server);
        b.writeInteger(key, QStringLiteral("Port"), port);
        b.writeString(key, QStringLiteral("Username"), Username);
        b.writeString(key, QStringLiteral("Database"), Database);
    });
}

void TPostgresDBLogonOption::LoadFromIni(const QString& fileName, const QString& section)
{
    TDBLogonOption::LoadFromIni(fileName, section);
    TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    Server = ini.ReadString(section, QStringLiteral("Server"), QString());
    // Read as text and not converted: a missing key gives "5432", but any other text is kept as it
    // stands until PortNumber or SaveToRegistry converts it.
    Port = ini.ReadString(section, QStringLiteral("Port"), QStringLiteral("5432"));
    Username = ini.ReadString(section, QStringLiteral("Username"), QString());
    Database = ini.ReadString(section, QStringLiteral("Database"), QString());
}

void TPostgresDBLogonOption::SaveToIni(const QString& fileName, const QString& section)
{
    TDBLogonOption::SaveToIni(fileName, section);
    TIniFile ini(fileName);
    // Mode 0600 means read and write for the owner alone; it has to be set before the writes that
    // may create the file.
    ini.setCreateMode(0600);
    ini.WriteString(section, QStringLiteral("Server"), Server);
    ini.WriteString(section, QStringLiteral("Port"), Port);
    ini.WriteString(section, QStringLiteral("Username"), Username);
    ini.WriteString(section, QStringLiteral("Database"), Database);
}

void TPostgresDBLogonOption::LoadFromParams(const QStringList& params)
{
    // The prefixed name wins, and the plain one is asked only when the first gives nothing. With
    // postgres_port=5433 and port=5432 the result is 5433; an empty postgres_port falls back to
    // 5432.
    auto value = [&](const QString& name) {
        QString v = ParamValue(params, kPrefix + name);
        if (v.isEmpty())
            v = ParamValue(params, name);
        return v;
    };
    Username = value(QStringLiteral("username"));
    Password = value(QStringLiteral("password"));
    Server = value(QStringLiteral("server"));
    Database = value(QStringLiteral("database"));
    // No default is put in here: a port found under neither name leaves the field empty, and
    // Validate then reports it.
    Port = value(QStringLiteral("port"));
    UseUnicode = value(QStringLiteral("unicode")).toLower();
}

// Each entry joins both accepted spellings with a bar, such as "postgres_port|port". The list must
// name the same parameters that LoadFromParams reads.
QStringList TPostgresDBLogonOption::ParamNames() const
{
    QStringList names;
    for (const char* name : {"server", "port", "database", "username", "password", "unicode"})
        names << kPrefix + QLatin1String(name) + u'|' + QLatin1String(name);
    return names;
}

// Each pair starts with a blank, so the text can be appended directly to a program name; port 5433
// adds postgres_port="5433" after that blank. The names are the prefixed ones, which
// LoadFromParams looks for first.
QString TPostgresDBLogonOption::GetParamsText() const
{
    QString text;
    auto add = [&](const QString& name, const QString& v) {
        text += u' ' + kPrefix + name + QStringLiteral("=\"") + v + u'"';
    };
    add(QStringLiteral("username"), Username);
    add(QStringLiteral("password"), Password);
    add(QStringLiteral("server"), Server);
    add(QStringLiteral("database"), Database);
    add(QStringLiteral("port"), Port);
    add(QStringLiteral("unicode"), UseUnicode);
    return text;
}

void TPostgresDBLogonOption::ReadFromConnection(const TUniConnection& connection)
{
    Username = connection.Username;
    Password = connection.Password;
    Server = connection.Server;
    Database = connection.Database;
    Port = QString::number(connection.Port);
    UseUnicode = connection.SpecificOptions.Value(QStringLiteral("UseUnicode"));
}

void TPostgresDBLogonOption::WriteToConnection(TUniConnection& connection) const
{
    connection.Username = Username;
    connection.Password = Password;
    connection.Server = Server;
    connection.Database = Database;
    // Goes through PortNumber, so the connection gets 5432 when the typed text does not convert.
    connection.Port = PortNumber();
    connection.SpecificOptions.SetValue(QStringLiteral("UseUnicode"), UseUnicode);
}

void TPostgresDBLogonOption::AfterConnect(TUniConnection& connection)
{
    if (!connection.Connected())
        return;
    TLogger* log = TLog::Global();
    try {
        TUniQuery query(&connection);
        // Runs the statement now set in the shared query and gives its first value. No row, no
        // column or an error all give an empty text, and the query is closed in each case before
        // the next statement is set.
        auto firstValue = [&]() {
            QString v;
            try {
                query.Open();
                if (!query.Eof() && query.FieldCount() > 0)
                    v = query.Fields(0).AsString();
            } catch (const Exception&) {
                v.clear();
            }
            query.Close();
            return v;
        };
        // The database name goes as a parameter: no quoting of names is needed.
        query.SetSQL(QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = :datname"));
        // The effective database is used because the Database field may be empty, and then would
        // match no row in pg_database.
        query.ParamByName(QStringLiteral("datname")).SetAsString(connection.EffectiveDatabase());
        const QString serverEncoding = firstValue();
        log->Debug(QStringLiteral("server encoding ") + serverEncoding + u'.');
        query.SetSQL(QStringLiteral("SHOW CLIENT_ENCODING"));
        const QString clientEncoding = firstValue();
        log->Debug(QStringLiteral("client encoding ") + clientEncoding + u'.');
        log->Debug(QStringLiteral("system language ") + GetSystemLanguageName() + u'.');
        log->Debug(QStringLiteral("use unicode ") + UseUnicode + u'.');
        // An unknown server encoding is empty and so changes nothing. UTF8 against LATIN1 switches
        // the session; a LATIN1 database is left alone whatever the client uses. If only the
        // client encoding could not be read, the switch is still tried.
        if (serverEncoding == QLatin1String("UTF8") && clientEncoding != serverEncoding) {
            const QString line = QStringLiteral("set client_encoding from ") + clientEncoding + QStringLiteral(" to ") +
                                 serverEncoding;
            try {
                // The name is joined into the statement as plain text; the condition above leaves
                // UTF8 as its only possible value.
                query.SetSQL(QStringLiteral("set client_encoding to ") + serverEncoding);
                query.Execute();
                log->Debug(line + QStringLiteral(", ok."));
            } catch (const Exception&) {
                log->Debug(line + QStringLiteral(", failed."));
            }
        }
    } catch (...) {
        // The check is advisory: a failure here never ends a logon.
    }
}
