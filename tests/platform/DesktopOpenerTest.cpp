// Opening with the desktop: what keeps a local file from opening (before any opener runs), what
// xdg-open's end means, and the opener watched from the event loop with stand-in openers (a
// script that says what xdg-open says and ends as it does), never the real xdg-open.
#include "platform/DesktopOpener.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <optional>
#include <unistd.h>

namespace {

using F = TOpenResult::Failure;

QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = testenv::writeFile(dir, name, "#!/bin/sh\n" + body);
    // This call sets the whole set of permissions rather than adding to it, so reading and writing
    // are listed beside the execute bit. The shell has to read a script to run it, so execute
    // alone would not do.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Opens through the opener and runs the events until done has run (at most 10 s).
std::optional<TOpenResult> openAndWait(const QUrl& url, const QString& opener, bool* atOnce = nullptr)
{
    // Stays empty until the callback has run. It is both the loop's end condition and the way a
    // time-out is told to the caller.
    std::optional<TOpenResult> result;
    // Still false while Open is on the stack. A callback that finds it false was called from
    // inside Open, one that finds it true came later, from the event loop.
    bool returned = false;
    TDesktopOpener::Open(url, [&](const TOpenResult& r) {
        result = r;
        if (atOnce)
            *atOnce = !returned;
    }, opener);
    returned = true;
    // The limit turns a callback that never comes into an empty result, which the tests assert on,
    // instead of a hanging run.
    const QDeadlineTimer deadline(10000);
    while (!result && !deadline.hasExpired()) {
        // Returns as soon as no event is pending, so the short sleep after it keeps the loop from
        // using a whole core while the opener runs.
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return result;
}

TEST(DesktopOpener, ALocalFileThatCannotBeOpenedIsNamedWithTheSystemsReason)
{
    QTemporaryDir dir;
    const QString readable = testenv::writeFile(dir, QStringLiteral("orders.pdf"), "%PDF");
    const QString locked = testenv::writeFile(dir, QStringLiteral("locked.pdf"), "%PDF");
    // An empty set takes every permission away, the owner's too, so even the user who made the
    // file cannot read it.
    QFile::setPermissions(locked, QFile::Permissions());
    // The same system error, "No such file or directory", stands for two failures. With the folder
    // present it is FileNotFound and names the file; with a folder missing it is PathNotFound and
    // names that folder ("/no folder"), not the path below it.
    const struct {
        const char* trap;
        QString path;
        F failure;
        QString reason;
        bool needsNonRoot;  // root reads every file
    } cases[] = {
        {"a readable file", readable, F::None, QString(), false},
        {"the folder is there, the file is not", dir.path() + QStringLiteral("/gone.pdf"), F::FileNotFound,
         dir.path() + QStringLiteral("/gone.pdf: No such file or directory"), false},
        {"a folder on the way is missing", dir.path() + QStringLiteral("/no folder/a.pdf"), F::PathNotFound,
         dir.path() + QStringLiteral("/no folder: No such file or directory"), false},
        {"a file used as a folder", readable + QStringLiteral("/a.pdf"), F::PathNotFound,
         readable + QStringLiteral("/a.pdf: Not a directory"), false},
        {"no permission to read it", locked, F::AccessDenied, locked + QStringLiteral(": Permission denied"), true},
    };
    for (const auto& c : cases) {
        // Root passes the permission bits, so the locked file would count as readable. Only that
        // row is left out; the others hold for every user.
        if (c.needsNonRoot && ::geteuid() == 0)
            continue;
        const TOpenResult r = CheckFileToOpen(c.path);
        EXPECT_EQ(r.failure, c.failure) << c.trap;
        EXPECT_EQ(r.reason, c.reason) << c.trap;
    }
}

// No process runs here: exit status, signal and message go in as plain values, so ends that are
// hard to bring about on a real desktop can be listed in a table.
TEST(DesktopOpener, TheOpenersEndInItsOwnWords)
{
    // The status alone does not settle the failure. Status 4 appears with NoApplication,
    // FileNotFound, AccessDenied and Other, told apart by the message. From several lines only the
    // last one is kept as the reason, without its line break. With no message, the reason is made
    // from the status, or from the signal (exit code -1, signal 9).
    const struct {
        const char* trap;
        int exitCode, signal;
        const char* message;
        F failure;
        const char* reason;
    } cases[] = {
        {"opened", 0, 0, "", F::None, ""},
        {"no program for the address", 3, 0, "xdg-open: no method available for opening 'https://example.test/'",
         F::NoApplication, "xdg-open: no method available for opening 'https://example.test/'"},
        {"what it tried before giving up is not the reason", 3, 0,
         "/usr/bin/xdg-open: 882: x-www-browser: not found\n/usr/bin/xdg-open: 882: firefox: not found\n"
         "xdg-open: no method available for opening 'https://example.test/'\n",
         F::NoApplication, "xdg-open: no method available for opening 'https://example.test/'"},
        {"gio knows no program for the type", 4, 0, "gio: file:///w/a.xyz: No application is registered as handling this file",
         F::NoApplication, "gio: file:///w/a.xyz: No application is registered as handling this file"},
        {"xdg-open's own check of the file", 2, 0, "xdg-open: file '/w/a.pdf' does not exist", F::FileNotFound,
         "xdg-open: file '/w/a.pdf' does not exist"},
        {"gio cannot find the file", 4, 0, "gio: file:///w/a.pdf: Error when getting information for file \"/w/a.pdf\": No such file or directory",
         F::FileNotFound, "gio: file:///w/a.pdf: Error when getting information for file \"/w/a.pdf\": No such file or directory"},
        {"xdg-open may not read it", 5, 0, "xdg-open: no permission to read file '/w/a.pdf'", F::AccessDenied,
         "xdg-open: no permission to read file '/w/a.pdf'"},
        {"the desktop's opener may not read it", 4, 0, "kde-open: /w/a.pdf: Permission denied", F::AccessDenied,
         "kde-open: /w/a.pdf: Permission denied"},
        {"a command line xdg-open refuses", 1, 0, "xdg-open: unexpected option '--manual'", F::Other,
         "xdg-open: unexpected option '--manual'"},
        {"the program failed without a word", 4, 0, "", F::Other, "xdg-open ended with exit status 4"},
        {"killed", -1, 9, "", F::Other, "xdg-open was ended by signal 9"},
    };
    for (const auto& c : cases) {
        const TOpenResult r = OpenerEndResult(c.exitCode, c.signal, QString::fromUtf8(c.message));
        EXPECT_EQ(r.failure, c.failure) << c.trap;
        EXPECT_EQ(r.reason, QString::fromUtf8(c.reason)) << c.trap;
    }
}

TEST(DesktopOpener, TheOpenerIsWatchedFromTheEventLoopAndGetsTheAddressAsOneWord)
{
    QTemporaryDir dir;
    const QString seen = dir.path() + QStringLiteral("/seen");
    // The first script writes its argument count and first argument as "count|argument". The
    // second sends its message 0.3 s before it ends with status 3, so a result needs both the text
    // and the later end. The third leaves a marker file if it is ever run.
    const struct {
        const char* trap;
        QByteArray body;
        QUrl url;
        F failure;
        const char* reason;
        bool atOnce;
    } cases[] = {
        {"opened: nothing to say", "printf '%s|%s' \"$#\" \"$1\" > '" + seen.toUtf8() + "'\nexit 0\n",
         QUrl(QStringLiteral("https://example.test/a b?q=\"x\"")), F::None, "", false},
        {"no program: its message, once it ended", "echo \"xdg-open: no method available for opening '$1'\" >&2\nsleep 0.3\nexit 3\n",
         QUrl(QStringLiteral("mailto:sales@example.test")), F::NoApplication,
         "xdg-open: no method available for opening 'mailto:sales@example.test'", false},
        {"a missing file is refused before the opener runs", "touch '" + seen.toUtf8() + ".ran'\nexit 0\n",
         QUrl::fromLocalFile(dir.path() + QStringLiteral("/gone.pdf")), F::FileNotFound,
         "/gone.pdf: No such file or directory", true},
    };
    for (const auto& c : cases) {
        const QString opener = writeScript(dir, QStringLiteral("opener"), c.body);
        bool atOnce = false;
        const std::optional<TOpenResult> r = openAndWait(c.url, opener, &atOnce);
        ASSERT_TRUE(r.has_value()) << c.trap;
        EXPECT_EQ(r->failure, c.failure) << c.trap;
        // Every string ends with the empty string, so endsWith would accept any reason here. A row
        // that expects none needs its own check.
        if (*c.reason == 0) {
            EXPECT_TRUE(r->reason.isEmpty()) << c.trap << ": " << r->reason.toStdString();
        } else {
            // Only the end is compared, because the reason for the missing file starts with the
            // temporary folder's path, which differs from run to run.
            EXPECT_TRUE(r->reason.endsWith(QString::fromUtf8(c.reason))) << c.trap << ": " << r->reason.toStdString();
        }
        EXPECT_EQ(atOnce, c.atOnce) << c.trap;
        QFile::remove(opener);
    }
    // The address as one word, encoded: no blank or quote splits it.
    EXPECT_EQ(testenv::readTextFile(seen), QStringLiteral("1|https://example.test/a%20b?q=%22x%22"));
    // Without the marker, the FileNotFound of the third row is known to come from the check before
    // the start and not from a script that ran.
    EXPECT_FALSE(QFile::exists(seen + QStringLiteral(".ran")));

    // An opener that is not there: said at once, in the system's words.
    bool atOnce = false;
    const std::optional<TOpenResult> missing =
        openAndWait(QUrl(QStringLiteral("https://example.test/")), dir.path() + QStringLiteral("/no-opener"), &atOnce);
    ASSERT_TRUE(missing.has_value());
    // Other, not FileNotFound: what is missing is the opener, while the address to open was never
    // tried.
    EXPECT_EQ(missing->failure, F::Other);
    EXPECT_TRUE(missing->reason.contains(QStringLiteral("No such file or directory"))) << missing->reason.toStdString();
    EXPECT_TRUE(atOnce);
}

}  // namespace
