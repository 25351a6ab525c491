// The three stored forms of a PostgreSQL logon option: the recent-server list in the
// settings store, the logon section of a session file and the command-line pairs.
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/USSHConnection.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "foundation/UCryptUtil.h"
#include "foundation/UStringUtil.h"
#include "platform/IniFile.h"
#include "platform/UniConnection.h"
#include "platform/UserSettingsStore.h"
#include "support/BooleanTextCases.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

// The tests build subkey paths from this key by hand. Each saved entry is a subkey of it, while
// the last-entry values lie directly on the key itself. The doubled backslashes are C++ escapes
// for one backslash each.
const QString kList = QStringLiteral("Software\\Kestavel\\PostgresList");

// Turns the outcome of a call into text that can be compared: the message of a thrown Exception,
// or the marker "<no error>" when the call returns normally. The marker is not empty, so an
// exception with an empty message cannot pass for success. Only Exception is caught; other types
// go on to the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Sets the six plain fields and leaves SavePassword, UseSSH and the SSH option as constructed, so
// a test that needs those sets them itself. The port is 5433 because 5432 is what the option falls
// back to in places; a lost port would otherwise look like a kept one.
void fill(TPostgresDBLogonOption& o)
{
    o.Username = QStringLiteral("alice");
    o.Password = QStringLiteral("s3cret pw");
    o.Server = QStringLiteral("db.example");
    o.Port = QStringLiteral("5433");
    o.Database = QStringLiteral("sales");
    o.UseUnicode = QStringLiteral("True");
}

// Masks off the file type, so that a regular file with st_mode 0100600 compares equal to plain
// 0600.
mode_t modeOf(const QString& file)
{
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_mode & 0777;
}

// Members are constructed in the order declared, so the test home is in place before user() is
// called for the store, and it goes away after the store. SetUp runs after both and registers the
// classes for each test. The tests then use the store directly to check what an option wrote, or
// to plant entries by hand.
class LogonOptionStore : public ::testing::Test {
protected:
    void SetUp() override { RegisterPostgresDBClasses(); }
    ScopedTestHome home;
    UserSettingsStore store = UserSettingsStore::user();
};

}  // namespace

TEST_F(LogonOptionStore, FactoryFindsTheOptionAndItsListKey)
{
    auto option = TDBObjectFactory::NewDBLogonOption(QStringLiteral("Postgres"));
    EXPECT_EQ(option->className(), QStringLiteral("TPostgresDBLogonOption"));
    EXPECT_EQ(option->GetListKey(), kList);
    EXPECT_EQ(option->GetDBType(), QStringLiteral("PostgreSQL"));
    // The short and the long name must lead to the same class. The long one is what GetDBType
    // returns and what SaveToIni writes as DBType, so a type name taken from a session file finds
    // the option as well.
    EXPECT_EQ(TDBObjectFactory::NewDBLogonOption(QStringLiteral("PostgreSQL"))->className(),
              QStringLiteral("TPostgresDBLogonOption"));
}

