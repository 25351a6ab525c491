/*
 * Turns a session, a log file name and a batch file name into an executable shell script that runs
 * the session from the command line. The caller fills in the names, calls Validate, which stops at
 * the first problem, and then Save; Save does not validate, so that order is the caller's duty.
 * The logon variant wraps both steps: it checks its logons first and stores them in the session
 * before the script is written. The creator hands such options to a dialog function kept in one
 * process-wide slot that all creators share.
 */
#include "engine/cmdline/UBatchOptions.h"

#include "dataaccess/logon/UDBLogonOption.h"
#include "engine/session/USessionFileReads.h"
#include "engine/session/USessionObjectFactory.h"
#include "foundation/UFileUtil.h"
#include "foundation/UParameterUtil.h"
#include "foundation/UWriteTarget.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// A local static is built at the first call, so the slot can be used whatever the order in which
// other static objects are set up. It starts empty, which ShowDialogForSession tests.
TLogonBatchFileCreator::TDialogFunction& dialogFunction()
{
    static TLogonBatchFileCreator::TDialogFunction function;
    return function;
}

}  // namespace

// The empty names are refused first, so the path comparisons further down never get an empty name.
bool TBatchOptions::Validate()
{
    // Sets the field and the text together, so that the two cannot disagree, and returns false for
    // use in a single return statement.
    const auto refuse = [this](TField field, const QString& text) {
        ErrorField = field;
        ErrorText = text;
        return false;
    };
    // Options may be corrected and validated again: the error of an earlier call must not remain.
    ErrorField = TField::None;
    ErrorText.clear();
    if (SessionFile.isEmpty())
        return refuse(TField::SessionFile, QStringLiteral("Please enter sessoin file name."));
    if (LogFile.isEmpty())
        return refuse(TField::LogFile, QStringLiteral("Please enter log file name."));
    if (BatchFile.isEmpty())
        return refuse(TField::BatchFile, QStringLiteral("Please enter batch file name."));
    // The session must be there: its logon is written into it, and the script runs it.
    const QString problem = inputFileProblem(SessionFile, TSessionObjectFactory::MaxInputFileBytes);
    if (!problem.isEmpty())
        return refuse(TField::SessionFile, QStringLiteral("session file: ") + SessionFile + u' ' + problem + u'.');
    // Save puts a new file at the batch name, so the same name for both would replace the session
    // with the script.
    if (IsSameFile(BatchFile, SessionFile))
        return refuse(TField::BatchFile, QStringLiteral("The batch file must not be the session file."));
    if (IsSameFile(LogFile, SessionFile))
        return refuse(TField::LogFile, QStringLiteral("The log file must not be the session file."));
    // The command line would refuse it: its lines would damage a workbook the session reads.
    if (const QString read = SessionFileReadAt(SessionFile, LogFile); !read.isEmpty())
        return refuse(TField::LogFile, QStringLiteral("The log file must not be ") + read + u'.');
    if (IsSameFile(LogFile, BatchFile))
        return refuse(TField::LogFile, QStringLiteral("The log file must not be the batch file."));
    // The logon is written into the session, and the command line writes no log through a link.
    if (const NameAt at = nameAt(SessionFile); at.kind == NameAt::Kind::SymLink)
        return refuse(TField::SessionFile, QStringLiteral("The session file \"%1\" is a symbolic link to \"%2\": "
                                                          "name the session file itself.")
                                               .arg(SessionFile, at.linkTarget));
    if (const NameAt at = nameAt(LogFile); at.kind == NameAt::Kind::SymLink)
        return refuse(TField::LogFile, QStringLiteral("The log file \"%1\" is a symbolic link to \"%2\": the command "
                                                      "line writes no log through a link, name the file itself.")
                                           .arg(LogFile, at.linkTarget));
    // A symbolic link at the batch name gets no check like the two above, because Save replaces
    // the link and does not write through it.
    if (const QString refusal = BatchTarget().Refusal(); !refusal.isEmpty())
        return refuse(TField::BatchFile, refusal);
    return true;
}

TWriteTarget TBatchOptions::BatchTarget() const
{
    return TWriteTarget::Of(QStringLiteral("Batch file"), BatchFile);
}

void TBatchOptions::PresetFromSession(const QString& sessionFile)
{
    SessionFile = sessionFile;
    const QFileInfo info(sessionFile);
    const QString suffix = info.suffix();
    QString stem = sessionFile;
    // The extra character is the dot: for "/w/sales.v2.xlf" the suffix is "xlf", so 4 characters
    // go and "/w/sales.v2" stays. A name that ends in a dot has an empty suffix and is kept whole.
    if (!suffix.isEmpty())
        stem.chop(suffix.size() + 1);
    LogFile = stem + QStringLiteral(".log");
    BatchFile = stem + QStringLiteral(".sh");
}

