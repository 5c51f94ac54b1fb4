/*
 * Tracks one exchange against two limits drawn from its time-out: an idle limit restarted by
 * counted bytes or connection activity, and a deadline on the summed time of its sends, which
 * StartSend and EndSend bracket.
 */
#include "plugin/transport/TTransferWatch.h"

#include <algorithm>

namespace quendel {

// Zero or negative seconds give 1000 ms.
TTransferWatch::TTransferWatch(int timeoutSeconds)
    : m_timeoutMs(static_cast<int64_t>(std::max(timeoutSeconds, 1)) * 1000)
{
}

int64_t TTransferWatch::RemainingMs(int64_t nowMs) const
{
    // With T = 5 s, 4000 ms from ended sends and a send running from 10000 to 12000, 6000 is used
    // and 9000 remain.
    const int64_t used = m_usedMs + (m_sending ? nowMs - m_sendStart : 0);
    return std::max<int64_t>(DEADLINE_FACTOR * m_timeoutMs - used, 0);
}

void TTransferWatch::StartSend(int64_t nowMs)
{
    m_sendStart = nowMs;
    m_sending = true;
    m_lastMove = nowMs;
    m_total = 0;
    m_reached = Verdict::Running;
}

void TTransferWatch::Moved(int64_t nowMs, int64_t totalBytes)
{
    // A repeated total is no progress and leaves the idle clock running.
    if (!m_sending || totalBytes == m_total)
        return;
    m_total = totalBytes;
    m_lastMove = nowMs;
}

void TTransferWatch::Stirred(int64_t nowMs)
{
    if (m_sending)
        m_lastMove = nowMs;
}

TTransferWatch::Verdict TTransferWatch::Check(int64_t nowMs)
{
    if (m_reached != Verdict::Running || !m_sending)
        return m_reached;
    // Idle is tested first and wins when both limits pass at once; the verdict then holds until
    // the next StartSend.
    if (nowMs - m_lastMove >= m_timeoutMs)
        m_reached = Verdict::Idle;
    if (m_reached == Verdict::Running && RemainingMs(nowMs) == 0)
        m_reached = Verdict::Deadline;
    return m_reached;
}

void TTransferWatch::EndSend(int64_t nowMs)
{
    // A second call charges nothing.
    if (!m_sending)
        return;
    m_usedMs += nowMs - m_sendStart;
    m_sending = false;
}

std::string TTransferWatch::Describe(Verdict verdict) const
{
    const std::string seconds = std::to_string(m_timeoutMs / 1000);
    switch (verdict) {
    case Verdict::Idle:
        return "nothing sent or received for " + seconds + " s";
    case Verdict::Deadline:
        return "the exchange took longer than " +
               std::to_string(DEADLINE_FACTOR * m_timeoutMs / 1000) + " s";
    case Verdict::Running:
        break;
    }
    return {};
}

} // namespace quendel
