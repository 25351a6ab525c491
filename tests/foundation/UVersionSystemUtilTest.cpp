/*
 * Checks version texts, platform names, standard folders, console commands, the port check and the
 * program paths kept in the settings store. The running test program serves as the sample
 * executable, because its version and architecture are known from the build. Tests that touch
 * folders or settings first set up a ScopedTestHome and work beneath it. Missing files give fixed
 * fallback texts rather than exceptions, but a folder that cannot be created raises one.
 */
#include "foundation/URegUtil.h"
#include "foundation/USystemUtil.h"
#include "foundation/UVersionUtil.h"
#include "platform/Exceptions.h"
#include "platform/UserSettingsStore.h"
#include "platform/Version.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TEST(VersionUtil, SplitVersion)
{
    // The last part is whatever follows the last dot, so "1.2" gives 1, x, x, 2 and a text without
    // dots lands whole in p4. An absent or empty part among the first three becomes x, while an
    // empty text leaves p4 empty.
    struct Case {
        QString text, p1, p2, p3, p4;
    } cases[] = {
        {"10.2.0.15", "10", "2", "0", "15"},
        {"x.x.x.x", "x", "x", "x", "x"},
        {"1.2", "1", "x", "x", "2"},
        {"1234", "x", "x", "x", "1234"},
        {"..3.4", "x", "x", "3", "4"},
        {"", "x", "x", "x", ""},
    };
    for (const auto& c : cases) {
        QString p1, p2, p3, p4;
        SplitVersion(c.text, p1, p2, p3, p4);
        EXPECT_EQ((QStringList{p1, p2, p3, p4}), (QStringList{c.p1, c.p2, c.p3, c.p4})) << c.text.toStdString();
    }
}

TEST(VersionUtil, FileVersionTexts)
{
    // The link is resolved to the real path of the running test program.
    const QString self = QFileInfo("/proc/self/exe").canonicalFilePath();
    EXPECT_EQ(GetFileVersionText(self), MORVANE_VERSION_TEXT);
    EXPECT_EQ(GetFileMajorMinorVersion(self),
              QStringLiteral("%1.%2").arg(MORVANE_VERSION_MAJOR).arg(MORVANE_VERSION_MINOR));
    // An existing program without this version information gives the same text as a file that does
    // not exist.
    EXPECT_EQ(GetFileVersionText("/bin/sh"), "x.x.x.x");
    EXPECT_EQ(GetFileVersionText("/no/such/file"), "x.x.x.x");
    EXPECT_EQ(GetFileMajorMinorVersion("/no/such/file"), "x.x");

    // Adding 0 keeps the expression valid when the macro is defined as empty; it then counts as 0.
    EXPECT_EQ(GetFileVersionBuildText(self), QStringLiteral("v%1.%2.%3 build %4")
                                                 .arg(MORVANE_VERSION_MAJOR)
                                                 .arg(MORVANE_VERSION_MINOR)
                                                 .arg(MORVANE_VERSION_PATCH + 0)
                                                 .arg(MORVANE_VERSION_TWEAK + 0));
    EXPECT_EQ(GetFileVersionBuildText("/no/such/file"), "GetFileVersionInfo failed: (2) No such file or directory");
}

TEST(SystemUtil, PlatformsReportTheRealArchitecture)
{
    // The names of the 64-bit processors, such as x86_64 and arm64, contain "64".
    const bool is64 = QSysInfo::currentCpuArchitecture().contains("64");
    EXPECT_EQ(GetOSVersionText().contains("64"), is64) << GetOSVersionText().toStdString();
    EXPECT_EQ(IsWin64OS(), is64);
    EXPECT_EQ(GetOSPlatform(), is64 ? "x64" : "x86");

    // These two report what the program was built for, which can differ from the machine it runs
    // on.
    EXPECT_EQ(GetAppPlatform(), MORVANE_BUILD_ARCH);
    EXPECT_EQ(GetAppVersionText(), QStringLiteral(MORVANE_VERSION_TEXT " (" MORVANE_BUILD_ARCH ")"));

    // Executables: the ELF class decides; anything else (or nothing) is "x86".
    const QString self = QFileInfo("/proc/self/exe").canonicalFilePath();
    EXPECT_EQ(GetExePlatform(self), sizeof(void*) == 8 ? "x64" : "x86");
    QTemporaryDir dir;
    const QString text = dir.filePath("a.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split after \x7F because the E of ELF is a hex digit and would otherwise join
    // the escape. The byte after ELF is the class, where 1 means 32-bit.
    f.write("\x7F" "ELF\x01 rest of a 32-bit header");
    f.close();
    EXPECT_EQ(GetExePlatform(text), "x86");
    EXPECT_EQ(GetExePlatform("/no/such/file"), "x86");
    EXPECT_EQ(GetExePlatform(""), "x86");
}

TEST(SystemUtil, FoldersUnderTheTestHome)
{
    ScopedTestHome home;
    EXPECT_EQ(GetAppDataFolder(), home.configHome());
    EXPECT_EQ(GetMyDocumentsFolder(), home.documents());

    // Every missing level is created; the result ends with "/".
    const QString sub = GetAppDataSubFolder("Kestavel/Morvane/logs");
    EXPECT_EQ(sub, home.configHome() + "/Kestavel/Morvane/logs/");
    EXPECT_TRUE(QFileInfo(sub).isDir());
    EXPECT_EQ(GetAppDataSubFolder("Kestavel/Morvane/logs"), sub);  // existing: same path
    EXPECT_EQ(GetExceptionLogFileName("morvane"), home.configHome() + "/morvane/exception.log");

    // A parent that is a file cannot hold the folder.
    QFile blocker(home.configHome() + "/blocker");
    // Opening for writing is enough to create the empty file that stands in the way.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        GetAppDataSubFolder("blocker/sub");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create \"%1/blocker/sub\"").arg(home.configHome()));
    }
}