QString TBatchOptions::ProgramPath()
{
    // applicationFilePath needs an application object. Without one, or when it yields nothing, the
    // link /proc/self/exe is resolved, which on Linux leads to the running executable.
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return path.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() : path;
}

QString TBatchOptions::ScriptText(const QString& programPath) const
{
    // With exec the program takes the shell's place: its exit status is the script's, and a signal
    // sent to the script's process reaches the program. Name and value are quoted as one word, so
    // "/w/my sales.xlf" arrives as the single argument session=/w/my sales.xlf.
    return QStringLiteral("#!/bin/sh\nexec ") + ShellQuote(programPath) + u' ' +
           ShellQuote(SessionParamName + u'=' + SessionFile) + u' ' +
           ShellQuote(QStringLiteral("logfile=") + LogFile) + u'\n';
}

void TBatchOptions::Save()
{
    const QByteArray bytes = ScriptText(Program.isEmpty() ? ProgramPath() : Program).toUtf8();
    // A new file in place of whatever is at the name: never through a link, and the bits are
    // the new file's own (0777 less the umask: 0755 under the usual 022).
    AtomicWriteOptions options;
    options.createMode = 0777;
    options.replaceName = true;
    options.freshMode = true;
    QString reason;
    // The failure comes back as a result and a reason; thrown here, it ensures that a normal
    // return from Save means the script was written.
    if (!writeFileAtomically(BatchFile, bytes, options, &reason))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(BatchFile, reason));
}

bool TLogonBatchOptions::Validate()
{
    // Reset here too, since a refused logon returns before the base class gets to its own reset.
    // ErrorField then stays None, which marks the error as a logon's.
    ErrorField = TField::None;
    ErrorText.clear();
    if (SourceLogonOption && !SourceLogonOption->Validate(TLogonOption::TPasswordRule::Optional)) {
        ErrorText = SourceLogonOption->ErrorMessage;
        return false;
    }
    if (DestLogonOption && !DestLogonOption->Validate(TLogonOption::TPasswordRule::Optional)) {
        ErrorText = DestLogonOption->ErrorMessage;
        return false;
    }
    return TBatchOptions::Validate();
}

void TLogonBatchOptions::Save()
{
    // The logons go first: an exception while storing one leaves no new script behind. A null
    // logon is skipped and its section is not touched.
    if (SourceLogonOption)
        SourceLogonOption->SaveToIni(SessionFile, QStringLiteral("SourceDB"));
    if (DestLogonOption)
        DestLogonOption->SaveToIni(SessionFile, QStringLiteral("TargetDB"));
    TBatchOptions::Save();
}

QString TLogonBatchOptions::MaskPassword(const QString& text)
{
    const QString marker = QStringLiteral("password=\"");
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return text;
    const qsizetype valueStart = at + marker.size();
    // The search starts behind the opening quote. Without a closing quote the rest of the text is
    // dropped, so no part of an unfinished value is shown.
    const qsizetype close = text.indexOf(u'"', valueStart);
    const QString after = close < 0 ? QString() : text.mid(close + 1);
    return text.left(at) + marker + QStringLiteral("******\"") + after;
}

QString TLogonBatchOptions::MaskedParamsText(const TDBLogonOption& option)
{
    const QString text = option.GetParamsText();
    if (option.Password.isEmpty())
        return text;
    // Looks for the known password as a whole: for a"b the text holds password="a"b", where a
    // search for the next quote would end after the a and leave the b readable.
    const QString value = QStringLiteral("password=\"") + option.Password + u'"';
    const qsizetype at = text.indexOf(value);
    // The text does not hold the password in this exact form, so the value is masked by its marker
    // alone.
    if (at < 0)
        return MaskPassword(text);
    return text.left(at) + QStringLiteral("password=\"******\"") + text.mid(at + value.size());
}

TLogonBatchOptions* TLogonBatchFileCreator::NewOptions() const
{
    // Only the pointers are copied: the options work on the creator's own logon objects, which
    // must outlive them.
    auto* options = new TLogonBatchOptions;
    options->SourceLogonOption = SourceLogonOption;
    options->DestLogonOption = DestLogonOption;
    return options;
}

void TLogonBatchFileCreator::SetDialogFunction(TDialogFunction function)
{
    // An empty function removes the dialog again, and showing it then throws.
    dialogFunction() = std::move(function);
}

bool TLogonBatchFileCreator::ShowDialog() const
{
    return ShowDialogForSession(QString());
}

bool TLogonBatchFileCreator::ShowDialogForSession(const QString& sessionFile) const
{
    if (!dialogFunction())
        throw Exception(QStringLiteral("No batch file dialog in this build."));
    std::unique_ptr<TLogonBatchOptions> options(NewOptions());
    // Without a session file the names stay empty, which is how ShowDialog opens the dialog.
    if (!sessionFile.isEmpty())
        options->PresetFromSession(sessionFile);
    // The options are freed when this call ends, also by an exception, so the dialog must not keep
    // the reference.
    return dialogFunction()(*options);
}