TEST_F(LogonOptionStore, EntriesRoundTripUnderAwkwardCaptions)
{
    // The order of this list matters: the entry names are later compared with it position by
    // position.
    const QStringList captions = {
        QStringLiteral("alice@db.example:5433:sales"),
        QStringLiteral("DOMAIN\\bob@srv:5432:db"),           // "\" stored as "//"
        QStringLiteral("c\\\\d@h:1:x"),                      // two in a row
        QStringLiteral("ünï cödé@хост:5432:база данных"),
        QStringLiteral("e=f@g/h:5432:semi;colon#hash"),
        QStringLiteral("127.0.0.1:4217"),
        QStringLiteral("x@h:5432:db]1 "),                   // what an ini section line cannot hold
    };
    for (const QString& caption : captions) {
        TPostgresDBLogonOption o;
        fill(o);
        o.Username = caption.section(u'@', 0, 0);
        o.SaveToRegistry(caption);
        o.SetLastEntry(caption, QString());
        // A fresh object, so that what it holds can only have come from the store.
        TPostgresDBLogonOption back;
        back.LoadFromRegistry(caption);
        EXPECT_EQ(back.Username, o.Username) << caption.toStdString();
        EXPECT_EQ(back.Database, QStringLiteral("sales"));
        EXPECT_EQ(back.GetLastEntry(QString()), caption);
    }
    // The stored subkey carries the escape; the list gives the caption back.
    EXPECT_TRUE(store.keyExists(kList + QStringLiteral("\\DOMAIN//bob@srv:5432:db")));
    // The role goes between "Last" and "Server" in the value name. The empty role used in the loop
    // gives "LastServer", and the role "Source" further down gives "LastSourceServer".
    EXPECT_TRUE(store.valueExists(kList, QStringLiteral("LastServer")));
    // A subkey written by others with "_$slash$_", and "LastTime", which is no entry.
    store.writeString(kList + QStringLiteral("\\x_$slash$_y@s:5432:d"), QStringLiteral("Server"), QStringLiteral("s"));
    store.writeString(kList + QStringLiteral("\\LastTime"), QStringLiteral("Value"), QStringLiteral("20240101"));
    TPostgresDBLogonOption o;
    // Names come back in the order the entries were created, not sorted: "alice...", "DOMAIN...",
    // then "c...". The hand-written "x_$slash$_y" entry is therefore last, and reads as "x\y".
    QStringList expected = captions;
    expected.append(QStringLiteral("x\\y@s:5432:d"));
    EXPECT_EQ(o.GetEntryNames(), expected);
    // Roles keep their own last entry.
    o.SetLastEntry(QStringLiteral("src"), QStringLiteral("Source"));
    EXPECT_EQ(store.readString(kList, QStringLiteral("LastSourceServer"), QString()), QStringLiteral("src"));
    // Nothing was saved for this role, and it does not fall back to the last entry of another role
    // or of the empty one.
    EXPECT_EQ(o.GetLastEntry(QStringLiteral("Dest")), QString());
}

TEST_F(LogonOptionStore, EmptyListIsCreatedAndListsNothing)
{
    TPostgresDBLogonOption o;
    // Listing must cope with a key that does not exist yet. Afterwards the key is there without
    // subkeys, and asking for the last entry gives an empty text, not an error.
    EXPECT_TRUE(o.GetEntryNames().isEmpty());
    EXPECT_TRUE(store.keyExists(kList));
    EXPECT_EQ(o.GetLastEntry(QString()), QString());
}

