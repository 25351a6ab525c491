/*
 * Routes log messages from named loggers to their appenders. TLogger::Log puts the level tag in
 * front and, under the logger's lock, passes the text to each appender whose Level allows it; the
 * file appender writes it out, the memory appender stamps it and keeps a bounded tail. Loggers and
 * appenders list each other, and whichever dies first unlinks itself from the other. A registry
 * built on first use owns the loggers and the debug appender on "Global", which TDebugHelper
 * reads.
 */
#include "foundation/ULog.h"

#include "foundation/UDebugHelper.h"
#include "foundation/ULogLine.h"
#include "foundation/UReadableText.h"
#include "platform/Exceptions.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

struct LogRegistry {
    QRecursiveMutex mutex;
    std::vector<std::pair<QString, TLogger*>> loggers;  // unsorted, in order of creation
    TMemoryLogAppender* debugAppender = nullptr;
    QSet<QString> marks;  // case-folded

    LogRegistry()
    {
        // Built directly, not through TLog::GetLogger: that would call registry() again while its
        // static object is still being constructed.
        TLogger* global = new TLogger;
        loggers.emplace_back(QStringLiteral("Global"), global);
        debugAppender = new TMemoryLogAppender;
        debugAppender->SetDebugLevel();
        debugAppender->MaxSize = TDebugHelper::DebugLogMaxSize;
        global->AddAppender(debugAppender);
    }
    ~LogRegistry()
    {
        // The loggers are still alive here, so the appender's destructor can call RemoveAppender
        // on those that hold it.
        delete debugAppender;
        for (auto& entry : loggers)
            delete entry.second;
    }
};

LogRegistry& registry()
{
    static LogRegistry r;
    return r;
}

bool hasLineBreak(const QString& s)
{
    for (QChar c : s)
        if (c == u'\r' || c == u'\n')
            return true;
    return false;
}

// Splits like a string list's text: CR LF, CR or LF end a line; a final break adds no line.
void splitInto(const QString& text, std::deque<QString>& out)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out.push_back(text.mid(start, i - start));
            // CR LF is stepped over as one break, so "a\r\n\r\nb" gives "a", an empty line and
            // "b".
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        out.push_back(text.mid(start));
}

}  // namespace

// ---- TLogAppender ---------------------------------------------------------

TLogAppender::~TLogAppender()
{
    // Detach from every logger still holding this appender.
    auto loggers = m_loggers;
    // The loop runs over a copy because RemoveAppender erases entries from m_loggers.
    for (TLogger* logger : loggers)
        logger->RemoveAppender(this);
}

void TFileLogAppender::Append(const QString& text)
{
    if (FileName.isEmpty() || !m_failure.isEmpty())
        return;
    try {
        WriteLogLine(FileName, text);
    } catch (const EInOutError& e) {
        // Kept before the rethrow: a non-empty reason makes later calls return at the top, so the
        // failure is raised once and not for every line.
        m_failure = e.message();
        throw;
    }
}

// ---- TMemoryLogAppender ---------------------------------------------------

void TMemoryLogAppender::Append(const QString& text)
{
    QString line = FormatLogTimeStamp(QDateTime::currentDateTime());
    line += u'\t';
    line += ReadableLine(text);
    AddLine(std::move(line));
}

void TMemoryLogAppender::AddLine(QString line)
{
    // This count lets TrimToMaxSize choose its quick road; the 2 added below is the CR LF that
    // GetText puts after each line.
    if (hasLineBreak(line))
        ++m_linesWithBreaks;
    m_textLength += line.size() + 2;
    m_lines.push_back(std::move(line));
    TrimToMaxSize();
}

void TMemoryLogAppender::resplitAll()
{
    std::deque<QString> fresh;
    for (const QString& line : m_lines) {
        if (hasLineBreak(line))
            splitInto(line, fresh);
        else
            fresh.push_back(line);
    }
    m_lines.swap(fresh);
    m_linesWithBreaks = 0;
    m_textLength = 0;
    for (const QString& line : m_lines)
        m_textLength += line.size() + 2;
}

