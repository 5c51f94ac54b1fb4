/*
 * Holds the GetReq polling's decisions and timing apart from the widgets. The dialog calls Start,
 * then on each tick Tick (which opens a step through BeginStep), ExchangeStarted and ExchangeEnded
 * around the server call, and Decide to learn whether to keep polling, ask the operator or stop.
 * Cancel clicks pass through CancelClicked, TakeCancelQuestion and CancelAnswered, which use
 * m_exchanging and m_cancelAsked to defer the question while an exchange runs. The last answer,
 * code and error text feed StateText, GetSignedRequest and the progress line, whose countdown runs
 * from the last tick over the period.
 */
#include "plugin/workflow/TPollingSession.h"

#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/common/TextUtils.h"

#include <algorithm>
#include <ctime>

namespace quendel {

namespace {

struct TStateText
{
    const char* state;
    unsigned textId;
};

// StateText compares these states without regard to letter case; StateTexts lists the texts in
// this order.
constexpr TStateText STATE_TEXTS[] = {
    {STATE_WAIT_FOR_PUBLIC_KEY, IDS_STATE_WAIT_FOR_PUBLIC_KEY},
    {STATE_WAIT_FOR_SIGN_REQUEST, IDS_STATE_WAIT_FOR_SIGN_REQUEST},
    {STATE_WAIT_FOR_CA_ID, IDS_STATE_WAIT_FOR_CA_ID},
    {STATE_WAIT_FOR_CERT, IDS_STATE_WAIT_FOR_CERT},
    {STATE_EXCUTED_OK, IDS_STATE_EXECUTED_OK},
};

// Texts of the progress line, ours rather than the catalogue's: Czech, English. "%1" is the
// time of the last answer, "%2" the seconds to the next check.
struct TProgressTexts
{
    const char* nextCheck;
    const char* checking;
    const char* answerAndNextCheck;
    const char* answerAndChecking;
    const char* answer; ///< the polling has ended
};

// Index 0 is Czech, 1 English; ProgressLine takes 1 only when the plug-in language is English.
constexpr TProgressTexts PROGRESS_TEXTS[] = {
    {"Další dotaz na server za %2 s", "Probíhá dotaz na server",
     "Poslední odpověď serveru v %1, další dotaz za %2 s",
     "Poslední odpověď serveru v %1, probíhá dotaz", "Poslední odpověď serveru v %1"},
    {"Next check with the server in %2 s", "Checking with the server",
     "Last answer from the server at %1, next check in %2 s",
     "Last answer from the server at %1, checking now", "Last answer from the server at %1"},
};

bool IsState(const std::string& state, const char* expected)
{
    return CompareNoCase(state, expected) == 0;
}

std::string LocalTimeText(TPollingSession::TTimePoint when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// Only the first occurrence of each mark is replaced, and a missing mark is skipped, so one call
// serves patterns with %1, %2, both or neither.
std::string Fill(const char* pattern, const std::string& time, long long seconds)
{
    std::string text = pattern;
    const auto replace = [&text](const char* mark, const std::string& value) {
        const std::size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, 2, value);
    };
    replace("%1", time);
    replace("%2", std::to_string(seconds));
    return text;
}

} // namespace

TPollingSession::TPollingSession(TClock clock) : m_clock(std::move(clock)) {}

void TPollingSession::SetPeriod(unsigned milliseconds)
{
    // A shorter period is ignored and the previous one stays.
    if (milliseconds >= MIN_PERIOD_MS)
        m_period = milliseconds;
}

void TPollingSession::SetClock(TClock clock)
{
    m_clock = std::move(clock);
}

TPollingSession::TTimePoint TPollingSession::Now() const
{
    // An empty clock falls back to the system clock.
    return m_clock ? m_clock() : std::chrono::system_clock::now();
}

void TPollingSession::Start()
{
    m_polling = true;
    m_lastTick = Now();
}

void TPollingSession::StopPolling()
{
    m_polling = false;
}

bool TPollingSession::Tick()
{
    if (!m_polling)
        return false;
    // The countdown restarts even when BeginStep refuses because a step is already in progress.
    m_lastTick = Now();
    return BeginStep();
}

bool TPollingSession::BeginStep()
{
    if (m_inStep)
        return false;
    m_inStep = true;
    return true;
}

void TPollingSession::ExchangeStarted()
{
    m_exchanging = true;
    m_errorText.clear();
}

void TPollingSession::ExchangeEnded(int code, const TGetReqResult& answer,
                                    const std::string& errorText)
{
    m_exchanging = false;
    m_resultCode = code;
    m_errorText = errorText;
    // A stopped exchange overwrites only the code and error text; the previous answer and answer
    // time stay.
    if (code == RC_CANCELLED)
        return;
    m_answer = answer;
    // A failing code still stores its answer but does not count as answered, so the progress line
    // keeps the time of the last successful answer.
    if (code == RC_OK) {
        m_answered = true;
        m_lastAnswer = Now();
    }
}

TPollingSession::TStep TPollingSession::Decide()
{
    const int code = m_resultCode;
    // A stopped exchange brought nothing to evaluate; the polling goes on unless the operator
    // ends it.
    if (code == RC_CANCELLED)
        return TStep::KeepPolling;
    // Connection failures leave the choice to the operator through ContinueQuestion and
    // ContinueAnswered; any other failure ends the polling without setting an end state.
    if (code != RC_OK) {
        LogText("TDlgProcessing::GetReq(): result %d:%s", code, m_errorText.c_str());
        if (IsConnectionError(code))
            return TStep::AskContinue;
        m_polling = false;
        return TStep::Stop;
    }
    if (IsState(m_answer.State, STATE_WAIT_FOR_CA_ID)) {
        m_endState = EndState::RequestReady;
        m_polling = false;
        return TStep::Stop;
    }
    // Reached only for states other than WAIT_FOR_CA_ID; in reactivation any state that starts
    // with the wait prefix, tested after upper-casing, ends the polling as NotProcessed.
    if (m_reactivation && ToUpper(m_answer.State).rfind(STATE_WAIT_PREFIX, 0) == 0) {
        m_endState = EndState::NotProcessed;
        m_polling = false;
        return TStep::Stop;
    }
    return TStep::KeepPolling;
}

TPollingSession::TStep TPollingSession::ContinueAnswered(bool goOn)
{
    if (goOn)
        return TStep::KeepPolling;
    m_polling = false;
    return TStep::Stop;
}

TPollingSession::TCancelClick TPollingSession::CancelClicked()
{
    // During an exchange the click is remembered and the caller stops the exchange; the question
    // comes later through TakeCancelQuestion. Inside a step without an exchange the click is
    // ignored.
    if (m_exchanging) {
        m_cancelAsked = true;
        return TCancelClick::StopExchange;
    }
    return m_inStep ? TCancelClick::Ignore : TCancelClick::AskNow;
}

bool TPollingSession::TakeCancelQuestion()
{
    // Reading clears the flag, so one remembered click yields at most one question.
    const bool asked = m_cancelAsked;
    m_cancelAsked = false;
    return asked;
}

bool TPollingSession::CancelAnswered(bool yes)
{
    if (!yes)
        return false;
    m_polling = false;
    m_endState = EndState::CancelRequested;
    return true;
}

bool TPollingSession::GetSignedRequest(std::string& request) const
{
    if (!IsState(m_answer.State, STATE_WAIT_FOR_CA_ID))
        return false;
    request = m_answer.Request;
    return true;
}

std::string TPollingSession::StateText() const
{
    const std::string& state = m_answer.State;
    // The error state shows the catalogue text with the answer's code and message; unknown or
    // empty states fall back to the in-progress text.
    if (IsState(state, STATE_EXCUTED_ERROR))
        return LoadPluginString(IDS_STATE_ERROR) + ": " + m_answer.Code + " - " + m_answer.Message;
    for (const TStateText& entry : STATE_TEXTS) {
        if (IsState(state, entry.state))
            return LoadPluginString(entry.textId);
    }
    return LoadPluginString(IDS_STATUS_IN_PROGRESS);
}

std::vector<std::string> TPollingSession::StateTexts()
{
    // In-progress text first, then one per STATE_TEXTS entry: every text StateText can give except
    // the error one.
    std::vector<std::string> texts{LoadPluginString(IDS_STATUS_IN_PROGRESS)};
    for (const TStateText& entry : STATE_TEXTS)
        texts.push_back(LoadPluginString(entry.textId));
    return texts;
}

std::string TPollingSession::ContinueQuestion() const
{
    return ErrorMessageText(RC_MSS_COMMUNICATION, false) + "\n\n" + m_errorText + "\n\n" +
           LoadPluginString(IDS_ASK_CONTINUE_POLLING);
}

long long TPollingSession::MsToNextCheck() const
{
    // Example: period 20000 ms and 7300 ms since the last tick give 12700; once the period has
    // passed the result stays 0.
    const long long elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Now() - m_lastTick).count();
    return std::max<long long>(0, static_cast<long long>(m_period) - elapsedMs);
}

