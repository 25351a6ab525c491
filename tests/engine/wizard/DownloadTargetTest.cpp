// What the URL page asks before its download replaces what is at the Save To name, without a
// widget: a file or a link there is asked about unless it is the one let through and unchanged
// since; a folder or a pipe is refused.
#include "support/TestEnv.h"

#include "engine/wizard/UDownloadTarget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using testenv::writeFile;

// Check answers with two texts. Both empty means the download may go ahead, a question needs the
// user's yes, and a refusal stands even after Allow, as the folder and pipe cases show.
TEST(DownloadTarget, AFileOrLinkIsAskedAboutUnlessLetThroughAndUnchangedAFolderIsRefused)
{
    QTemporaryDir dir;
    const QString file = QStringLiteral("prices.xlsx"), otherFile = QStringLiteral("other.xlsx");
    const QString name = dir.filePath(file);
    const QString other = dir.filePath(otherFile);
    const QString replaceFile = QStringLiteral("File \"%1\" already exists.\r\nReplace it?").arg(name);
    // Both values are passed in one call, so a "%2" that happened to be part of the first path
    // would not be replaced by the second.
    const QString replaceLink = QStringLiteral("File \"%1\"\r\nis a symbolic link to \"%2\".\r\nReplace the link with a new "
                                               "file? The file it points to is not changed.")
                                    .arg(name, other);
    // AllowFile covers an ordinary file only, so a link at the name is still asked about; Allow
    // stands for the user's yes and covers a link too.
    enum class Let { None, Allow, AllowFile };
    const struct {
        const char* trap;
        std::function<void()> before;  // what is at the name when it is let through
        Let let;
        std::function<void()> after;  // what happens before the check
        QString refusal, question;
    } cases[] = {
        {"nothing there", [] {}, Let::None, [] {}, QString(), QString()},
        {"the user's own file", [&] { writeFile(dir, file, "mine"); }, Let::None, [] {}, QString(), replaceFile},
        {"a file let through", [&] { writeFile(dir, file, "mine"); }, Let::AllowFile, [] {}, QString(), QString()},
        {"a yes", [&] { writeFile(dir, file, "mine"); }, Let::Allow, [] {}, QString(), QString()},
        {"let through, then written again", [&] { writeFile(dir, file, "mine"); }, Let::AllowFile,
         [&] { writeFile(dir, file, "changed!"); }, QString(), replaceFile},
        {"let through, then another file put there", [&] { writeFile(dir, file, "mine"); }, Let::AllowFile,
         [&] {
             // The new file has the same four bytes as the one let through, so neither its size
             // nor its content gives the change away. The old file is removed first because
             // QFile::rename does not overwrite.
             writeFile(dir, otherFile, "mine");
             QFile::remove(name);
             QFile::rename(other, name);
         },
         QString(), replaceFile},
        {"let through, then a link put there", [&] { writeFile(dir, file, "mine"); }, Let::AllowFile,
         [&] {
             QFile::remove(name);
             QFile::link(other, name);
         },
         QString(), replaceLink},
        {"a link", [&] { QFile::link(other, name); }, Let::None, [] {}, QString(), replaceLink},
        {"a link is not let through as a file", [&] { QFile::link(other, name); }, Let::AllowFile, [] {}, QString(), replaceLink},
        {"a yes to a link", [&] { QFile::link(other, name); }, Let::Allow, [] {}, QString(), QString()},
        {"another name let through", [&] { writeFile(dir, file, "mine"); }, Let::None, [] {}, QString(), replaceFile},
        {"a folder", [&] { QDir().mkdir(name); }, Let::Allow, [] {},
         QStringLiteral("File \"%1\" is a folder, not a file.").arg(name), QString()},
        {"a pipe", [&] { ::mkfifo(QFile::encodeName(name).constData(), 0600); }, Let::Allow, [] {},
         QStringLiteral("File \"%1\" is not a regular file.").arg(name), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        // One of these two clears what the last case left: remove takes a file, a pipe or the link
        // itself without its target, and rmdir takes the folder. The other one fails harmlessly.
        QFile::remove(name);
        QDir().rmdir(name);
        // Written for each case because one of them renames this file away, and the link cases
        // point to it.
        writeFile(dir, otherFile, "other");
        TDownloadTarget target;
        // Lets a different name through in every case. It must have no effect on the name under
        // test, which is all that the "another name let through" case relies on.
        target.AllowFile(other);
        c.before();
        if (c.let == Let::Allow)
            target.Allow(name);
        else if (c.let == Let::AllowFile)
            target.AllowFile(name);
        // Has to run between the permission and the check: the permission belongs to what was at
        // the name when it was given, and this step changes it.
        c.after();
        const TDownloadTarget::TCheck check = target.Check(name);
        EXPECT_EQ(check.Refusal, c.refusal);
        EXPECT_EQ(check.Question, c.question);
    }
}
