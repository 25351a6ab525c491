#pragma once
// The options of a batch file: the session it runs, the log file it names and the batch
// file itself. On this platform the batch file is a POSIX shell script:
//
//   #!/bin/sh
//   exec '<program>' 'session=<session file>' 'logfile=<log file>'
//
// every word in single quotes (a quote inside becomes '\''), so blanks, double quotes, "$" and
// backticks in paths stay what they are; lines end with LF; the file is made executable.
// It is written through a temporary file renamed over its name, so a symbolic link there is
// replaced, never followed, and the mode is set on the new file alone.
#include "foundation/UWriteTarget.h"
#include "platform/Object.h"

#include <QString>

#include <functional>

class TDBLogonOption;

class TBatchOptions : public TObject {
    MORVANE_OBJECT(TBatchOptions)
public:
    const QString SessionParamName = QStringLiteral("session");
    QString SessionFile;
    QString LogFile;
    QString BatchFile;
    QString ErrorText;
    // The name ErrorText is about (None: a logon's).
    enum class TField { None, SessionFile, LogFile, BatchFile };
    TField ErrorField = TField::None;
    // The program the script runs; empty: the running program.
    QString Program;

    // True when complete; otherwise ErrorText says what is missing or wrong and ErrorField
    // which name: the three names ("Please enter sessoin file name.", ...), then a session file
    // that cannot be read ("session file: <f> not exists.", as the command line says), then the
    // batch file or the log file being the session file, and the log file being the batch file
    // (the command line refuses a log file that is its session, and a script would write its
    // log lines into itself), then a session file or a log file that is a symbolic link (the
    // logon is written into the session; the command line writes no log through a link), and
    // a batch file that is a folder or no regular file (TWriteTarget's refusal).
    virtual bool Validate();
    // What is at the batch file's name: its Question() is asked before Save replaces a file or
    // a symbolic link there.
    TWriteTarget BatchTarget() const;
    // Writes the batch file (and what a descendant stores first): a new file takes the name
    // whatever is there (a symbolic link is replaced, never followed; ask BatchTarget's
    // question first), with the bits 0777 less the umask. Raises EInOutError
    // "Cannot create file "<f>". <reason>".
    virtual void Save();

    // Presets the log and batch names from a session file: its extension replaced by ".log"
    // and ".sh" (a name without extension gets them appended).
    void PresetFromSession(const QString& sessionFile);

    // The whole script for the program path.
    QString ScriptText(const QString& programPath) const;
    // The path of the running program.
    static QString ProgramPath();
};

class TLogonBatchOptions : public TBatchOptions {
    MORVANE_OBJECT(TLogonBatchOptions)
public:
    TDBLogonOption* SourceLogonOption = nullptr;  // not owned
    TDBLogonOption* DestLogonOption = nullptr;    // not owned

    // The logons first (a logon without a password passes: its run is let in as the window
    // was, through ~/.pgpass, peer or trust), then the file names.
    bool Validate() override;
    // Stores the logons in the session's "SourceDB"/"TargetDB" sections, then writes the script.
    void Save() override;

    // The text with the value of the first password="..." replaced by "******" (up to the
    // first double quote after it).
    static QString MaskPassword(const QString& text);
    // The logon's command-line text (GetParamsText) with its password replaced by "******"
    // whole, also one that holds a double quote; an empty password stays empty.
    static QString MaskedParamsText(const TDBLogonOption& option);
};

// Makes batch files for the logons of the running program. The dialog is the windows': they
// install its function at window start (SetDialogFunction); without one, ShowDialog and
// ShowDialogForSession raise Exception "No batch file dialog in this build.".
//
//   ConvertApp()->BatchFileCreator()->ShowDialogForSession("/w/sales.xlf");  // .log, .sh preset
class TLogonBatchFileCreator : public TObject {
    MORVANE_OBJECT(TLogonBatchFileCreator)
public:
    TDBLogonOption* SourceLogonOption = nullptr;  // not owned
    TDBLogonOption* DestLogonOption = nullptr;    // not owned
    // New options with the creator's logons; the caller owns them.
    TLogonBatchOptions* NewOptions() const;

    // Shows the dialog modally on the options; true when it wrote the batch file.
    using TDialogFunction = std::function<bool(TLogonBatchOptions& options)>;
    static void SetDialogFunction(TDialogFunction function);
    // The dialog on new options with the creator's logons.
    bool ShowDialog() const;
    // The same with the session file preset and the log and batch names derived from it.
    bool ShowDialogForSession(const QString& sessionFile) const;
};
