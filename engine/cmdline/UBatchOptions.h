#pragma once
// The options of a batch file: the session it runs, the log file it names and the batch
// file itself. On this platform the batch file is a POSIX shell script:
//
//   #!/bin/sh
//   exec '<program>' 'session=<session file>' 'logfile=<log file>'
//
// every word in single quotes (a quote inside becomes '\''), so blanks, double quotes, "$" and
// backticks in paths stay what they are; lines end with LF; the file is made executable.
#include "platform/Object.h"

#include <QString>

class TDBLogonOption;

class TBatchOptions : public TObject {
    MORVANE_OBJECT(TBatchOptions)
public:
    const QString SessionParamName = QStringLiteral("session");
    QString SessionFile;
    QString LogFile;
    QString BatchFile;
    QString ErrorText;
    // The program the script runs; empty: the running program.
    QString Program;

    // True when complete; otherwise ErrorText says what is missing.
    virtual bool Validate();
    // Writes the batch file (and what a descendant stores first).
    virtual void Save();

    // Presets the log and batch names from a session file: its extension replaced by ".log"
    // and ".sh" (a name without extension gets them appended).
    void PresetFromSession(const QString& sessionFile);

    // The whole script for the program path.
    QString ScriptText(const QString& programPath) const;
    // One word quoted for the POSIX shell.
    static QString ShellQuote(const QString& word);
    // The path of the running program.
    static QString ProgramPath();
};

class TLogonBatchOptions : public TBatchOptions {
    MORVANE_OBJECT(TLogonBatchOptions)
public:
    TDBLogonOption* SourceLogonOption = nullptr;  // not owned
    TDBLogonOption* DestLogonOption = nullptr;    // not owned

    bool Validate() override;
    // Stores the logons in the session's "SourceDB"/"TargetDB" sections, then writes the script.
    void Save() override;

    // The text with the value of the first password="..." replaced by "******".
    static QString MaskPassword(const QString& text);
};

// Makes batch files for the logons of the running program; the window shows its dialog.
class TLogonBatchFileCreator : public TObject {
    MORVANE_OBJECT(TLogonBatchFileCreator)
public:
    TDBLogonOption* SourceLogonOption = nullptr;  // not owned
    TDBLogonOption* DestLogonOption = nullptr;    // not owned
    // New options with the creator's logons; the caller owns them.
    TLogonBatchOptions* NewOptions() const;
};