void TMemoryLogAppender::TrimToMaxSize()
{
    if (MaxSize == 0)
        return;
    // The floor of 8 leaves room for the six dots and a final CR LF, so keep is at least 2.
    // Negative values also end up here.
    const qint64 maxSize = std::max<qint64>(MaxSize, 8);
    if (m_textLength <= maxSize)
        return;
    const qint64 keep = maxSize - 6;  // characters of the old text that survive
    if (m_linesWithBreaks > 0) {
        // Rare road: a kept line holds line breaks that the re-split turns into CR LF.
        // Work on the whole text exactly as the list's text would be cut.
        QString text = GetText();
        QString cut = QStringLiteral("......") + text.right(keep);
        m_lines.clear();
        splitInto(cut, m_lines);
        m_linesWithBreaks = 0;
        // Counted afresh because the split can lengthen the text: a kept "a\nb" takes 5 characters
        // with its CR LF, but 6 once it is two lines.
        m_textLength = 0;
        for (const QString& line : m_lines)
            m_textLength += line.size() + 2;
        return;
    }
    // Common road: drop whole lines from the front, cut into the first one kept.
    while (!m_lines.empty() && m_textLength - (m_lines.front().size() + 2) >= keep) {
        m_textLength -= m_lines.front().size() + 2;
        m_lines.pop_front();
    }
    if (m_lines.empty())
        return;
    // Between 0 and firstLen + 1 after the loop above. Lines of 8 and 10 characters with keep 14
    // give 22 - 14 = 8, which is past the first line's text, so only the marker remains of it.
    const qint64 cutChars = m_textLength - keep;  // chars to drop from the first line + its CR LF
    QString& first = m_lines.front();
    const qint64 firstLen = first.size();
    m_textLength -= firstLen + 2;
    if (cutChars < firstLen) {
        first = QStringLiteral("......") + first.mid(cutChars);
    } else {
        // The cut falls inside the first line's CR LF: the marker stands on a line of its own.
        first = QStringLiteral("......");
    }
    m_textLength += first.size() + 2;
}

QString TMemoryLogAppender::GetText() const
{
    QString out;
    out.reserve(qsizetype(m_textLength));
    for (const QString& line : m_lines) {
        out += line;
        out += QStringLiteral("\r\n");
    }
    return out;
}

void TMemoryLogAppender::Clear()
{
    m_lines.clear();
    m_textLength = 0;
    m_linesWithBreaks = 0;
}

QStringList TMemoryLogAppender::Lines() const
{
    QStringList out;
    out.reserve(qsizetype(m_lines.size()));
    for (const QString& line : m_lines)
        out << line;
    return out;
}

// ---- TLogger --------------------------------------------------------------

TLogger::~TLogger()
{
    // Clears the back pointers, so an appender that outlives this logger does not call it from its
    // own destructor.
    for (TLogAppender* appender : m_appenders) {
        auto& back = appender->m_loggers;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
    }
}

void TLogger::AddAppender(TLogAppender* appender)
{
    if (!appender)
        return;
    QMutexLocker lock(&m_mutex);
    // Both lists get an entry per call, so a repeated attachment is recorded twice on each side.
    m_appenders.push_back(appender);
    appender->m_loggers.push_back(this);
}

// Unlike AddAppender, this needs a non-null appender, since its back list is edited too.
void TLogger::RemoveAppender(TLogAppender* appender)
{
    QMutexLocker lock(&m_mutex);
    m_appenders.erase(std::remove(m_appenders.begin(), m_appenders.end(), appender), m_appenders.end());
    auto& back = appender->m_loggers;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

int TLogger::AppenderCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_appenders.size());
}