TEST_F(LogonOptionStore, PasswordOnlyWithSavePasswordAndTypedValues)
{
    const QString entry = QStringLiteral("alice@db.example:5433:sales");
    // The caption holds no backslash, so the stored subkey equals the caption and the path can be
    // put together without the "//" escape.
    const QString key = kList + u'\\' + entry;
    TPostgresDBLogonOption o;
    fill(o);
    o.SavePassword = false;
    o.SaveToRegistry(entry);
    // The fallback "?" tells an empty value from a missing one. Without SavePassword the value is
    // still written, but as an empty text; had it been left out, "?" would come back.
    EXPECT_EQ(store.readString(key, QStringLiteral("Password"), QStringLiteral("?")), QString());
    EXPECT_EQ(store.readInteger(key, QStringLiteral("Save Password")), 0);
    EXPECT_EQ(store.readInteger(key, QStringLiteral("PasswordEncrypted")), 1);
    // The store keeps these as integers although the fields are text: "5433" becomes 5433 and
    // "True" becomes 1. Loading turns them back into "5433" and "True".
    EXPECT_EQ(store.readInteger(key, QStringLiteral("Port")), 5433);
    EXPECT_EQ(store.readInteger(key, QStringLiteral("UseUnicode")), 1);
    EXPECT_EQ(store.readInteger(key, QStringLiteral("UseSSH")), 0);
    // The SSH values are written only while UseSSH is on; with it off the entry holds just the
    // flag, as 0.
    EXPECT_FALSE(store.valueExists(key, QStringLiteral("SSHHost")));
    TPostgresDBLogonOption back;
    back.LoadFromRegistry(entry);
    // The entry is marked as encrypted but its password is empty. That must load as an empty
    // password and not fail as bad hexadecimal text.
    EXPECT_EQ(back.Password, QString());
    EXPECT_FALSE(back.SavePassword);
    EXPECT_TRUE(back.PasswordEncrypted);
    EXPECT_EQ(back.Port, QStringLiteral("5433"));
    EXPECT_EQ(back.UseUnicode, QStringLiteral("True"));

    // The same entry is now saved over with both save flags and the tunnel on, so these checks
    // also cover the change from empty to filled values.
    o.SavePassword = true;
    o.UseSSH = true;
    o.SSHOption().HostName = QStringLiteral("gate.example");
    o.SSHOption().Port = 2222;
    o.SSHOption().UserName = QStringLiteral("tunnel");
    o.SSHOption().Password = QStringLiteral("ssh pw");
    o.SSHOption().SavePassword = true;
    o.SaveToRegistry(entry);
    // Comparing with a second call works because EncryptPassword gives the same text for the same
    // password.
    EXPECT_EQ(store.readString(key, QStringLiteral("Password"), QString()), EncryptPassword(o.Password));
    EXPECT_EQ(store.readString(key, QStringLiteral("SSHPassword"), QString()), EncryptPassword(QStringLiteral("ssh pw")));
    // The store file now holds passwords, so only its owner may read or write it.
    EXPECT_EQ(modeOf(store.filePath()), 0600u);
    back.LoadFromRegistry(entry);
    EXPECT_EQ(back.Password, QStringLiteral("s3cret pw"));
    EXPECT_TRUE(back.UseSSH);
    EXPECT_EQ(back.SSHOption().HostName, QStringLiteral("gate.example"));
    EXPECT_EQ(back.SSHOption().Port, 2222);
    EXPECT_EQ(back.SSHOption().UserName, QStringLiteral("tunnel"));
    EXPECT_EQ(back.SSHOption().Password, QStringLiteral("ssh pw"));
    EXPECT_TRUE(back.SSHOption().SavePassword);

    // The SSH password follows the SSH option's own save flag.
    o.SSHOption().SavePassword = false;
    o.SaveToRegistry(entry);
    // The previous save put the encrypted text here. Switching the flag off must overwrite it with
    // an empty value; if the value were merely skipped, the old password would stay in the store.
    EXPECT_EQ(store.readString(key, QStringLiteral("SSHPassword"), QStringLiteral("?")), QString());
}

