/*
 * Checks how the options of an unattended run become a session file and a shell script that starts
 * the program with them. Validate stops at the first problem and leaves its text and the field to
 * blame in the options object, so the tests mend one mistake at a time until it passes, and only
 * then call Save. The logon is held by pointer and stays with the caller. The dialog is a function
 * installed for all creators at once, so the test that sets it also removes it.
 */
#include "engine/cmdline/UBatchOptions.h"

#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "foundation/UMyIniFile.h"
#include "platform/IniFile.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

TEST(BatchOptions, ScriptQuotesEveryWordForTheShell)
{
    TBatchOptions o;
    // Inside single quotes the shell leaves $HOME, backticks and double quotes alone. Only the
    // single quote needs care: the quoted word is closed, the quote is added inside double quotes,
    // and the word is opened again, which turns it's into 'it'"'"'s.
    o.SessionFile = QStringLiteral("/w/it's a \"$HOME\" `x`.xlf");
    o.LogFile = QStringLiteral("/w/run log.log");
    EXPECT_EQ(o.ScriptText(QStringLiteral("/opt/my tools/morvane")),
              QStringLiteral("#!/bin/sh\nexec '/opt/my tools/morvane' 'session=/w/it'\"'\"'s a \"$HOME\" `x`.xlf' "
                             "'logfile=/w/run log.log'\n"));
}

TEST(BatchOptions, ScriptPassesTheArgumentsUnchangedThroughSh)
{
    QTemporaryDir dir;
    TBatchOptions o;
    // Names with blanks, both kinds of quotes, a dollar sign and backticks: an unquoted one would
    // be split or expanded by the shell.
    o.SessionFile = dir.filePath(QStringLiteral("a 'b' \"c\" $d.xlf"));
    o.LogFile = dir.filePath(QStringLiteral("l`x`.log"));
    o.BatchFile = dir.filePath(QStringLiteral("run.sh"));
    // /bin/echo stands in for the program: the script must hand over exactly two words.
    QFile f(o.BatchFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // printf repeats its format for each argument, so every word the script passes comes out on a
    // line of its own. A word split at a blank would show up as an extra line.
    f.write(o.ScriptText(QStringLiteral("/usr/bin/printf")).replace(QStringLiteral("exec '/usr/bin/printf'"),
                                                                    QStringLiteral("exec '/usr/bin/printf' '%s\\n'"))
                .toUtf8());
    // Closing flushes the text to disk before the shell reads it.
    f.close();
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {o.BatchFile});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()),
              QStringLiteral("session=") + o.SessionFile + QStringLiteral("\nlogfile=") + o.LogFile + u'\n');
}