QString TLogger::LevelTag(TLogLevel level)
{
    switch (level) {
    case llFatal: return QStringLiteral("[fatal]\t");
    case llError: return QStringLiteral("[error]\t");
    case llWarn: return QStringLiteral("[warn]\t");
    case llInfo: return QStringLiteral("[info]\t");
    // Takes llDebug and also any value above llFatal.
    default: return QStringLiteral("[debug]\t");
    }
}

QString TLogger::FormatLogMessage(TLogLevel level, const QString& message)
{
    return LevelTag(level) + message;
}

void TLogger::Log(TLogLevel level, const QString& message)
{
    QMutexLocker lock(&m_mutex);
    // Index loop: an appender may detach itself (or another) while handling a message.
    QString formatted;
    for (size_t i = 0; i < m_appenders.size(); ++i) {
        TLogAppender* appender = m_appenders[i];
        // An appender at llError (3) skips a warning (2) and takes a fatal message (4).
        if (level >= appender->Level) {
            // The text is built at most once, and not at all when no appender wants the level.
            if (formatted.isNull())
                formatted = FormatLogMessage(level, message);
            appender->Append(formatted);
        }
    }
}

void TLogger::LogLines(TLogLevel level, const QString& text)
{
    std::deque<QString> lines;
    // The lock is taken per line in Log, so messages of other threads may fall between these
    // lines; the list overload holds it throughout.
    splitInto(text, lines);
    for (const QString& line : lines)
        Log(level, line);
}

void TLogger::LogLines(TLogLevel level, const QStringList& lines)
{
    // Log locks the same mutex again, which works only because it is recursive.
    QMutexLocker lock(&m_mutex);  // together, not between another thread's lines
    for (const QString& line : lines)
        Log(level, line);
}

// ---- TLog -----------------------------------------------------------------

TLogger* TLog::GetLogger(const QString& name)
{
    LogRegistry& r = registry();
    // Held over both search and insertion, so two threads asking for the same new name get one
    // logger. The vector stores pointers, so its growth leaves returned loggers where they are.
    QMutexLocker lock(&r.mutex);
    for (auto& entry : r.loggers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    TLogger* logger = new TLogger;
    r.loggers.emplace_back(name, logger);
    return logger;
}

TLogger* TLog::Global()
{
    // Looked up once and cached; later calls skip the registry lock and the scan.
    static TLogger* global = GetLogger(QStringLiteral("Global"));
    return global;
}

TLogAppenderAttachment::TLogAppenderAttachment(TLogger* logger, TLogAppender* appender)
    : m_logger(logger), m_appender(appender)
{
    m_logger->AddAppender(m_appender);
}

TLogAppenderAttachment::~TLogAppenderAttachment()
{
    // Uses both pointers, so logger and appender must outlive this object; declare it after the
    // appender in the same scope.
    m_logger->RemoveAppender(m_appender);
}

// ---- TDebugHelper ---------------------------------------------------------

void TDebugHelper::Init()
{
    registry();  // the registry creates "Global" with the debug appender
}

TMemoryLogAppender* TDebugHelper::DebugAppender()
{
    return registry().debugAppender;
}

QString TDebugHelper::GetLog()
{
    LogRegistry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.debugAppender->GetText();
}

void TDebugHelper::Clear()
{
    LogRegistry& r = registry();
    // One lock covers log and marks, so HasMark and GetLog never run between the two steps.
    QMutexLocker lock(&r.mutex);
    r.debugAppender->Clear();
    r.marks.clear();
}

void TDebugHelper::AddMark(const QString& text)
{
    LogRegistry& r = registry();
    QMutexLocker lock(&r.mutex);
    // Folded here and in HasMark alike, so "Step A" is found as "step a".
    r.marks.insert(text.toCaseFolded());
}

bool TDebugHelper::HasMark(const QString& text)
{
    LogRegistry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.marks.contains(text.toCaseFolded());
}
