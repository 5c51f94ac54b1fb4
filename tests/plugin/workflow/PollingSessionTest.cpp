// The polling session without a window: which ticks send a GetReq, what each outcome decides,
// the cancel click in each situation, and the countdown (in steps of 5 s) and progress line on a
// clock the test moves by hand.
#include "plugin/workflow/TPollingSession.h"

#include "plugin/common/Catalogue.h"
#include "plugin/common/ResultCodes.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

using namespace quendel;
using TStep = TPollingSession::TStep;
using TEnd = TPollingSession::EndState;

namespace {

/// A wall clock the test sets; starts at 10:00:00 local time.
struct TFakeClock
{
    // Sets 10:00:00 as local time through std::mktime, so the clock times the progress line
    // prints, such as 10:00:22, come out the same in any time zone; tm_isdst = -1 lets mktime
    // decide on daylight saving itself instead of shifting the hour by one.
    TFakeClock()
    {
        std::tm local{};
        local.tm_year = 2024 - 1900;
        local.tm_mon = 2;
        local.tm_mday = 5;
        local.tm_hour = 10;
        local.tm_isdst = -1;
        now = std::chrono::system_clock::from_time_t(std::mktime(&local));
    }
    // The returned function reads now through this, so the TFakeClock must outlive every session
    // built with it, and each AdvanceMs shows on the session's next reading.
    TPollingSession::TClock Clock()
    {
        return [this] { return now; };
    }
    // A negative count moves the clock back, which the progress test uses to set it back by a
    // minute.
    void AdvanceMs(long long ms) { now += std::chrono::milliseconds(ms); }
    TPollingSession::TTimePoint now;
};

// The answer carries a request text, so GetSignedRequest has something to return whenever the
// state ends the polling with RequestReady.
TGetReqResult State(const std::string& state)
{
    TGetReqResult answer;
    answer.State = state;
    answer.Request = "PKCS10";
    return answer;
}

class PollingSessionTest : public ::testing::Test
{
protected:
    // The plug-in language is global state; the progress test switches it, so each test ends back
    // on Czech for the tests after it.
    void TearDown() override { SetPluginLanguage(PLUGIN_LANG_CZECH); }

    /// A started session with one step open, as after a tick.
    TPollingSession& Ticked()
    {
        // The step opened by Tick stays open until EndStep, so callers of Ticked can go straight
        // to ExchangeEnded and Decide.
        session.Start();
        EXPECT_TRUE(session.Tick());
        session.ExchangeStarted();
        return session;
    }

