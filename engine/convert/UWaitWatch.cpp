/*
 * Notes when the current wait began, when the run last moved and the latest asking time answered;
 * Held weighs these three.
 */
#include "engine/convert/UWaitWatch.h"

void TWaitWatch::Begin(double now)
{
    m_waitSince = -1;
    m_lastMove = now;
    m_answeredAt = -1;
    m_taken = 0;
}

void TWaitWatch::RowRead(double now)
{
    m_waitSince = -1;
    m_lastMove = now;
}

void TWaitWatch::Waiting(double now)
{
    if (m_waitSince < 0)
        m_waitSince = now;
}

void TWaitWatch::Answered(double askedAtMs)
{
    if (askedAtMs > m_answeredAt)
        m_answeredAt = askedAtMs;
}

void TWaitWatch::Taken(qint64 rows, double now)
{
    if (rows > m_taken)
        m_lastMove = now;
    m_taken = rows;
}

bool TWaitWatch::Held(double now) const
{
    if (!Asks(now) || now - m_lastMove < m_moment)
        return false;
    // With a moment of 1000, an unanswered wait begun at 5000 is held from 7000.
    return m_answeredAt >= m_waitSince || now - m_waitSince >= 2 * m_moment;
}