TEST(SystemUtil, DocumentsAndAppDataDefaults)
{
    ScopedTestHome home;
    // Without these variables both folders must be derived from the home folder alone.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DOCUMENTS_DIR");
    // ~/.config is created when missing; ~/Documents is used when it exists, else the home.
    EXPECT_EQ(GetAppDataFolder(), home.path() + "/.config");
    EXPECT_TRUE(QFileInfo(home.path() + "/.config").isDir());
    EXPECT_EQ(GetMyDocumentsFolder(), home.path() + "/Documents");
    // Removed only after the check above has seen the folder in use, so the next call has to fall
    // back to the home.
    ASSERT_TRUE(QDir(home.path() + "/Documents").removeRecursively());
    EXPECT_EQ(GetMyDocumentsFolder(), home.path());
}

TEST(SystemUtil, RunConsoleCommand)
{
    QTemporaryDir dir;
    // Output and errors together, decoded once (a multi-byte character split across reads
    // stays whole), in the given folder.
    const QString out = RunConsoleCommand("printf '\\303'; sleep 0.1; printf '\\251\\n'; pwd; echo err >&2", dir.path());
    // The folder is compared in canonical form because the temporary path may lead through a
    // symbolic link. The error line comes last, in the order in which the commands wrote.
    EXPECT_EQ(out, QStringLiteral("\u00E9\n") + QFileInfo(dir.path()).canonicalFilePath() + "\nerr\n");
}

TEST(SystemUtil, IsPortListeningSeesAListenerOnly)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    int one = 1;  // bound as a connection's socket that lingers after its end is
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below tells which one it was.
    addr.sin_port = 0;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int port = ntohs(addr.sin_port);
    // Bound and not listening, then listening: the port stays the test's throughout (once let
    // go, any program of the machine may take it).
    EXPECT_FALSE(IsPortListening(port));
    ASSERT_EQ(::listen(fd, 1), 0);
    EXPECT_TRUE(IsPortListening(port));
    ::close(fd);
}

TEST(SystemUtil, ProgramPathsFromTheSettingsStore)
{
    ScopedTestHome home;
    // The settings are looked up under the file name of the running program, so the key has to end
    // with the part after the last slash.
    const QString key = "Software\\Kestavel\\" + QFileInfo("/proc/self/exe").canonicalFilePath().section('/', -1);
    // Nothing stored: empty path, the value is created, no version, "x86".
    EXPECT_EQ(GetExcelPath(), "");
    // This must come after GetExcelPath, since it is that read which creates the value.
    EXPECT_TRUE(UserSettingsStore::user().valueExists(key, "ExcelPath"));
    // An empty path gives an empty version, unlike a stored path to a missing file, which gives
    // the error text checked below.
    EXPECT_EQ(GetExcelVersion(), "");
    EXPECT_EQ(GetExcelPlatform(), "x86");

    RegWriteString(key, "AccessPath", "/no/such/msaccess.exe");
    EXPECT_EQ(GetAccessPath(), "/no/such/msaccess.exe");
    EXPECT_EQ(GetAccessVersion(), "GetFileVersionInfo failed: (2) No such file or directory");
    EXPECT_EQ(GetAccessPlatform(), "x86");

    const QString self = QFileInfo("/proc/self/exe").canonicalFilePath();
    // Any real executable will do here; the test program's own version and pointer size supply the
    // expected results.
    RegWriteString(key, "ExcelPath", self);
    EXPECT_EQ(GetExcelVersion(), GetFileVersionBuildText(self));
    EXPECT_EQ(GetExcelPlatform(), sizeof(void*) == 8 ? "x64" : "x86");
}