TEST(BatchOptions, PresetValidateMaskAndSave)
{
    TBatchOptions preset;
    // Both names come from the session file: same folder and base name, with .log and .sh in place
    // of .xlf.
    preset.PresetFromSession(QStringLiteral("/w/sales.xlf"));
    EXPECT_EQ(preset.LogFile, QStringLiteral("/w/sales.log"));
    EXPECT_EQ(preset.BatchFile, QStringLiteral("/w/sales.sh"));

    // The mask is six asterisks whatever the length, here for the three characters of "p w", so it
    // does not give the length away.
    EXPECT_EQ(TLogonBatchOptions::MaskPassword(QStringLiteral(" postgres_username=\"u\" postgres_password=\"p w\" postgres_server=\"h\"")),
              QStringLiteral(" postgres_username=\"u\" postgres_password=\"******\" postgres_server=\"h\""));
    EXPECT_EQ(TLogonBatchOptions::MaskPassword(QStringLiteral("no secret")), QStringLiteral("no secret"));
    // The dialog masks the password it knows whole, also one holding a double quote.
    const struct {
        const char* password;
        const char* shown;
    } masked[] = {
        {"p w", " postgres_username=\"u\" postgres_password=\"******\" postgres_server=\"h\""},
        {"pa\"ss", " postgres_username=\"u\" postgres_password=\"******\" postgres_server=\"h\""},
        {"", " postgres_username=\"u\" postgres_password=\"\" postgres_server=\"h\""},  // nothing to hide
    };
    for (const auto& m : masked) {
        TPostgresDBLogonOption shown;
        shown.Username = QStringLiteral("u");
        shown.Password = QString::fromUtf8(m.password);
        shown.Server = QStringLiteral("h");
        const QString text = TLogonBatchOptions::MaskedParamsText(shown);
        // Only the beginning is compared, as further parameters may follow the server.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(m.shown))) << text.toStdString();
    }

    QTemporaryDir dir;
    TPostgresDBLogonOption logon;
    TLogonBatchOptions o;
    // The options keep the address, so later changes to logon count without setting it again.
    o.DestLogonOption = &logon;
    using F = TBatchOptions::TField;
    // The steps build on each other: each change mends the error of the step before and runs into
    // the next one, so their order also fixes the order in which Validate checks. F::None marks
    // errors in the logon, which belong to no field of the options.
    struct Step { std::function<void()> change; const char* error; F field; };
    const QString sessionFile = dir.filePath(QStringLiteral("s.xlf"));
    // A logon without a password passes: the run is let in as the window was (~/.pgpass, peer).
    const Step steps[] = {
        {[] {}, "Please enter Username.", F::None},
        {[&] { logon.Username = QStringLiteral("u"); }, "Please enter Server (hostname or ip).", F::None},
        {[&] { logon.Server = QStringLiteral("127.0.0.1"); logon.Port = QStringLiteral("5432"); },
         "Please enter sessoin file name.", F::SessionFile},
        {[&] { o.SessionFile = sessionFile; }, "Please enter log file name.", F::LogFile},
        {[&] { o.LogFile = dir.filePath(QStringLiteral("s.log")); }, "Please enter batch file name.", F::BatchFile},
        // Saving would make a session file of only a logon, which no run can use.
        {[&] { o.BatchFile = dir.filePath(QStringLiteral("s.sh")); }, "not exists.", F::SessionFile},
        {[&] { o.SessionFile = dir.path(); }, "is not a regular file.", F::SessionFile},
        // A file under two names is one file: the script would be its own session, or the
        // command line would refuse its log file, or the log lines would go into the script.
        {[&] {
             // From here on the session file exists. The batch name "./s.xlf" differs from it as
             // text but leads to the same file, so comparing the strings would not be enough.
             o.SessionFile = sessionFile;
             QFile f(sessionFile);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[Load]\r\nSheet=Orders\r\n[TargetDB]\r\nServer=old-host\r\nExtra=kept\r\n");
             o.BatchFile = dir.filePath(QStringLiteral("./s.xlf"));
         },
         "The batch file must not be the session file.", F::BatchFile},
        {[&] { o.BatchFile = dir.filePath(QStringLiteral("s.sh")); o.LogFile = o.SessionFile; },
         "The log file must not be the session file.", F::LogFile},
        {[&] {
             // A symbolic link: the names differ, and only following the link shows that the log
             // would land in the session file.
             ASSERT_TRUE(QFile::link(sessionFile, dir.filePath(QStringLiteral("link.log"))));
             o.LogFile = dir.filePath(QStringLiteral("link.log"));
         },
         "The log file must not be the session file.", F::LogFile},
        // The command line would refuse a log that is the session's workbook (here a hard link).
        {[&] {
             // The session has to name its workbook first, since Validate learns of it from there.
             // A hard link cannot be resolved to another path, so the two names can only be
             // matched by the file they share.
             TIniFile(sessionFile).WriteString(QStringLiteral("Load"), QStringLiteral("SourceFile"), dir.filePath(QStringLiteral("b.xlsx")));
             QFile book(dir.filePath(QStringLiteral("b.xlsx")));
             ASSERT_TRUE(book.open(QIODevice::WriteOnly));
             book.close();
             ASSERT_EQ(::link(QFile::encodeName(dir.filePath(QStringLiteral("b.xlsx"))).constData(),
                              QFile::encodeName(dir.filePath(QStringLiteral("b.log"))).constData()), 0);
             o.LogFile = dir.filePath(QStringLiteral("b.log"));
         },
         "The log file must not be the workbook ", F::LogFile},
        {[&] { o.LogFile = dir.filePath(QStringLiteral("sub/../s.sh")); }, "The log file must not be the batch file.", F::LogFile},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_FALSE(o.Validate());
        EXPECT_TRUE(o.ErrorText.contains(QString::fromUtf8(s.error))) << o.ErrorText.toStdString();
        EXPECT_EQ(o.ErrorField, s.field) << s.error;
    }
    // The loop looks only for a part of each message, so the last one is compared in full. Its
    // path went through "sub", a folder that does not exist, and was still recognised as s.sh.
    EXPECT_EQ(o.ErrorText, QStringLiteral("The log file must not be the batch file."));
    o.LogFile = dir.filePath(QStringLiteral("s.log"));
    ASSERT_TRUE(o.Validate()) << o.ErrorText.toStdString();
    // Validate passed without a password just above and must pass with one too.
    logon.Password = QStringLiteral("pw");
    ASSERT_TRUE(o.Validate()) << o.ErrorText.toStdString();

    o.Save();
    TMyIniFile ini(o.SessionFile);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Load"), QStringLiteral("Sheet"), QString()), QStringLiteral("Orders"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("Server"), QString()), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("Extra"), QString()), QStringLiteral("kept"));
    // The script must carry the execute permission to be started by its own name.
    EXPECT_TRUE(QFileInfo(o.BatchFile).isExecutable());
}

TEST(BatchOptions, TheCreatorShowsTheDialogTheWindowsInstalled)
{
    // An empty function means no dialog is installed, whatever ran earlier in the process.
    TLogonBatchFileCreator::SetDialogFunction({});
    TPostgresDBLogonOption logon;
    TLogonBatchFileCreator creator;
    creator.DestLogonOption = &logon;
    try {
        creator.ShowDialog();
        // Reached only if ShowDialog returns instead of throwing.
        ADD_FAILURE() << "no dialog installed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No batch file dialog in this build."));
    }

    QStringList seen;
    // The function holds references to seen and logon, so it must be removed before they go out of
    // scope.
    TLogonBatchFileCreator::SetDialogFunction([&](TLogonBatchOptions& o) {
        EXPECT_EQ(o.DestLogonOption, &logon);
        EXPECT_EQ(o.SourceLogonOption, nullptr);
        seen << o.SessionFile + u'|' + o.LogFile + u'|' + o.BatchFile;
        return true;
    });
    // The session variant presets the three names before the dialog opens. The plain call after it
    // sees "||", so each call starts with fresh options and nothing carries over.
    EXPECT_TRUE(creator.ShowDialogForSession(QStringLiteral("/w/sales.xlf")));
    EXPECT_TRUE(creator.ShowDialog());
    TLogonBatchFileCreator::SetDialogFunction({});
    EXPECT_EQ(seen, (QStringList{"/w/sales.xlf|/w/sales.log|/w/sales.sh", "||"}));
}
