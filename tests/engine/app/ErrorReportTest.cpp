// What an error report holds without its window: the fields in their order, the parts they
// become, and the hint for errors about Access files, row by row.
#include "engine/app/UApp.h"
#include "engine/app/UErrorReport.h"
#include "engine/app/UOfficeVersionSolution.h"
#include "support/FixedReportFacts.h"

#include <gtest/gtest.h>

// Each case fills an empty field set from a message and fixed facts, then compares the whole name
// list, so a missing, extra or swapped field fails. The second half works on the container
// directly and checks its rules for setting a name twice and for empty values.
TEST(ErrorReport, FieldsInTheirOrderAnEmptyValueNeverSent)
{
    struct Case {
        const char* trap;
        QString message;
        QString osVersion;
        QStringList names;
    } cases[] = {
        {"a message", QStringLiteral("Boom"), QStringLiteral("Linux"),
         {"app_name", "os_version", "app_version", "access_version", "excel_version", "info", "msg"}},
        {"an empty message sends no msg", QString(), QStringLiteral("Linux"),
         {"app_name", "os_version", "app_version", "access_version", "excel_version", "info"}},
        {"an unknown system sends no os_version", QStringLiteral("Boom"), QString(),
         {"app_name", "app_version", "access_version", "excel_version", "info", "msg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        // The facts are fetched anew on each pass, so the system version replaced below does not
        // carry over into the next case.
        TReportFacts f = testenv::fixedReportFacts();
        f.OSVersion = c.osVersion;
        TReportFields fields;
        FillReportFields(fields, c.message, f);
        EXPECT_EQ(fields.Names(), c.names);
        EXPECT_EQ(fields.Value(QStringLiteral("app_name")), QStringLiteral("Morvane"));
        // This value starts with a blank but is not empty, so the field stays in all three
        // expected lists.
        EXPECT_EQ(fields.Value(QStringLiteral("access_version")), QStringLiteral(" (x86)"));
        // The labels are written even when the message is empty, so info is sent in the case that
        // drops msg. "Boom" gives "Exception: Boom", a blank line, then the system information.
        EXPECT_EQ(fields.Value(QStringLiteral("info")),
                  QStringLiteral("Exception: ") + c.message + QStringLiteral("\r\n\r\nSystem Info: ") + f.SystemInfo);
    }
    // A field set again keeps its place; set empty, it goes.
    TReportFields fields;
    fields.Set(QStringLiteral("a"), QStringLiteral("1"));
    fields.Set(QStringLiteral("b"), QStringLiteral("2"));
    // The second value for a replaces "1" where it stands: the order remains a, b, not b, a.
    fields.Set(QStringLiteral("a"), QStringLiteral("3"));
    EXPECT_EQ(fields.Names(), (QStringList{"a", "b"}));
    EXPECT_EQ(fields.Value(QStringLiteral("a")), QStringLiteral("3"));
    fields.Set(QStringLiteral("a"), QString());
    EXPECT_EQ(fields.Names(), QStringList{"b"});

    // Without an application object the base system information stands in.
    if (!TApp::Exists()) {
        // The equality holds only while the process has no application object, so it is skipped
        // once one exists. The separator check after it must hold either way.
        EXPECT_EQ(TReportFacts::OfThisSystem().SystemInfo, TApp::DefaultSystemInfo());
    }
    EXPECT_TRUE(TReportFacts::OfThisSystem().SystemInfo.contains(QLatin1String("System Decimal Separator: ")));
}

// The paths are plain text and the test creates no such files, so the type has to come from the
// ending of the path. "a.GIF" shows that the case of the ending does not matter, and "ScreenShot2"
// that the name may carry a suffix. The .bmp row is still sent as a file, only with an empty type.
TEST(ErrorReport, AScreenshotFieldIsAFilePartTypedByItsPath)
{
    struct Case {
        const char* trap;
        const char* name;
        const char* value;
        bool file;
        QByteArray type;
    } cases[] = {
        {"the screenshot as a JPEG", "screenshot", "/home/u/.config/Morvane/screenshot.jpg", true, "mime/jpeg"},
        {"the name in any case", "ScreenShot2", "/tmp/a.GIF", true, "mime/gif"},
        {"a PNG", "screenshot", "/tmp/a.png", true, "mime/png"},
        {"no known picture: no type", "screenshot", "/tmp/a.bmp", true, ""},
        {"any other field is text", "log", "line 1\r\nline 2", false, "text/plain; charset=UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        TReportFields fields;
        fields.Set(QString::fromUtf8(c.name), QString::fromUtf8(c.value));
        const QList<THttpFormPart> parts = ReportFormParts(fields);
        // An assertion that stops the test, because parts[0] is read right after it.
        ASSERT_EQ(parts.size(), 1);
        EXPECT_EQ(parts[0].Name, QString::fromUtf8(c.name));
        EXPECT_EQ(!parts[0].FilePath.isEmpty(), c.file);
        EXPECT_EQ(parts[0].ContentType, c.type);
        // The flag is the opposite of being a file: set for the text part, clear for each picture.
        EXPECT_EQ(parts[0].Is8Bit, !c.file);
    }
}

TEST(OfficeVersionSolution, EveryRowOfTheDecision)
{
    enum Result { None, Engine, Arch };
    struct Case {
        const char* trap;
        const char* app;
        const char* accessPlatform;
        const char* accessVersion;
        const char* text;
        Result result;
    } cases[] = {
        {"no Access sign at all", "x64", "x86", "", "Cannot open book.xlsx", None},
        {"the signs are case-sensitive", "x64", "x86", "", "Cannot open BOOK.ACCDB", None},
        {"x86: .mdb without .accdb", "x86", "x86", "", "Cannot open a.mdb", None},
        {"x86: an ODBC alias without .accdb", "x86", "x64", "", "Cannot create ODBC alias", None},
        {"x86: .accdb, x86 Access, none configured", "x86", "x86", "", "c:\\a.accdb", Engine},
        {"x86: .accdb, x86 Access 2003", "x86", "x86", "v11.0.0 build 1", "c:\\a.accdb", Engine},
        {"x86: .accdb, x86 Access 2010", "x86", "x86", "v14.0.1 build 7", "c:\\a.accdb", None},
        {"x86: .accdb, x64 Access 2003", "x86", "x64", "v11.0.0 build 1", "c:\\a.accdb", Engine},
        {"x86: .accdb, x64 Access 2010", "x86", "x64", "v14.0.1 build 7", "c:\\a.accdb", Arch},
        {"x86: .accdb, another Access platform", "x86", "ia64", "v11.0.0 build 1", "c:\\a.accdb", None},
        {"x64: .accdb, old Access", "x64", "x64", "v11.9.0 build 1", "c:\\a.accdb", Engine},
        {"x64: .accdb, newer x86 Access", "x64", "x86", "v12.0.0 build 1", "c:\\a.accdb", Arch},
        {"x64: .accdb, newer x64 Access", "x64", "x64", "v16.0.0 build 1", "c:\\a.accdb", None},
        {"x64: .mdb, no Access", "x64", "x64", "", "Cannot open a.mdb", Arch},
        {"x64: an ODBC alias, x86 Access", "x64", "x86", "v16.0.0 build 1", "Cannot create ODBC alias", Arch},
        {"x64: .mdb, x64 Access", "x64", "x64", "v16.0.0 build 1", "Cannot open a.mdb", None},
        {"a version that is no number counts as old", "x64", "x64", "vX.0", "c:\\a.accdb", Engine},
        {"another program platform", "arm64", "x86", "", "c:\\a.accdb", None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        // A new object for each row keeps the hint and keyword of an earlier row from satisfying
        // this one.
        TOfficeVersionSolution s(QLatin1String(c.app), QLatin1String(c.accessPlatform), QLatin1String(c.accessVersion));
        // Find has to run before Hint and Keyword are read. For None rows only its false result is
        // checked, not the two texts.
        EXPECT_EQ(s.Find(QString::fromUtf8(c.text)), c.result != None);
        if (c.result == Engine) {
            EXPECT_EQ(s.Hint, QStringLiteral("If you can not open Office 2007 and above file (*.accdb, *.xlsx), and have not "
                                             "installed Office 2007 or above, please download and install Microsoft Access "
                                             "Database Engine."));
            EXPECT_EQ(s.Keyword, QStringLiteral("office_engine"));
        }
        if (c.result == Arch) {
            // The advice names the platform the program does not have: an x64 program is told x86,
            // even in the .mdb row whose Access platform is given as x64.
            const QString other = QLatin1String(c.app) == QLatin1String("x64") ? QStringLiteral("x86") : QStringLiteral("x64");
            // The comparison is exact, including the blank after the final full stop.
            EXPECT_EQ(s.Hint, QStringLiteral("If you can not open Office 2007 and above file (*.accdb, *.xlsx), and have "
                                             "installed Office 2007 or above, please reinstall Morvane %1 version. ")
                                  .arg(other));
            EXPECT_EQ(s.Keyword, QStringLiteral("arch"));
        }
    }
}
