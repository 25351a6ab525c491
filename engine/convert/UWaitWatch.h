#pragma once
// Whether a window's run is held up by the server, and so whether its progress line says what
// the run waits for in place of the remaining time. The run moves while it reads rows and while
// the server takes the rows it was sent (the rows taken rise: rows the writer settled, rows the
// server's COPY has taken as the wait probe tells); its thread waits while it waits for the
// server. Nothing moved for a moment during a wait: the run is held (a lock another session
// holds, a statement that takes long). A steady slow run, whose every row costs the server a
// few milliseconds, moves all the time and shows its remaining time.
//
//   TWaitWatch watch(1000);
//   watch.Begin(now);                  // the run begins: as moved now
//   watch.RowRead(now);                // between rows: no wait
//   watch.Waiting(now);                // a slice of a wait for the server
//   if (watch.Asks(now)) ...           // the wait lasted the moment: ask what it waits for
//   watch.Answered(askedAtMs);         // an answer to a question asked then came
//   watch.Taken(rows, now);            // the rows the server has taken, as last known
//   if (watch.Held(now)) ...           // say what the run waits for
//
// | state                                                   | Held |
// |---------------------------------------------------------|------|
// | no wait, or a wait shorter than the moment              | no   |
// | a wait of the moment or longer, and a row read or the   | no   |
// | rows taken rose within the last moment                  |      |
// | as above, nothing moved for the moment, an answer to a  | yes  |
// | question asked during this wait came                    |      |
// | nothing moved, no answer of this wait yet, the wait     | no   |
// | shorter than twice the moment (the answer says whether  |      |
// | the server took rows meanwhile)                         |      |
// | nothing moved, the wait twice the moment or longer      | yes  |
//
// Times are milliseconds of one monotonic clock (CurrentTickMs). No thread of its own; used by
// the thread of the run.
#include <QtGlobal>

class TWaitWatch {
public:
    explicit TWaitWatch(double momentMs) : m_moment(momentMs) {}

    void Begin(double now);
    void RowRead(double now);
    void Waiting(double now);
    void Answered(double askedAtMs);
    void Taken(qint64 rows, double now);

    bool InWait() const { return m_waitSince >= 0; }
    // An answer asked at this time tells about the wait going on.
    bool AboutThisWait(double askedAtMs) const { return InWait() && askedAtMs >= m_waitSince; }
    bool Asks(double now) const { return InWait() && now - m_waitSince >= m_moment; }
    bool Held(double now) const;

private:
    double m_moment;
    double m_waitSince = -1;
    double m_lastMove = 0;
    double m_answeredAt = -1;
    qint64 m_taken = 0;
};
