// TPollingSession: the polling of a submitted request without the window that shows it. It keeps
// the times (the last tick, the last answer), the answers and the decisions: whether a tick sends a
// GetReq, what an answer or a failure means (keep polling, ask the operator, stop), how the
// polling ends, and the texts of the state and progress lines. TDlgProcessing drives it from its
// timers and buttons and shows what it says; tests drive it with a clock of their own.
#pragma once

#include "plugin/protocol/TXmlTivraAnsw.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quendel {

class TPollingSession
{
public:
    using TTimePoint = std::chrono::system_clock::time_point;
    /// The wall clock (the progress line shows the local time of the last answer).
    using TClock = std::function<TTimePoint()>;

    /// How the polling ended, as WaitForRequest reads it.
    enum class EndState
    {
        None = 0,
        CancelRequested = 1, ///< the operator confirmed cancelling the activation
        NotProcessed = 2,    ///< reactivation: the request still waits on the mobile side
        RequestReady = 3     ///< the server holds the signed certificate request
    };

    /// What follows the outcome of a GetReq.
    enum class TStep
    {
        KeepPolling,
        AskContinue, ///< a connection failure: ask ContinueQuestion(), then ContinueAnswered()
        Stop         ///< the polling is over; the dialog ends with OK
    };

    /// What a click on "Cancel application" leads to.
    enum class TCancelClick
    {
        AskNow,       ///< ask the end question now, then CancelAnswered()
        StopExchange, ///< stop the GetReq on its way; the question follows its end
        Ignore        ///< a question is open already
    };

    static constexpr unsigned DEFAULT_PERIOD_MS = 20000;
    static constexpr unsigned MIN_PERIOD_MS = 1000;
    /// The countdown of the progress line moves in steps of this many milliseconds: under X11
    /// each repaint of the line costs the host a few wake-ups.
    static constexpr long long PROGRESS_STEP_MS = 5000;

    /// `clock` null: the system clock.
    explicit TPollingSession(TClock clock = {});

    /// Taken only when at least MIN_PERIOD_MS, else the period stays as it is.
    void SetPeriod(unsigned milliseconds);
    unsigned Period() const { return m_period; }
    void SetReactivation(bool reactivation) { m_reactivation = reactivation; }
    bool IsReactivation() const { return m_reactivation; }
    void SetClock(TClock clock);

    /// The polling begins: the first check is due a period from now.
    void Start();
    /// The polling ends without a decision of its own (the dialog is closing).
    void StopPolling();
    bool IsPolling() const { return m_polling; }

    /// A tick of the polling timer. True when a GetReq is to be sent now: the polling runs and no
    /// step or question is in progress. The next check is due a period after this tick whether
    /// it sends or not. A true answer opens a step, which EndStep() closes.
    bool Tick();
    /// A question outside a step (the end question): true opens a step, false when one is open.
    bool BeginStep();
    void EndStep() { m_inStep = false; }
    bool InStep() const { return m_inStep; }

    /// The GetReq of the open step is on its way.
    void ExchangeStarted();
    bool IsExchanging() const { return m_exchanging; }
    /// The GetReq ended with `code` (0, 102 when stopped, 121, 122, 131..140), its answer and
    /// error text; they are kept (the answer not after a stop) for Decide().
    void ExchangeEnded(int code, const TGetReqResult& answer, const std::string& errorText);
    /// What the last outcome means: the end state and whether the polling goes on. A stopped
    /// exchange (102) keeps the polling; a failure is logged.
    TStep Decide();
    /// The operator's answer to the question after a connection failure.
    TStep ContinueAnswered(bool goOn);

    TCancelClick CancelClicked();
    /// True once after an exchange that CancelClicked() stopped: the end question is due.
    bool TakeCancelQuestion();
    /// The operator's answer to the end question; true stops the polling with CancelRequested.
    bool CancelAnswered(bool yes);

    int ResultCode() const { return m_resultCode; }
    const std::string& ErrorText() const { return m_errorText; }
    EndState GetEndState() const { return m_endState; }
    const TGetReqResult& Answer() const { return m_answer; }
    /// The signed request data: true only when the last answer's state is
    /// STATE_SREQUIREMENT_WAIT_FOR_CA_ID (letter case ignored).
    bool GetSignedRequest(std::string& request) const;

    /// The state line for the last answer's state in the plug-in language.
    std::string StateText() const;
    /// Every text of the state line for a state (the default first), in the plug-in language.
    static std::vector<std::string> StateTexts();
    /// The question after a connection failure: the text for code 120, the error text and 33027.
    std::string ContinueQuestion() const;
    /// The progress line: the local time of the last answer and the seconds to the next check,
    /// or that a check is running, in the plug-in language.
    std::string ProgressLine() const;
    /// The seconds until the next check is due, rounded up to a whole step of the countdown,
    /// between 0 and the period.
    long long SecondsToNextCheck() const;
    /// Milliseconds until the countdown's text changes; -1 while it does not count down.
    long long MsUntilProgressChanges() const;

private:
    TTimePoint Now() const;
    /// Milliseconds until the next check is due, at least 0.
    long long MsToNextCheck() const;

    TClock m_clock;
    unsigned m_period = DEFAULT_PERIOD_MS;
    bool m_reactivation = false;
    bool m_polling = false;
    bool m_inStep = false;
    bool m_exchanging = false;
    bool m_cancelAsked = false;
    bool m_answered = false; ///< an answer came at m_lastAnswer
    TTimePoint m_lastTick{};
    TTimePoint m_lastAnswer{};

    TGetReqResult m_answer;
    int m_resultCode = 0;
    std::string m_errorText;
    EndState m_endState = EndState::None;
};

} // namespace quendel
