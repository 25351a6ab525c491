/*
 * One background thread asks the server what another session's process is doing and leaves the
 * latest answer for callers to pick up. Ask only stamps a time and wakes the thread; Loop connects
 * when first needed, puts the question, parses the reply and stores it. m_lock guards the stamp,
 * the answer and m_quit, and is released while the thread connects or queries, so callers are not
 * held up by the server.
 */
#include "dataaccess/db/UServerWaitProbe.h"

#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/UniStop.h"

#include <QStringList>

#include <chrono>

namespace {

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TServerWaitProbe::TServerWaitProbe(const TUniConnection& watched)
    : m_pid(watched.BackendPid()), m_end(std::make_shared<TUniStop>())
{
    m_conn.AssignSettings(watched);
    m_conn.ReopenIfLost = false;
    m_conn.ApplicationName = watched.ApplicationName + QStringLiteral(" progress");
    // With no server process to watch no thread starts: Ask then merely records a time and Latest
    // stays Unknown.
    if (m_pid > 0)
        m_thread = std::thread([this] { Loop(); });
}

TServerWaitProbe::~TServerWaitProbe()
{
    {
        std::lock_guard lock(m_lock);
        // Set under the lock, so the thread cannot find m_quit false and then miss the wake-up
        // before it sleeps.
        m_quit = true;
    }
    // The thread may be in a logon or a statement instead of waiting on m_wake, so both are ended
    // before the join, which would otherwise last as long as they do.
    m_stop = true;
    m_end->Request();  // a question under way is cancelled
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void TServerWaitProbe::Ask()
{
    {
        std::lock_guard lock(m_lock);
        m_askedAt = nowMs();
    }
    m_wake.notify_one();
}

TServerWaitProbe::TAnswer TServerWaitProbe::Latest() const
{
    std::lock_guard lock(m_lock);
    return m_latest;
}

bool TServerWaitProbe::Wanted() const
{
    // -1 means never asked; with AskEveryMs at 500 one Ask keeps the questions going for just
    // under 1000 ms.
    return m_askedAt >= 0 && nowMs() - m_askedAt < 2 * AskEveryMs;
}

QString TServerWaitProbe::WaitText(const TAnswer& answer)
{
    if (answer.What != TAnswer::Kind::Lock)
        return QStringLiteral("Waiting for the server");
    QStringList pids;
    for (int pid : answer.Holders)
        pids << QString::number(pid);
    if (pids.isEmpty())
        return QStringLiteral("Waiting for a lock held by another session");
    return QStringLiteral("Waiting for a lock held by another session (server process%1 %2)")
        .arg(pids.size() > 1 ? QStringLiteral("es") : QString(), pids.join(QStringLiteral(", ")));
}

TServerWaitProbe::TAnswer TServerWaitProbe::Parse(const QString& text)
{
    TAnswer answer;
    const QStringList parts = text.split(u':');
    if (parts.size() < 2)
        return answer;  // the session is gone: nothing known
    answer.What = parts[0] == QLatin1String("Lock") ? TAnswer::Kind::Lock : TAnswer::Kind::Other;
    if (answer.What == TAnswer::Kind::Lock)
        for (const QString& pid : parts[1].split(u',', Qt::SkipEmptyParts))
            answer.Holders << pid.toInt();
    bool ok = false;
    // A missing or empty third part does not convert, so "IO::" leaves -1, while "::1500" gives
    // 1500.
    const qint64 copied = parts.value(2).toLongLong(&ok);
    answer.CopiedRows = ok ? copied : -1;
    return answer;
}

QString TServerWaitProbe::Question(int pid, const QString& serverVersion)
{
    // The progress of a COPY is listed from version 14 on.
    const bool copyProgress = serverVersion.section(u'.', 0, 0).toInt() >= 14;
    // The coalesce calls matter because || with a null operand would make the whole answer null.
    return QStringLiteral("select coalesce(a.wait_event_type, '') || ':' || array_to_string(pg_blocking_pids(a.pid), ',') "
                          "|| ':' || %2 from pg_stat_activity a where a.pid = %1")
        .arg(pid)
        .arg(copyProgress ? QStringLiteral("coalesce((select c.tuples_processed::text from pg_stat_progress_copy c "
                                           "where c.pid = a.pid), '')")
                          : QStringLiteral("''"));
}

void TServerWaitProbe::Loop()
{
    TUniStop::TScope scope(m_end);
    QString question;
    try {
        for (;;) {
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [this] { return m_quit || Wanted(); });
                if (m_quit)
                    return;
            }
            if (!m_conn.Connected()) {
                m_conn.Connect(&m_stop);
                question = Question(m_pid, m_conn.ServerVersion());
            }
            const double asked = nowMs();
            TAnswer answer = Parse(m_conn.ExecScalar(question));
            answer.AskedAtMs = asked;
            std::unique_lock lock(m_lock);
            m_latest = answer;
            // Only m_quit ends this pause early: an Ask wakes the thread but leaves the condition
            // false, so frequent calls do not speed up the questions.
            m_wake.wait_for(lock, std::chrono::milliseconds(AskEveryMs), [this] { return m_quit; });
            if (m_quit)
                return;
        }
    } catch (const std::exception& e) {
        // With m_stop set, the exception comes with the destructor's own cancel and is not worth
        // logging.
        if (!m_stop)
            TLog::Global()->Debug(QStringLiteral("What the run waits for cannot be asked: ") + MessageOf(e));
    }
    std::lock_guard lock(m_lock);
    m_latest = TAnswer();
}
