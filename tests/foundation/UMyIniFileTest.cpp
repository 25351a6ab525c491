#include "foundation/UMyIniFile.h"
#include "platform/Exceptions.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const char* const kSample =
    "; comment=not a key\n"
    "top=before any section\n"
    "[Main]\n"
    "  Plain =   value with blanks inside   \n"
    "dq=\"quoted value\"\n"
    "sq='single'\n"
    "mixed=\"abc'\n"
    "inner=\"a\"b\"\n"
    "twice=\"\"x\"\"\n"
    "onlyquote=\"\n"
    "eq=a=b=c\n"
    "empty=\n"
    "dup=first\n"
    "dup=second\n"
    "NoEquals\n"
    "[ main ]\n"
    "Plain=from the duplicate section\n"
    "extra=only in the duplicate\n"
    "[Other]\n"
    ";Plain=commented out\n"
    "k=v\n";

}  // namespace

TEST(MyIniFile, ReadsWithProfileRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    writeBytes(path, kSample);
    TMyIniFile ini(path);

    struct Case {
        const char* section;
        const char* key;
        const char* def;
        QString expected;
    } cases[] = {
        {"Main", "Plain", "D", QStringLiteral("value with blanks inside")},
        {"MAIN", "plain", "D", QStringLiteral("value with blanks inside")},
        {" Main ", " Plain ", "D", QStringLiteral("value with blanks inside")},
        {"Main", "dq", "D", QStringLiteral("quoted value")},
        {"Main", "sq", "D", QStringLiteral("single")},
        {"Main", "mixed", "D", QStringLiteral("\"abc'")},
        {"Main", "inner", "D", QStringLiteral("a\"b")},
        {"Main", "twice", "D", QStringLiteral("\"x\"")},
        {"Main", "onlyquote", "D", QStringLiteral("\"")},
        {"Main", "eq", "D", QStringLiteral("a=b=c")},
        {"Main", "empty", "D", QString()},
        {"Main", "dup", "D", QStringLiteral("first")},
        {"Main", "extra", "D", QStringLiteral("D")},      // duplicate section is not read
        {"Main", "NoEquals", "D", QStringLiteral("D")},
        {"Other", "Plain", "D", QStringLiteral("D")},     // comment line
        {"Other", "k", "D", QStringLiteral("v")},
        {"Missing", "k", "D", QStringLiteral("D")},
        {"Main", "missing", "", QString()},
        {"", "top", "D", QStringLiteral("D")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.def)),
                  c.expected)
            << c.section << "/" << c.key;
    }
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Main", "Other"}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("main")),
              (QStringList{"Plain", "dq", "sq", "mixed", "inner", "twice", "onlyquote", "eq", "empty", "dup"}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("OTHER")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Main"), QStringLiteral("empty")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Main"), QStringLiteral("extra")));
}

TEST(MyIniFile, NumbersAndBooleans)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.ini"));
    writeBytes(path, "[N]\na=12\nb= -7 \nc=0x1F\nd=$10\ne=abc\nf=12abc\ng=\nh=4294967296\ni=\"5\"\n"
                     "t1=1\nt0=0\ntm=-1\ntt=True\n");
    TMyIniFile ini(path);
    struct IntCase {
        const char* key;
        int expected;
    } ints[] = {{"a", 12}, {"b", -7}, {"c", 31}, {"d", 16}, {"e", 99}, {"f", 99},
                {"g", 99}, {"h", 99}, {"i", 5}, {"missing", 99}};
    for (const IntCase& c : ints)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), QString::fromLatin1(c.key), 99), c.expected) << c.key;

    // Flags by the settings rule: "True" is true (it was read as an integer, so as the
    // default); a text that is no boolean gives the default.
    struct BoolCase {
        const char* key;
        bool def, expected;
    } bools[] = {{"t1", false, true}, {"t0", true, false}, {"tm", false, true}, {"tt", false, true},
                 {"tt", true, true}, {"e", true, true}, {"e", false, false}, {"missing", true, true}};
    for (const BoolCase& c : bools)
        EXPECT_EQ(ini.ReadBool(QStringLiteral("N"), QString::fromLatin1(c.key), c.def), c.expected) << c.key;
}

TEST(MyIniFile, MissingFileReadsAsEmpty)
{
    QTemporaryDir dir;
    TMyIniFile ini(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("b"), 4), 4);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(QFile::exists(ini.FileName()));
}

TEST(MyIniFile, LongValuesAreCutAt307200)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.ini"));
    QByteArray exact(307200, 'x');
    QByteArray longer;
    for (int i = 0; i < 40000; ++i)
        longer += "0123456789";
    writeBytes(path, "[L]\nexact=" + exact + "\nlonger=" + longer + "\n");
    TMyIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("L"), QStringLiteral("exact"), QString()), QString::fromLatin1(exact));
    EXPECT_EQ(ini.ReadString(QStringLiteral("L"), QStringLiteral("longer"), QString()),
              QString::fromLatin1(longer.left(307200)));
}

