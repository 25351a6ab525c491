#pragma once
// Named loggers in one process-wide registry, each with an ordered list of appenders.
// A message reaches every appender of its logger whose Level it meets, with its level tag
// ("[error]\t" ...) in front. Loggers do not own appenders; an appender detaches itself from
// every logger when it is destroyed, so no message ever reaches a freed appender.
#include "platform/Object.h"

#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <vector>

using TLogLevel = std::uint8_t;
constexpr TLogLevel llDebug = 0;
constexpr TLogLevel llInfo = 1;
constexpr TLogLevel llWarn = 2;
constexpr TLogLevel llError = 3;
constexpr TLogLevel llFatal = 4;

class TLogger;

class TLogAppender : public TObject {
    MORVANE_OBJECT(TLogAppender)
public:
    TLogAppender() = default;
    ~TLogAppender() override;

    TLogLevel Level = llDebug;

    void SetDebugLevel() { Level = llDebug; }
    void SetInfoLevel() { Level = llInfo; }
    void SetErrorLevel() { Level = llError; }

    // The text is the message with its level tag already in front.
    virtual void Append(const QString& text) = 0;

private:
    friend class TLogger;
    std::vector<TLogger*> m_loggers;  // loggers this appender is attached to
};

// Lines into a log file (WriteLogLine). The first line the file cannot take raises with the
// system's reason; the lines after it are dropped (Failure() keeps that reason).
class TFileLogAppender : public TLogAppender {
    MORVANE_OBJECT(TFileLogAppender)
public:
    explicit TFileLogAppender(const QString& fileName) : FileName(fileName) {}
    const QString FileName;
    void Append(const QString& text) override;
    const QString& Failure() const { return m_failure; }

private:
    QString m_failure;
};

class TMemoryLogAppender : public TLogAppender {
    MORVANE_OBJECT(TMemoryLogAppender)
public:
    TMemoryLogAppender() = default;

    // A message comes in as one line, as ReadableLine shows it (the debug log is read and sent
    // as a report); AddLine takes its line as it is.
    // Characters kept, CR LF included; 0 keeps everything. Values below 8 act as 8.
    qint32 MaxSize = 0;

    void Append(const QString& text) override;
    // Adds one finished line (time stamp already in front) and trims.
    void AddLine(QString line);
    void TrimToMaxSize();
    // Every line followed by CR LF; empty when there are no lines.
    QString GetText() const;
    void Clear();
    QStringList Lines() const;
    int LineCount() const { return int(m_lines.size()); }

private:
    void resplitAll();
    std::deque<QString> m_lines;
    qint64 m_textLength = 0;   // length of GetText()
    int m_linesWithBreaks = 0; // lines holding CR or LF inside
};

class TLogger : public TObject {
    MORVANE_OBJECT(TLogger)
public:
    TLogger() = default;
    ~TLogger() override;

    // Appends to the list; an appender added twice gets each message twice.
    void AddAppender(TLogAppender* appender);
    // Removes every occurrence of the appender; nothing when it is not attached.
    void RemoveAppender(TLogAppender* appender);
    int AppenderCount() const;

    void Log(TLogLevel level, const QString& message);
    void Debug(const QString& message) { Log(llDebug, message); }
    void Info(const QString& message) { Log(llInfo, message); }
    void Warn(const QString& message) { Log(llWarn, message); }
    void Error(const QString& message) { Log(llError, message); }
    // A text that is made of lines (a script, a session file, a description of options), each
    // line as a message of its own (a message is one line of the log: ReadableLine). CR LF, LF
    // and a lone CR end a line; a final line break adds no line.
    void LogLines(TLogLevel level, const QString& text);
    // The lines of one message the program says in several (an exception's lines()), each as
    // a message of its own; a line's own line breaks stay inside it (the log shows them
    // escaped).
    void LogLines(TLogLevel level, const QStringList& lines);

    static QString FormatLogMessage(TLogLevel level, const QString& message);
    static QString LevelTag(TLogLevel level);

private:
    mutable QRecursiveMutex m_mutex;
    std::vector<TLogAppender*> m_appenders;
};

class TLog {
public:
    TLog() = delete;
    // The logger of that name (case ignored); created on first use, kept to the end.
    static TLogger* GetLogger(const QString& name);
    static TLogger* Global();
};

// RAII attachment of an appender the caller owns: attaches at construction, detaches at
// destruction (before the appender goes).
class TLogAppenderAttachment {
public:
    TLogAppenderAttachment(TLogger* logger, TLogAppender* appender);
    ~TLogAppenderAttachment();
    TLogAppenderAttachment(const TLogAppenderAttachment&) = delete;
    TLogAppenderAttachment& operator=(const TLogAppenderAttachment&) = delete;

private:
    TLogger* m_logger;
    TLogAppender* m_appender;
};
