// TTransferWatch: the time limits of one exchange with the server, all drawn from its time-out T
// (HTTP/TIMEOUT, at least one second), as per-operation time-outs of T would set them:
//   - nothing sent or received for T (no byte counted, no activity on
//     the connection)                                                    -> Idle
//   - the sends of one exchange together longer than DEADLINE_FACTOR x T -> Deadline
// A server may thus be silent for up to T between bytes, as often as it likes, and still answer;
// only the deadline bounds the whole exchange. The connection itself is bounded by T as well
// (libcurl's connect time-out). Time the operator spends in a dialog between two sends does not
// count. Times are milliseconds of a steady clock that the caller reads, so the rules can be
// checked with made-up times.
#pragma once

#include <cstdint>
#include <string>

namespace quendel {

class TTransferWatch
{
public:
    static constexpr int64_t DEADLINE_FACTOR = 3;

    enum class Verdict
    {
        Running,
        Idle,
        Deadline
    };

    /// `timeoutSeconds` below 1 counts as 1.
    explicit TTransferWatch(int timeoutSeconds);

    int64_t TimeoutMs() const { return m_timeoutMs; }
    /// Time the sends of this exchange may still take.
    int64_t RemainingMs(int64_t nowMs) const;

    /// A send begins; what earlier sends used of the exchange's time is kept.
    void StartSend(int64_t nowMs);
    /// `totalBytes` sent and received by the current send so far.
    void Moved(int64_t nowMs, int64_t totalBytes);
    /// The connection was readable or writable: something moved that is not counted yet (a
    /// part of a header line, a TLS record). Keeps the send from being idle, not from being slow.
    void Stirred(int64_t nowMs);
    /// Whether the current send may go on at `nowMs`; the first limit reached is kept.
    Verdict Check(int64_t nowMs);
    /// The current send ended; its time is charged to the exchange.
    void EndSend(int64_t nowMs);

    /// The limit that ended the last send (Running when none did).
    Verdict Reached() const { return m_reached; }
    /// A short English phrase for the log and the error detail, e.g. "nothing sent or received
    /// for 5 s".
    std::string Describe(Verdict verdict) const;

private:
    int64_t m_timeoutMs;
    int64_t m_usedMs = 0; ///< by the sends that ended
    int64_t m_sendStart = 0;
    bool m_sending = false;
    int64_t m_lastMove = 0;
    int64_t m_total = 0;
    Verdict m_reached = Verdict::Running;
};

} // namespace quendel
