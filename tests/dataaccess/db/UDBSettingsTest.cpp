// config.ini: the default column type and the reader fetch size.
#include "support/TestEnv.h"

#include "dataaccess/db/UDBImportSettings.h"
#include "dataaccess/db/UDBReadSettings.h"
#include "dataaccess/db/UDBSettingsFile.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
// Truncate makes each call replace the whole file. The file is closed when f goes out of scope, so
// the text is on disk before the settings are loaded. A failed ASSERT leaves only this helper; the
// calling test goes on.
void writeFile(const QString& name, const QByteArray& text)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}
}  // namespace

TEST(DBSettings, ReadBufferFromDBReadOrUnload)
{
    ScopedTestHome home;
    // Asking for the name also creates the folder, which is why writeFile can open the file
    // without making it first.
    const QString file = GetConfigIniFileName();
    EXPECT_EQ(file, home.configHome() + QStringLiteral("/Morvane/config.ini"));
    EXPECT_TRUE(QFileInfo(home.configHome() + QStringLiteral("/Morvane")).isDir());

    struct Case {
        const char* text;
        int expected;
    };
    // [DBRead] wins over [Unload] unless it holds 50, the default, which counts as not set: 50 and
    // 100 give 100. Text that is no number gives 50, while 0 is loaded as it stands.
    const Case cases[] = {
        {"[DBRead]\r\nReadBuffer=200\r\n[Unload]\r\nReadBuffer=100\r\n", 200},
        {"[Unload]\r\nReadBuffer=100\r\n", 100},
        {"[DBRead]\r\nReadBuffer=50\r\n[Unload]\r\nReadBuffer=100\r\n", 100},
        {"[DBRead]\r\nReadBuffer=0\r\n", 0},
        {"[DBRead]\r\nReadBuffer=lots\r\n", 50},
        {"[Other]\r\nx=1\r\n", 50},
    };
    for (const Case& c : cases) {
        writeFile(file, c.text);
        // A value that no case expects, so a result left over from the previous case cannot pass.
        TDBReadSettings::SetReadBuffer(-1);
        LoadDBSettings();
        EXPECT_EQ(TDBReadSettings::ReadBuffer(), c.expected) << c.text;
    }
    QFile::remove(file);
    TDBReadSettings::SetReadBuffer(7);
    TDBReadSettings::Load();
    EXPECT_EQ(TDBReadSettings::ReadBuffer(), 50) << "a missing file gives the default";
    // Loading keeps a 0 from the file, as the table above shows; Clamp is the step that turns it
    // into 50.
    EXPECT_EQ(TDBReadSettings::Clamp(0), 50);
}

TEST(DBSettings, DefaultFieldTypeSavedAndReadBack)
{
    ScopedTestHome home;
    TDBImportSettings::SetDefaultFieldType(QString());
    TDBImportSettings::Load();
    EXPECT_EQ(TDBImportSettings::DefaultFieldType(), QString()) << "no file, nothing read";
    // Loading must not create the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(GetConfigIniFileName()));

    TDBImportSettings::SetDefaultFieldType(QStringLiteral("text"));
    TDBImportSettings::Save();
    QFile f(GetConfigIniFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[DBImport]")) << text.constData();
    EXPECT_TRUE(text.contains("DefaultFieldType=text")) << text.constData();

    // Changed after saving, so "text" can only come back from the file.
    TDBImportSettings::SetDefaultFieldType(QStringLiteral("other"));
    TDBImportSettings::Load();
    EXPECT_EQ(TDBImportSettings::DefaultFieldType(), QStringLiteral("text"));
    // The value is shared by the whole process, so it is left empty for the tests that follow.
    TDBImportSettings::SetDefaultFieldType(QString());
}

TEST(DBSettings, UncreatableFolderIsAnError)
{
    ScopedTestHome home;
    // A regular file where the product folder's parent should be.
    QFile blocker(home.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // No folder can be made beneath a regular file, whatever rights the user has, so creating the
    // product folder is sure to fail.
    qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());
    try {
        GetConfigIniFileName();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create \""))) << e.message().toStdString();
    }
}