TEST(MyIniFile, WriteChangesOneLineAndKeepsTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.ini"));
    writeBytes(path,
               "; made by hand\r\n"
               "[Load]\r\n"
               "Foreign=kept\r\n"
               "Sheet = old\r\n"
               "; trailing note\r\n"
               "\r\n"
               "[Load]\r\n"
               "Sheet=duplicate\r\n"
               "[Other]\r\n"
               "x=1\r\n");
    TMyIniFile ini(path);
    ini.WriteString(QStringLiteral("LOAD"), QStringLiteral("sheet"), QStringLiteral("'Sheet 1'"));
    ini.WriteString(QStringLiteral("Load"), QStringLiteral("Added"), QStringLiteral(" padded "));
    ini.WriteInteger(QStringLiteral("New"), QStringLiteral("n"), -3);
    ini.WriteBool(QStringLiteral("Other"), QStringLiteral("flag"), true);
    EXPECT_EQ(readBytes(path), QByteArray("; made by hand\r\n"
                                          "[Load]\r\n"
                                          "Foreign=kept\r\n"
                                          "sheet='Sheet 1'\r\n"
                                          "Added= padded \r\n"
                                          "; trailing note\r\n"
                                          "\r\n"
                                          "[Load]\r\n"
                                          "Sheet=duplicate\r\n"
                                          "[Other]\r\n"
                                          "x=1\r\n"
                                          "flag=1\r\n"
                                          "\r\n"
                                          "[New]\r\n"
                                          "n=-3\r\n"));
    // Written values read back the way the profile rules read them.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Load"), QStringLiteral("Sheet"), QString()), QStringLiteral("Sheet 1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Load"), QStringLiteral("Added"), QString()), QStringLiteral("padded"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("new"), QStringLiteral("N"), 0), -3);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Other"), QStringLiteral("flag"), false));

    ini.DeleteKey(QStringLiteral("load"), QStringLiteral("FOREIGN"));
    ini.EraseSection(QStringLiteral("load"));
    EXPECT_EQ(readBytes(path), QByteArray("; made by hand\r\n"
                                          "[Other]\r\n"
                                          "x=1\r\n"
                                          "flag=1\r\n"
                                          "\r\n"
                                          "[New]\r\n"
                                          "n=-3\r\n"));
}

TEST(MyIniFile, WriteCreatesTheFileAndRefusesBrokenLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.ini"));
    TMyIniFile ini(path);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("Grüße"));
    EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nk=Gr\xC3\xBC\xC3\x9F" "e\r\n"));
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\nb")), Exception);
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("a=b"), QStringLiteral("x")), Exception);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("Grüße"));

    TMyIniFile nowhere(dir.filePath(QStringLiteral("no/such/folder/x.ini")));
    try {
        nowhere.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Unable to write to ") + nowhere.FileName())) << e.what();
    }
}

TEST(MyIniFile, WriteKeepsPermissionBits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.ini"));
    writeBytes(path, "[A]\nk=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    TMyIniFile(path).WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const QString secret = dir.filePath(QStringLiteral("secret.ini"));
    TMyIniFile created(secret);
    created.setCreateMode(0600);
    created.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(MyIniFile, CharsetsOfInput)
{
    // A session file saved on Windows: UTF-16LE with a mark, CR LF.
    TMyIniFile windows(testenv::dataFile(QStringLiteral("foundation/session-utf16le.xlf")));
    EXPECT_EQ(windows.ReadString(QStringLiteral("load"), QStringLiteral("SourceFile"), QString()),
              QStringLiteral("C:\\Daten\\Übersicht €.xlsx"));
    EXPECT_EQ(windows.ReadString(QStringLiteral("Load"), QStringLiteral("SheetName"), QString()),
              QStringLiteral("Tabelle 1"));
    EXPECT_EQ(windows.ReadString(QStringLiteral("Load"), QStringLiteral("FieldList"), QString()),
              QStringLiteral("a,b,c"));
    EXPECT_EQ(windows.ReadSections(), (QStringList{"Load", "TargetDB"}));

    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"utf8-bom", QByteArray("\xEF\xBB\xBF[S]\r\nk=\xE2\x82\xAC\r\n"), QStringLiteral("€")},
        {"utf8", QByteArray("[S]\nk=\xC3\xA4\n"), QStringLiteral("ä")},
        {"cp1252", QByteArray("[S]\nk=\x80 \xE4\n"), QStringLiteral("€ ä")},
        {"utf16be", QByteArray("\xFE\xFF\0[\0S\0]\0\n\0k\0=\0\xE4", 16), QStringLiteral("ä")},
        {"no-final-eol", QByteArray("[S]\nk=last"), QStringLiteral("last")},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeBytes(path, c.bytes);
        EXPECT_EQ(TMyIniFile(path).ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), c.expected)
            << c.name;
    }

    // Writing a UTF-16 file gives UTF-8; a UTF-8 mark is kept.
    const QString copy = dir.filePath(QStringLiteral("copy.xlf"));
    ASSERT_TRUE(QFile::copy(windows.FileName(), copy));
    TMyIniFile(copy).WriteString(QStringLiteral("TargetDB"), QStringLiteral("Port"), QStringLiteral("5432"));
    const QByteArray written = readBytes(copy);
    EXPECT_TRUE(written.startsWith("; Session saved on Windows\r\n[Load]\r\nSourceFile=C:\\Daten\\\xC3\x9C")) << written.constData();
    EXPECT_TRUE(written.endsWith("Server=db.example\r\nPort=5432\r\n"));
    const QString bom = dir.filePath(QStringLiteral("utf8-bom"));
    TMyIniFile(bom).WriteString(QStringLiteral("S"), QStringLiteral("k2"), QStringLiteral("x"));
    EXPECT_EQ(readBytes(bom), QByteArray("\xEF\xBB\xBF[S]\r\nk=\xE2\x82\xAC\r\nk2=x\r\n"));
}

TEST(MyIniFile, SeesChangesMadeBehindItsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ini"));
    writeBytes(path, "[S]\nk=aaaa\n");
    TMyIniFile reader(path);
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("aaaa"));
    // Same size, same second, same inode: the next read still sees the new text.
    writeBytes(path, "[S]\nk=bbbb\n");
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("bbbb"));
    TMyIniFile(path).WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("cccc"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("cccc"));
    QFile::remove(path);
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("gone")), QStringLiteral("gone"));
}