TEST_F(LogonOptionStore, MissingValuesOfAnEntry)
{
    // The entry is written by hand with only a port and a server, to show which missing values the
    // loader fills in and which it refuses.
    const QString key = kList + QStringLiteral("\\old");
    store.writeInteger(key, QStringLiteral("Port"), 5432);
    store.writeString(key, QStringLiteral("Server"), QStringLiteral("h"));
    TPostgresDBLogonOption o;
    o.LoadFromRegistry(QStringLiteral("old"));
    // A missing value gives "0" here, not the "False" that a session file gives. The next check
    // passes true as the default, so its false result shows that "0" is recognised as off and does
    // not just fall through to the default.
    EXPECT_EQ(o.UseUnicode, QStringLiteral("0"));
    EXPECT_FALSE(StrToBoolDef(o.UseUnicode, true));
    EXPECT_FALSE(o.SavePassword);
    EXPECT_FALSE(o.UseSSH);
    EXPECT_EQ(o.Server, QStringLiteral("h"));

    // Values that entries written by the program always have.
    store.deleteValue(key, QStringLiteral("Port"));
    EXPECT_EQ(errorOf([&] { o.LoadFromRegistry(QStringLiteral("old")); }), QStringLiteral("Invalid data type for 'Port'"));
    // The port is put back first, or its error would hide the next one. SSHPort is asked for only
    // with UseSSH on: the first load above succeeded without it.
    store.writeInteger(key, QStringLiteral("Port"), 5432);
    store.writeInteger(key, QStringLiteral("UseSSH"), 1);
    EXPECT_EQ(errorOf([&] { o.LoadFromRegistry(QStringLiteral("old")); }), QStringLiteral("Invalid data type for 'SSHPort'"));

    // A stored password that is no hexadecimal text.
    store.writeInteger(key, QStringLiteral("UseSSH"), 0);
    // The mark makes the loader decode the password, and "zz" has no hexadecimal digit. UseSSH is
    // off again so that the missing SSHPort cannot be the error that is seen.
    store.writeInteger(key, QStringLiteral("PasswordEncrypted"), 1);
    store.writeString(key, QStringLiteral("Password"), QStringLiteral("zz"));
    EXPECT_EQ(errorOf([&] { o.LoadFromRegistry(QStringLiteral("old")); }), QStringLiteral("Error: not a Hex String"));

    // An entry that is not there changes nothing; a port that is no number writes nothing.
    TPostgresDBLogonOption p;
    // Filled beforehand so that an unchanged field can be told from one that was reset.
    fill(p);
    p.LoadFromRegistry(QStringLiteral("nobody@nowhere"));
    EXPECT_EQ(p.Server, QStringLiteral("db.example"));
    // No entry name: nothing read or written.
    p.SaveToRegistry(QString());
    // Still just the hand-written entry: neither loading an unknown name nor saving under an empty
    // one has created a subkey.
    EXPECT_EQ(store.subKeys(kList), QStringList{QStringLiteral("old")});
    p.LoadFromRegistry(QString());
    EXPECT_EQ(p.Server, QStringLiteral("db.example"));
    // The port has to be converted to an integer for the store. The conversion must fail before
    // the first write, or a half-filled "bad port" subkey would be left behind.
    p.Port = QStringLiteral("54x");
    EXPECT_NE(errorOf([&] { p.SaveToRegistry(QStringLiteral("bad port")); }), QStringLiteral("<no error>"));
    EXPECT_FALSE(store.keyExists(kList + QStringLiteral("\\bad port")));
}