    TFakeClock clock;
    // Built in the member initialiser from clock.Clock(); this works because clock is declared
    // first and members are constructed in declaration order.
    TPollingSession session{clock.Clock()};
};

TEST_F(PollingSessionTest, OnlyATickWhilePollingAndNoStepIsOpenSends)
{
    EXPECT_FALSE(session.Tick()) << "before the start";
    session.Start();
    EXPECT_TRUE(session.Tick());
    EXPECT_FALSE(session.Tick()) << "a step is open (a question, an exchange)";
    // BeginStep is refused for the same reason: one step at a time, whether a question or an
    // exchange.
    EXPECT_FALSE(session.BeginStep());
    session.EndStep();
    // Only EndStep lets a tick through again; the second EndStep closes the step that this tick
    // opened before polling is stopped.
    EXPECT_TRUE(session.Tick());
    session.EndStep();
    session.StopPolling();
    EXPECT_FALSE(session.Tick()) << "after the stop";
}

// One row: activation or reactivation, the code and state handed to ExchangeEnded, and what Decide
// must return and leave as end state.
struct TOutcome
{
    const char* name;
    bool reactivation;
    int code;
    const char* state;
    TStep step;
    TEnd end;
};

TEST_F(PollingSessionTest, EachOutcomeDecidesTheNextStep)
{
    // The rows show that states match regardless of case, that an activation stops only at the CA
    // ID state, that a reactivation also stops at the certificate state with NotProcessed, and
    // that with RC_CANCELLED the CA ID state in the answer is not acted on. The two connection
    // codes lead to a question; the other failure codes shown stop without an end state.
    const TOutcome rows[] = {
        {"activation, CA ID in mixed case", false, 0, "State_SRequirement_Wait_For_Ca_Id",
         TStep::Stop, TEnd::RequestReady},
        {"activation, sign request", false, 0, "STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST",
         TStep::KeepPolling, TEnd::None},
        {"activation, executed error", false, 0, "STATE_SREQUIREMENT_EXCUTED_ERROR",
         TStep::KeepPolling, TEnd::None},
        {"reactivation, CA ID", true, 0, "STATE_SREQUIREMENT_WAIT_FOR_CA_ID", TStep::Stop,
         TEnd::RequestReady},
        {"reactivation, cert in lower case", true, 0, "state_srequirement_wait_for_cert",
         TStep::Stop, TEnd::NotProcessed},
        {"reactivation, executed ok", true, 0, "STATE_SREQUIREMENT_EXCUTED_OK", TStep::KeepPolling,
         TEnd::None},
        {"first connection code", false, RC_CONNECTION_FIRST, "", TStep::AskContinue, TEnd::None},
        {"last connection code", true, RC_CONNECTION_LAST, "", TStep::AskContinue, TEnd::None},
        {"server refused", false, RC_SERVER_REFUSED, "", TStep::Stop, TEnd::None},
        {"answer unreadable", false, RC_ANSWER_FAILED, "", TStep::Stop, TEnd::None},
        {"stopped by the operator", false, RC_CANCELLED, "STATE_SREQUIREMENT_WAIT_FOR_CA_ID",
         TStep::KeepPolling, TEnd::None},
    };
    for (const TOutcome& row : rows) {
        SCOPED_TRACE(row.name);
        // A new session per row, so no decision carries over into the next; all share the
        // fixture's clock.
        TPollingSession s(clock.Clock());
        s.SetReactivation(row.reactivation);
        s.Start();
        ASSERT_TRUE(s.Tick());
        s.ExchangeStarted();
        s.ExchangeEnded(row.code, State(row.state), "error text");
        // Nothing is decided yet: an answer that comes while the dialog closes ends nothing.
        EXPECT_EQ(s.GetEndState(), TEnd::None);
        EXPECT_TRUE(s.IsPolling());
        // The recorded outcome is acted on here: the end state and the polling flag change only
        // now.
        EXPECT_EQ(s.Decide(), row.step);
        EXPECT_EQ(s.GetEndState(), row.end);
        EXPECT_EQ(s.IsPolling(), row.step != TStep::Stop);
        EXPECT_FALSE(s.IsExchanging());
        // The code given to ExchangeEnded stays readable after the decision, whatever the step.
        EXPECT_EQ(s.ResultCode(), row.code);
        std::string request;
        // GetSignedRequest succeeds only in the rows that end with RequestReady, each carrying the
        // "PKCS10" request set by State.
        EXPECT_EQ(s.GetSignedRequest(request), row.end == TEnd::RequestReady);
    }
}

TEST_F(PollingSessionTest, TheAnswerToTheContinueQuestionDecides)
{
    for (const bool goOn : {true, false}) {
        TPollingSession s(clock.Clock());
        s.Start();
        ASSERT_TRUE(s.Tick());
        // Code 133 with an empty answer leads to the continue question.
        s.ExchangeEnded(133, {}, "Connection to server 'h:1' failed.");
        ASSERT_EQ(s.Decide(), TStep::AskContinue);
        // The question joins a fixed heading, the error text and the catalogue text, separated by
        // blank lines; the expected heading is the Czech one.
        EXPECT_EQ(s.ContinueQuestion(), "Chyba komunikace se serverem MSS\n\n"
                                        "Connection to server 'h:1' failed.\n\n" +
                                            LoadPluginString(IDS_ASK_CONTINUE_POLLING));
        // Yes keeps polling and No stops it; neither sets an end state, and ResultCode still
        // returns 133.
        EXPECT_EQ(s.ContinueAnswered(goOn), goOn ? TStep::KeepPolling : TStep::Stop);
        EXPECT_EQ(s.IsPolling(), goOn);
        EXPECT_EQ(s.GetEndState(), TEnd::None);
        EXPECT_EQ(s.ResultCode(), 133);
    }
}

// The click's effect depends on the situation: with no step open it is asked at once and nothing
// is left for later; during an exchange it stops the exchange and the question waits until
// ExchangeEnded; while that question is open another click is ignored.
TEST_F(PollingSessionTest, CancelClickAsksNowOrAfterTheExchangeOrNotAtAll)
{
    session.Start();
    EXPECT_EQ(session.CancelClicked(), TPollingSession::TCancelClick::AskNow);
    EXPECT_FALSE(session.TakeCancelQuestion());

    ASSERT_TRUE(session.Tick());
    session.ExchangeStarted();
    EXPECT_EQ(session.CancelClicked(), TPollingSession::TCancelClick::StopExchange);
    session.ExchangeEnded(RC_CANCELLED, {}, {});
    // TakeCancelQuestion hands out the waiting question once and clears it.
    EXPECT_TRUE(session.TakeCancelQuestion());
    EXPECT_FALSE(session.TakeCancelQuestion()) << "asked once";
    EXPECT_EQ(session.CancelClicked(), TPollingSession::TCancelClick::Ignore)
        << "the step's question is open";

    // CancelAnswered returns whether polling ends: No keeps it, Yes ends it with CancelRequested.
    EXPECT_FALSE(session.CancelAnswered(false));
    EXPECT_TRUE(session.IsPolling());
    EXPECT_TRUE(session.CancelAnswered(true));
    EXPECT_FALSE(session.IsPolling());
    EXPECT_EQ(session.GetEndState(), TEnd::CancelRequested);
}

// Each shown value rounds the time left up to a multiple of 5 s, and MsUntilProgressChanges points
// one millisecond past the moment it changes: 20000 ms left shows 20 s and gives 5000 + 1 = 5001,
// 12999 ms left shows 15 s and gives 2999 + 1 = 3000. The tick at 10:00:20 restarts the 20 s
// period, so at 10:00:39.5 0.5 s are left, shown as 5 s.
TEST_F(PollingSessionTest, ProgressLineFollowsTheClock)
{
    for (const int language : {PLUGIN_LANG_CZECH, PLUGIN_LANG_ENGLISH}) {
        SetPluginLanguage(language);
        TFakeClock c;
        TPollingSession s(c.Clock());
        std::vector<std::string> seen;
        EXPECT_EQ(s.ProgressLine(), "") << "nothing before the start";
        s.Start();
        seen.push_back(s.ProgressLine());
        EXPECT_EQ(s.MsUntilProgressChanges(), 5001); // 20 s shown until 15 s are left
        c.AdvanceMs(7001); // 12.999 s left, shown as the next whole step
        seen.push_back(s.ProgressLine());
        EXPECT_EQ(s.MsUntilProgressChanges(), 3000);
        c.AdvanceMs(12999);
        ASSERT_TRUE(s.Tick()); // 10:00:20
        s.ExchangeStarted();
        seen.push_back(s.ProgressLine());
        EXPECT_EQ(s.MsUntilProgressChanges(), -1) << "no countdown while checking";
        c.AdvanceMs(2000);
        s.ExchangeEnded(0, State("STATE_SREQUIREMENT_WAIT_FOR_CERT"), {}); // 10:00:22
        s.Decide();
        s.EndStep();
        seen.push_back(s.ProgressLine());
        c.AdvanceMs(17500);
        seen.push_back(s.ProgressLine());
        c.AdvanceMs(5000); // the tick is late: never below 0
        seen.push_back(s.ProgressLine());
        EXPECT_EQ(s.MsUntilProgressChanges(), -1) << "nothing left to count down";
        ASSERT_TRUE(s.Tick()); // 10:00:44.5
        s.ExchangeStarted();
        seen.push_back(s.ProgressLine());
        // From the tick at 10:00:44.5 the clock now reads 09:59:44.5, which would put the next
        // check 80 s away; the value is held at the 20 s period.
        c.AdvanceMs(-60000); // the clock was set back: never above the period
        EXPECT_EQ(s.SecondsToNextCheck(), 20);
        c.AdvanceMs(60500);
        s.ExchangeEnded(0, State("STATE_SREQUIREMENT_WAIT_FOR_CA_ID"), {}); // 10:00:45
        EXPECT_EQ(s.Decide(), TStep::Stop);
        // After the CA ID answer polling has stopped, so the line shows only the time of the last
        // answer, with no countdown.
        seen.push_back(s.ProgressLine());

        const std::vector<std::string> cs = {
            "Další dotaz na server za 20 s",
            "Další dotaz na server za 15 s",
            "Probíhá dotaz na server",
            "Poslední odpověď serveru v 10:00:22, další dotaz za 20 s",
            "Poslední odpověď serveru v 10:00:22, další dotaz za 5 s",
            "Poslední odpověď serveru v 10:00:22, další dotaz za 0 s",
            "Poslední odpověď serveru v 10:00:22, probíhá dotaz",
            "Poslední odpověď serveru v 10:00:45"};
        const std::vector<std::string> en = {
            "Next check with the server in 20 s",
            "Next check with the server in 15 s",
            "Checking with the server",
            "Last answer from the server at 10:00:22, next check in 20 s",
            "Last answer from the server at 10:00:22, next check in 5 s",
            "Last answer from the server at 10:00:22, next check in 0 s",
            "Last answer from the server at 10:00:22, checking now",
            "Last answer from the server at 10:00:45"};
        // Both languages follow the same clock; only the wording differs.
        EXPECT_EQ(seen, language == PLUGIN_LANG_CZECH ? cs : en);
    }
}

// The tick at 10:00:00 opens a step and the question keeps it open, so the tick at 10:00:20 sends
// nothing, yet the countdown restarts from it: at 10:00:24 16 s are left (shown 20), at 10:00:26
// 14 s (shown 15).
TEST_F(PollingSessionTest, ATickSkippedDuringAQuestionStillRestartsTheCountdown)
{
    TPollingSession& s = Ticked();
    s.ExchangeEnded(131, {}, "no network");
    ASSERT_EQ(s.Decide(), TStep::AskContinue); // the question is open, the step too
    clock.AdvanceMs(20000);
    EXPECT_FALSE(s.Tick());
    clock.AdvanceMs(4000);
    EXPECT_EQ(s.SecondsToNextCheck(), 20) << "16 s left, shown as a whole step";
    clock.AdvanceMs(2000);
    EXPECT_EQ(s.SecondsToNextCheck(), 15);
}

} // namespace