long long TPollingSession::SecondsToNextCheck() const
{
    // Rounds the remaining time up to whole PROGRESS_STEP_MS steps and caps it at the period's
    // whole seconds; with a 1000 ms step, 12700 ms left shows 13 s.
    const long long steps = (MsToNextCheck() + PROGRESS_STEP_MS - 1) / PROGRESS_STEP_MS;
    return std::min<long long>(steps * PROGRESS_STEP_MS / 1000, m_period / 1000);
}

long long TPollingSession::MsUntilProgressChanges() const
{
    // -1 means no countdown to refresh: polling stopped, an exchange running, or the time used up.
    if (!m_polling || m_exchanging)
        return -1;
    const long long leftMs = MsToNextCheck();
    if (leftMs == 0)
        return -1;
    const long long steps = (leftMs + PROGRESS_STEP_MS - 1) / PROGRESS_STEP_MS;
    // Time until the remaining time falls into the next lower step, plus 1 ms to land past the
    // boundary. With a 1000 ms step, 12700 ms left gives 13 steps and 12700 - 12000 + 1 = 701 ms.
    return leftMs - (steps - 1) * PROGRESS_STEP_MS + 1;
}

std::string TPollingSession::ProgressLine() const
{
    const TProgressTexts& texts = PROGRESS_TEXTS[PluginLanguage() == PLUGIN_LANG_ENGLISH ? 1 : 0];
    const std::string answerTime = m_answered ? LocalTimeText(m_lastAnswer) : std::string();
    // While exchanging the patterns have no %2, so the 0 passed never shows; with no successful
    // answer yet, the line has no time.
    if (m_exchanging)
        return m_answered ? Fill(texts.answerAndChecking, answerTime, 0) : texts.checking;
    if (m_polling) {
        const long long seconds = SecondsToNextCheck();
        return Fill(m_answered ? texts.answerAndNextCheck : texts.nextCheck, answerTime, seconds);
    }
    // Once polling has ended, only the time of the last successful answer remains, or an empty
    // line if none came.
    return m_answered ? Fill(texts.answer, answerTime, 0) : std::string();
}

} // namespace quendel