TEST(LogonOptionIni, SectionsRoundTripWithAndWithoutSavePassword)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.xlf"));
    // Both rounds write the same section of the same file, so the second one also tests saving
    // over an existing section.
    for (bool save : {false, true}) {
        TPostgresDBLogonOption o;
        fill(o);
        o.SavePassword = save;
        o.SaveToIni(file, QStringLiteral("TargetDB"));
        // Opened after the save, so that the checks see what SaveToIni left in the file.
        TIniFile ini(file);
        // The section keeps the password whatever the save flag says.
        EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("Password"), QString()),
                  EncryptPassword(o.Password));
        EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("SavePassword"), QString()),
                  save ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("DBType"), QString()), QStringLiteral("PostgreSQL"));
        EXPECT_FALSE(ini.ValueExists(QStringLiteral("TargetDB"), QStringLiteral("SSHHost")));
        TPostgresDBLogonOption back;
        back.LoadFromIni(file, QStringLiteral("TargetDB"));
        EXPECT_EQ(back.Password, o.Password);
        EXPECT_EQ(back.SavePassword, save);
        EXPECT_EQ(back.Username, o.Username);
        EXPECT_EQ(back.Server, o.Server);
        EXPECT_EQ(back.Port, o.Port);
        EXPECT_EQ(back.Database, o.Database);
        EXPECT_EQ(back.UseUnicode, QStringLiteral("True"));
        EXPECT_FALSE(back.UseSSH);
    }
    EXPECT_EQ(modeOf(file), 0600u);
    const QStringList keys = TIniFile(file).ReadSection(QStringLiteral("TargetDB"));
    // The keys are compared in file order. Ten keys after two saves show that the second save
    // replaced values and added no duplicates, and that no SSH key but the UseSSH flag is written
    // while the tunnel is off.
    EXPECT_EQ(keys, (QStringList{"SavePassword", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH", "DBType",
                                 "Server", "Port", "Username", "Database"}));

    // The SSH keys, only with UseSSH; the SSH password is kept whatever its save flag says.
    TPostgresDBLogonOption o;
    fill(o);
    o.UseSSH = true;
    o.SSHOption().HostName = QStringLiteral("gate");
    o.SSHOption().Port = 2200;
    o.SSHOption().UserName = QStringLiteral("u");
    o.SSHOption().Password = QStringLiteral("p");
    o.SaveToIni(file, QStringLiteral("SourceDB"));
    TPostgresDBLogonOption back;
    back.LoadFromIni(file, QStringLiteral("SourceDB"));
    EXPECT_TRUE(back.UseSSH);
    EXPECT_EQ(back.SSHOption().HostName, QStringLiteral("gate"));
    EXPECT_EQ(back.SSHOption().Port, 2200);
    EXPECT_EQ(back.SSHOption().UserName, QStringLiteral("u"));
    EXPECT_EQ(back.SSHOption().Password, QStringLiteral("p"));
    EXPECT_FALSE(back.SSHOption().SavePassword);
}

TEST(LogonOptionIni, DefaultsForMissingKeysAndRelativeNames)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.xlf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The section leaves out Port, UseUnicode, SavePassword, PasswordEncrypted and SSHPort, so
    // each of these has to come from a default.
    f.write("[TargetDB]\r\nServer=h\r\nUsername=u\r\nDatabase=d\r\nPassword=plain\r\nUseSSH=1\r\nSSHHost=g\r\n");
    f.close();
    TPostgresDBLogonOption o;
    o.LoadFromIni(file, QStringLiteral("TargetDB"));
    // Unlike the store, where a missing Port is an error, a session file without one gives 5432,
    // and a missing SSHPort gives 22 even though UseSSH is on.
    EXPECT_EQ(o.Port, QStringLiteral("5432"));
    EXPECT_EQ(o.UseUnicode, QStringLiteral("False"));
    EXPECT_EQ(o.Password, QStringLiteral("plain"));  // not marked as encrypted
    EXPECT_FALSE(o.SavePassword);
    EXPECT_TRUE(o.UseSSH);
    EXPECT_EQ(o.SSHOption().Port, 22);
    EXPECT_EQ(o.SSHOption().HostName, QStringLiteral("g"));

    // A relative name is taken from the current folder.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    TPostgresDBLogonOption r;
    r.LoadFromIni(QStringLiteral("old.xlf"), QStringLiteral("TargetDB"));
    // The current folder belongs to the whole process. It is restored before the check and before
    // the temporary folder is removed, so that later tests do not run in a folder that is gone.
    QDir::setCurrent(old);
    EXPECT_EQ(r.Server, QStringLiteral("h"));
}

TEST(LogonOptionIni, ExistingFileThatReceivesAPasswordIsKeptPrivate)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shared.xlf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Load]\r\nConvertType=ExcelToTable\r\n");
    // The mode is set explicitly once the file exists, because the mode it gets on creation
    // depends on the umask.
    f.close();
    ::chmod(QFile::encodeName(file).constData(), 0644);
    TPostgresDBLogonOption o;
    fill(o);
    // With an empty password the save must leave the mode alone. The second save differs only in
    // having a password, so the change from 0644 to 0600 must come from that.
    o.Password.clear();
    o.SaveToIni(file, QStringLiteral("TargetDB"));
    EXPECT_EQ(modeOf(file), 0644u);  // nothing secret in it
    o.Password = QStringLiteral("x");
    o.SaveToIni(file, QStringLiteral("TargetDB"));
    EXPECT_EQ(modeOf(file), 0600u);
    // Saving the logon section must leave the other sections of the file as they were.
    EXPECT_EQ(TIniFile(file).ReadString(QStringLiteral("Load"), QStringLiteral("ConvertType"), QString()),
              QStringLiteral("ExcelToTable"));
}

TEST_F(LogonOptionStore, APasswordThatCannotBeStoredWritesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.xlf"));
    TPostgresDBLogonOption o;
    fill(o);
    // A good save to both places comes first, so that the failing saves below have existing
    // content they could damage.
    o.SaveToIni(file, QStringLiteral("TargetDB"));
    o.SavePassword = true;
    o.SaveToRegistry(QStringLiteral("e"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Raw bytes are compared, not parsed values, so that even a partial rewrite would show.
    const QByteArray before = f.readAll();
    f.close();
    const QByteArray storeBefore = [&] {
        QFile s(store.filePath());
        s.open(QIODevice::ReadOnly);
        return s.readAll();
    }();

    // A password the stored form cannot hold (one that ends in a NUL character), in the
    // password or in the SSH password.
    for (int which = 0; which < 2; ++which) {
        TPostgresDBLogonOption bad;
        fill(bad);
        // These flags make the store save reach both passwords: the main one is stored only with
        // SavePassword, the SSH one only with UseSSH and its own flag. Without them the save could
        // succeed and never meet the bad text.
        bad.SavePassword = true;
        bad.UseSSH = true;
        bad.SSHOption().SavePassword = true;
        // A value that is fine in itself but differs from the saved one. If the fields were
        // written before the passwords were encrypted, this text would turn up in the file or the
        // store.
        bad.Server = QStringLiteral("changed");
        (which == 0 ? bad.Password : bad.SSHOption().Password) = QStringLiteral("пароль") + QChar(0);
        EXPECT_TRUE(errorOf([&] { bad.SaveToIni(file, QStringLiteral("TargetDB")); }).startsWith(QStringLiteral("Error: ")));
        EXPECT_TRUE(errorOf([&] { bad.SaveToRegistry(QStringLiteral("e")); }).startsWith(QStringLiteral("Error: ")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
        QFile s(store.filePath());
        ASSERT_TRUE(s.open(QIODevice::ReadOnly));
        EXPECT_EQ(s.readAll(), storeBefore);
    }
}

TEST(LogonOptionParams, PrefixedNamesFirstThenPlainOnes)
{
    struct Case {
        QStringList params;
        QString username, password, server, database, port, unicode;
    };
    // The second case shows that an empty prefixed value counts as absent, so "server=db1" is
    // used; that names ignore case; that values are trimmed; and that only the first "=" splits,
    // leaving "pw=with=eq" whole. In the third the prefixed server wins although it comes later.
    // The last holds only names the option does not know, which are passed over.
    const Case cases[] = {
        {{"postgres_username=a", "postgres_password=b", "postgres_server=c", "postgres_database=d",
          "postgres_port=5", "postgres_unicode=TRUE"},
         "a", "b", "c", "d", "5", "true"},
        {{"postgres_server=", "server=db1", "USERNAME= spaced ", "Postgres_Password=pw=with=eq"},
         "spaced", "pw=with=eq", "db1", "", "", ""},
        {{"server=plain", "postgres_server=pref", "unicode=False"}, "", "", "pref", "", "", "false"},
        {{"session=a.xlf", "logfile=a.log"}, "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        TPostgresDBLogonOption o;
        o.UseSSH = true;  // never set by the pairs; a tunnel is never taken from them
        o.LoadFromParams(c.params);
        EXPECT_EQ(o.Username, c.username) << c.params.join(u' ').toStdString();
        EXPECT_EQ(o.Password, c.password);
        EXPECT_EQ(o.Server, c.server);
        EXPECT_EQ(o.Database, c.database);
        // A pair that is absent leaves the field empty; no default such as 5432 is filled in here.
        EXPECT_EQ(o.Port, c.port);
        EXPECT_EQ(o.UseUnicode, c.unicode);
    }
    TPostgresDBLogonOption o;
    // The first case sets all six fields, so the text shows the full form: a space before each
    // pair, prefixed names and quoted values. Unicode comes out as "true" because loading turned
    // "TRUE" into lower case.
    o.LoadFromParams(cases[0].params);
    EXPECT_EQ(o.GetParamsText(), QStringLiteral(" postgres_username=\"a\" postgres_password=\"b\" postgres_server=\"c\" "
                                                "postgres_database=\"d\" postgres_port=\"5\" postgres_unicode=\"true\""));
}

TEST(LogonOptionValidate, FirstMissingFieldNamed)
{
    // Validate stops at the first empty field, in the order username, password, server, port.
    // Filling them one at a time moves the message on by one each time.
    TPostgresDBLogonOption o;
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorMessage, QStringLiteral("Please enter Username."));
    o.Username = QStringLiteral("u");
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorMessage, QStringLiteral("Please enter Password."));
    o.Password = QStringLiteral("p");
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorMessage, QStringLiteral("Please enter Server (hostname or ip)."));
    o.Server = QStringLiteral("s");
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorMessage, QStringLiteral("Please enter Port."));
    o.Port = QStringLiteral("1");
    EXPECT_TRUE(o.Validate());  // the database may be empty
}

TEST(LogonOptionConnection, ValuesIntoAndOutOfTheConnectionAndTunnel)
{
    TPostgresDBLogonOption o;
    fill(o);
    // WriteTo replaces a port that is no number with 5432, where SaveToRegistry fails on one.
    o.Port = QStringLiteral("not a port");
    o.UseUnicode = QStringLiteral("true");
    o.SSHOption().HostName = QStringLiteral("gate");
    o.SSHOption().Port = 2022;
    o.SSHOption().UserName = QStringLiteral("su");
    o.SSHOption().Password = QStringLiteral("sp");
    TUniConnection c;
    TSSHConnection t;
    o.WriteTo(c, t);
    EXPECT_EQ(c.Port, 5432);
    EXPECT_EQ(c.Server, QStringLiteral("db.example"));
    EXPECT_EQ(c.SpecificOptions.Value(QStringLiteral("UseUnicode")), QStringLiteral("true"));
    EXPECT_EQ(t.HostName, QStringLiteral("gate"));
    EXPECT_EQ(t.Port, 2022);
    EXPECT_EQ(t.UserName, QStringLiteral("su"));
    EXPECT_EQ(t.Password, QStringLiteral("sp"));
    // The test sets no local port and no authentication kind on the option or the tunnel, so these
    // two are fixed values and not copies.
    EXPECT_EQ(t.LocalPort, 4217);
    EXPECT_EQ(t.AuthenticationKind, QStringLiteral("Password"));
    // The entry name is built from the connection, not from the option's own fields: it has the
    // port 5432 and not "not a port".
    EXPECT_EQ(o.GetEntryName(c), QStringLiteral("alice@db.example:5432:sales"));

    TPostgresDBLogonOption back;
    // Set on purpose, so that false afterwards shows ReadFrom has overwritten it.
    back.UseSSH = true;
    back.ReadFrom(c, t);
    EXPECT_FALSE(back.UseSSH);  // the tunnel is closed
    EXPECT_EQ(back.Port, QStringLiteral("5432"));
    EXPECT_EQ(back.Username, QStringLiteral("alice"));
    EXPECT_EQ(back.Password, QStringLiteral("s3cret pw"));
    // The text passes through the connection unchanged and keeps its lower case, unlike a load
    // from the store, which gives "True".
    EXPECT_EQ(back.UseUnicode, QStringLiteral("true"));
    EXPECT_EQ(back.SSHOption().HostName, QStringLiteral("gate"));
}

TEST(LogonOptionBool, PlatformConversion)
{
    struct Case {
        const char* text;
        bool def, expected;
    };
    // For each recognised text the default is the opposite of the expected result, so the default
    // cannot be what makes the check pass. "yes" and the empty text are not recognised and return
    // the default itself.
    const Case cases[] = {{"True", false, true}, {"false", true, false}, {"TRUE", false, true}, {"-1", false, true},
                          {"0", true, false},    {"1", false, true},     {"yes", false, false}, {"", true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(StrToBoolDef(QString::fromLatin1(c.text), c.def), c.expected) << c.text;
}

// The flags of a logon section are read as every settings flag is: a hand-written "True" is
// on (it was read as an integer, so off), and a text that is no flag is refused naming the key
// (LogonByIni adds section and file) instead of being taken as off.
TEST(LogonOptionIni, FlagsOfTheSectionFollowTheSettingsRule)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.xlf"));
    // Pairs each key with a way to read the field it ends up in. UseUnicode needs a comparison
    // because that field holds text, and a flag that is on loads as "True".
    const struct {
        const char* key;
        std::function<bool(const TPostgresDBLogonOption&)> flag;
    } places[] = {
        {"SavePassword", [](const TPostgresDBLogonOption& o) { return o.SavePassword; }},
        {"PasswordEncrypted", [](const TPostgresDBLogonOption& o) { return o.PasswordEncrypted; }},
        {"UseUnicode", [](const TPostgresDBLogonOption& o) { return o.UseUnicode == QLatin1String("True"); }},
        {"UseSSH", [](const TPostgresDBLogonOption& o) { return o.UseSSH; }},
        {"SSHSavePassword", [](const TPostgresDBLogonOption& o) { return o.SSHOption().SavePassword; }},
        {"SSHPasswordEncrypted", [](const TPostgresDBLogonOption& o) { return o.SSHOption().PasswordEncrypted; }},
    };
    for (const auto& p : places) {
        const QString key = QLatin1String(p.key);
        for (const booleantext::SettingsFlagCase& c : booleantext::kSettingsFlagCases) {
            {
                // The object lives in its own block so that it is gone before LoadFromIni opens
                // the same file.
                TIniFile ini(file);
                // Each round starts from an empty section, so that a refusal or a value cannot
                // stem from an earlier case.
                ini.EraseSection(QStringLiteral("TargetDB"));
                // The SSH flags belong to a section whose tunnel is on, so UseSSH is written along
                // with them.
                if (key.startsWith(QLatin1String("SSH")) && key != QLatin1String("UseSSH"))
                    ini.WriteString(QStringLiteral("TargetDB"), QStringLiteral("UseSSH"), QStringLiteral("1"));
                ini.WriteString(QStringLiteral("TargetDB"), key, QString::fromUtf8(c.text));
            }
            TPostgresDBLogonOption o;
            const QString refused = errorOf([&] { o.LoadFromIni(file, QStringLiteral("TargetDB")); });
            // A case value of 1 means on and 0 means off; a negative one means the text must be
            // refused.
            if (c.value >= 0) {
                EXPECT_EQ(refused, QStringLiteral("<no error>")) << p.key << " \"" << c.text << "\" " << c.trap;
                EXPECT_EQ(p.flag(o), c.value == 1) << p.key << " \"" << c.text << "\" " << c.trap;
            } else {
                // The message quotes the text without its surrounding blanks, hence trimmed().
                // Passing both arguments in one arg() call keeps a "%" in the text from being
                // taken for a placeholder.
                EXPECT_TRUE(refused.startsWith(QStringLiteral("%1 \"%2\" is not a flag").arg(key, QString::fromUtf8(c.text).trimmed())))
                    << refused.toStdString() << " " << c.trap;
            }
        }
    }
}
