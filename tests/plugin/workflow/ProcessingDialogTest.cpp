// The processing dialog on its own: the controls of template 3002 in both modes, the state line,
// the end states, the questions after a failed GetReq, the cancel question, the lock that keeps a
// tick from sending a second GetReq while a question is open, what Esc, closing and Cancel
// activation do while a GetReq is on its way, the busy indicator and the progress line (on a fake
// clock), what assistive technology finds in the dialog, and the period rules. The server is a scripted stand-in; the timer is driven by calling
// the tick directly, except in the one test that lets the real timer fire once.
#include "ScriptedBoxes.h"
#include "tests/support/AccessibleTree.h"
#include "plugin/workflow/TDlgProcessing.h"

#include "plugin/common/Catalogue.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/common/Log.h"
#include "plugin/workflow/WaitForRequest.h"
#include "quendel/ra_plugin.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <deque>
#include <functional>

using namespace quendel;

namespace {

// One scripted GetReq answer.
struct TReply
{
    // Zero for an answer that arrived; any other value is what the GetReq call returns as its
    // result code.
    int code = 0;
    TGetReqResult answer;
    std::string errorText;
};

// A reply with code 0 and the given state; request is the text GetSignedRequest hands back when
// the state ends the polling with RequestReady.
TReply State(const std::string& state, const std::string& request = {})
{
    TReply reply;
    reply.answer.State = state;
    reply.answer.Request = request;
    return reply;
}

// A failed reply: the answer stays empty and only the code and the error text reach the dialog.
TReply Failure(int code, const std::string& errorText)
{
    TReply reply;
    reply.code = code;
    reply.errorText = errorText;
    return reply;
}

// Answers GetReq from a list; the last reply repeats.
class TFakeServer
{
public:
    // The list must hold at least one reply, since each call reads its front.
    explicit TFakeServer(std::deque<TReply> replies) : m_replies(std::move(replies)) {}

    // The returned function captures this, so the server must outlive the dialog's use of it; each
    // test declares the server before the dialog, which is therefore destroyed first.
    TDlgProcessing::TGetReqCall Call()
    {
        return [this](const std::string& requestNumber, TGetReqResult& answer,
                      std::string& errorText) {
            ++calls;
            lastRequestNumber = requestNumber;
            // Runs before the reply is taken, while the dialog is inside its GetReq call; tests
            // use it to press keys, click, close the dialog, move the clock or read controls
            // mid-exchange.
            if (during)
                during();
            // The front is copied before it may be popped, and the last reply is never removed:
            // with {Failure(135, ...), State(CA ID)} the first call returns 135 and every later
            // one the CA ID answer.
            const TReply reply = m_replies.front();
            if (m_replies.size() > 1)
                m_replies.pop_front();
            answer = reply.answer;
            errorText = reply.errorText;
            return reply.code;
        };
    }

    // Lets a test tell a tick that sent a GetReq from one that sent nothing.
    int calls = 0;
    std::string lastRequestNumber;
    /// Runs inside each call, as if while the request were on its way.
    std::function<void()> during;

private:
    std::deque<TReply> m_replies;
};

/// A clock the test sets.
struct TFakeClock
{
    // Built from a date and time without a zone, so it is local time, matching the local times the
    // progress line shows; 10:00:00 is where every progress trace starts.
    QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0));
    TDlgProcessing::TClock Clock()
    {
        return [this] { return now; };
    }
    // Callers of Clock see the change at once, since they read now through this.
    void Advance(int seconds) { now = now.addSecs(seconds); }
};

/// Records the accessibility events that a screen reader's bridge would be sent (in its place).
class TAccessibleEvents
{
public:
    // installUpdateHandler takes a plain function, so Record reaches this object through the
    // static s_current; only one TAccessibleEvents may exist at a time, and the handler installed
    // before is kept to be put back.
    TAccessibleEvents()
    {
        s_current = this;
        m_previous = QAccessible::installUpdateHandler(&Record);
    }
    ~TAccessibleEvents()
    {
        // The previous handler is restored first, so no event reaches Record while s_current is
        // being cleared.
        QAccessible::installUpdateHandler(m_previous);
        s_current = nullptr;
    }
    /// The events about `object`, by type.
    QList<QAccessible::Event> About(const QObject* object) const
    {
        QList<QAccessible::Event> types;
        // Keeps order and repeats, so a test can count how often each event type was sent for one
        // control.
        for (const auto& [type, target] : m_events) {
            if (target == object)
                types << type;
        }
        return types;
    }
    void Clear() { m_events.clear(); }

private:
    static void Record(QAccessibleEvent* event)
    {
        // Events arriving while no recorder exists are dropped, and none is passed on to the
        // previous handler.
        if (s_current)
            s_current->m_events.append({event->type(), event->object()});
    }

    static inline TAccessibleEvents* s_current = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
    QList<QPair<QAccessible::Event, QObject*>> m_events;
};

/// Records the texts a label paints.
class TPaintRecorder : public QObject
{
public:
    // Records the label's text at each Paint event it receives, so a test can see what reached the
    // screen, not just what text the label held.
    explicit TPaintRecorder(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    QStringList painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint)
            painted << m_label->text();
        // Returning false lets the label paint as usual.
        return false;
    }

private:
    QLabel* m_label;
};

/// Keeps the log lines the plug-in writes.
class TLogLines : public IHostWindow
{
public:
    // Routes the plug-in's log to this object as WM_HOST_LOG messages; the destructor deletes the
    // log so no later write goes to a destroyed object.
    TLogLines() { TheLog().Configure(this, WM_HOST_LOG, 1, 0); }
    ~TLogLines() override { DeleteLog(); }
    std::intptr_t SendMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override
    {
        // lParam carries the line as a C string and is copied at once; messages without one are
        // ignored.
        if (message == WM_HOST_LOG && lParam != 0)
            lines.emplace_back(reinterpret_cast<const char*>(lParam));
        return 0;
    }
    std::vector<std::string> lines;
};

// Controls are found by object name, which holds the template's control id; a label, line edit,
// push button and group box are tried in that order, and a missing control yields a text naming
// the id, so a QCOMPARE fails with a readable message.
QString ControlText(const QWidget& dialog, const char* id)
{
    if (auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(id)))
        return label->text();
    if (auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(id)))
        return edit->text();
    if (auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(id)))
        return button->text();
    if (auto* group = dialog.findChild<QGroupBox*>(QString::fromLatin1(id)))
        return group->title();
    return QStringLiteral("<no control %1>").arg(QString::fromLatin1(id));
}

// Returns null when no widget has that name.
QWidget* Control(const QWidget& dialog, const char* id)
{
    return dialog.findChild<QWidget*>(QString::fromLatin1(id));
}

// The request number is the first argument, as stateLine checks; the call is set before show
// because showing the dialog starts the polling timer.
void StartActivation(TDlgProcessing& dialog, TFakeServer& server)
{
    dialog.SetActivationCodes("100042", "U-7781", "otp-5521");
    dialog.SetGetReqCall(server.Call());
    dialog.show();
}

// Reactivation takes only a request number; no activation codes are set.
void StartReactivation(TDlgProcessing& dialog, TFakeServer& server)
{
    dialog.SetReactivation("900001");
    dialog.SetGetReqCall(server.Call());
    dialog.show();
}

} // namespace

class ProcessingDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // Several slots switch to English and the language is global, so each slot ends back on Czech,
    // which the texts in the other slots expect.
    void cleanup() { SetPluginLanguage(PLUGIN_LANG_CZECH); }

    void activationLayout()
    {
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);

        // Texts come from the Czech catalogue, and controls are looked up by their template ids.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Zpracování požadavku"));
        QCOMPARE(ControlText(dialog, "3009"), QStringLiteral("Aktivační údaje"));
        QCOMPARE(ControlText(dialog, "3010"), QStringLiteral("ID uživatele"));
        QCOMPARE(ControlText(dialog, "3011"), QStringLiteral("Jednorázové heslo"));
        QCOMPARE(ControlText(dialog, "3012"), QStringLiteral("U-7781"));
        QCOMPARE(ControlText(dialog, "3013"), QStringLiteral("otp-5521"));
        QCOMPARE(ControlText(dialog, "3020"), QStringLiteral("100042"));
        QCOMPARE(
            ControlText(dialog, "3021"),
            QStringLiteral("Výše zobrazené aktivační údaje zadejte v mobilním zařízení žadatele."));
        QCOMPARE(ControlText(dialog, "3015"), QStringLiteral("probíhá zpracování žádosti ..."));
        QCOMPARE(ControlText(dialog, "3016"), QStringLiteral("Stornovat aktivaci Kavisto"));
        QCOMPARE(ControlText(dialog, "2"), QStringLiteral("&Storno"));
        QCOMPARE(ControlText(dialog, "-1"), QStringLiteral("MSS ID:"));

        // Activation: Cancel hidden, the cancel-activation button shown; no close box.
        QVERIFY(!Control(dialog, "2")->isVisible());
        QVERIFY(Control(dialog, "3016")->isVisible());
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));

        // The activation codes: larger, bold, green, named for accessibility.
        auto* reference = dialog.findChild<QLineEdit*>(QStringLiteral("3020"));
        for (const char* id : {"3012", "3013"}) {
            auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(id));
            QVERIFY(edit->isReadOnly());
            QCOMPARE(edit->font().weight(), QFont::Bold);
            QCOMPARE(QFontInfo(edit->font()).pixelSize(),
                     static_cast<int>(QFontInfo(reference->font()).pixelSize() * 1.3));
            QCOMPARE(edit->palette().color(QPalette::Text), QColor(0, 128, 0));
        }
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("3012"))->accessibleName(),
                 QStringLiteral("ID uživatele"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("3013"))->accessibleName(),
                 QStringLiteral("Jednorázové heslo"));
        // The request number is named by its label's text, colon included.
        QCOMPARE(reference->accessibleName(), QStringLiteral("MSS ID:"));
        QVERIFY(dialog.IsPolling());
    }

    void reactivationLayout()
    {
        SetPluginLanguage(PLUGIN_LANG_ENGLISH);
        TFakeServer server({State("STATE_SREQUIREMENT_EXCUTED_OK")});
        // An activation dialog built only to measure where its controls sit; it gets no GetReq
        // call, since only its layout is read.
        TDlgProcessing activation;
        activation.SetActivationCodes("1", "u", "p");
        activation.show();
        TDlgProcessing dialog;
        StartReactivation(dialog, server);

        // Reactivation hides the activation codes, their labels, the group, the hint and the
        // cancel-activation button, and shows Cancel in their place.
        for (const char* id : {"3009", "3021", "3011", "3013", "3010", "3012", "3016"})
            QVERIFY2(!Control(dialog, id)->isVisible(), id);
        for (const char* id : {"3015", "-1", "3020", "2"})
            QVERIFY2(Control(dialog, id)->isVisible(), id);
        QCOMPARE(ControlText(dialog, "3020"), QStringLiteral("900001"));
        QCOMPARE(ControlText(dialog, "2"), QStringLiteral("&Cancel"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Processing"));

        // Everything below the codes moved up by the distance between the state line and the
        // user ID, and the dialog lost that height.
        const int d = Control(activation, "3015")->y() - Control(activation, "3012")->y();
        QVERIFY(d > 0);
        for (const char* id : {"3015", "-1", "3020", "3016", "2"})
            QCOMPARE(Control(dialog, id)->y(), Control(activation, id)->y() - d);
        QCOMPARE(dialog.height(), activation.height() - d);
        QVERIFY(dialog.IsReactivation());
    }

    // The rows show that states match regardless of case, that an unknown or empty state shows the
    // general processing text, and that the error state is built from the answer's Code and
    // Message, which stateLine sets to 77 and "Key generation failed".
    void stateLine_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        const int cs = PLUGIN_LANG_CZECH;
        const int en = PLUGIN_LANG_ENGLISH;
        QTest::newRow("cs public key")
            << cs << "STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY"
            << "čeká se na vygenerování klíčů a zaslání veřejného klíče ...";
        QTest::newRow("cs sign request") << cs << "STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST"
                                         << "čeká se na podpis žádosti o certifikát ...";
        QTest::newRow("cs cert lower case")
            << cs << "state_srequirement_wait_for_cert"
            << "žádost je již odslána na CA a čeká na dohrání certifikátu na MSS ...";
        QTest::newRow("cs executed ok") << cs << "STATE_SREQUIREMENT_EXCUTED_OK"
                                        << "certifikát je vložen na MSS a připraven k použití";
        QTest::newRow("cs executed error") << cs << "STATE_SREQUIREMENT_EXCUTED_ERROR"
                                           << "Chyba: 77 - Key generation failed";
        QTest::newRow("cs unknown") << cs << "STATE_SOMETHING_NEW"
                                    << "probíhá zpracování žádosti ...";
        QTest::newRow("cs empty") << cs << ""
                                  << "probíhá zpracování žádosti ...";
        QTest::newRow("en public key") << en << "STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY"
                                       << "waiting for the keys to be generated and the public "
                                          "key to be sent ...";
        QTest::newRow("en sign request") << en << "STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST"
                                         << "waiting for the certificate request to be signed ...";
        QTest::newRow("en cert") << en << "STATE_SREQUIREMENT_WAIT_FOR_CERT"
                                 << "the request has been sent to the CA; waiting for the "
                                    "certificate to be loaded on the MSS ...";
        QTest::newRow("en executed ok") << en << "STATE_SREQUIREMENT_EXCUTED_OK"
                                        << "the certificate is on the MSS and ready for use";
        QTest::newRow("en executed error") << en << "STATE_SREQUIREMENT_EXCUTED_ERROR"
                                           << "Error: 77 - Key generation failed";
        QTest::newRow("en unknown") << en << "x"
                                    << "Request in progress ...";
    }

    void stateLine()
    {
        QFETCH(int, language);
        QFETCH(QString, state);
        QFETCH(QString, text);
        SetPluginLanguage(language);
        // Every row's answer carries Code and Message, even where the state does not use them.
        TReply reply = State(state.toStdString());
        reply.answer.Code = "77";
        reply.answer.Message = "Key generation failed";
        TFakeServer server({reply});
        TDlgProcessing dialog;
        StartActivation(dialog, server);

        // GetReq is called directly, as a timer tick would; the dialog was shown, so polling had
        // started.
        dialog.GetReq();
        QCOMPARE(server.calls, 1);
        QCOMPARE(server.lastRequestNumber, std::string("100042"));
        QCOMPARE(ControlText(dialog, "3015"), text);
        QVERIFY(dialog.isVisible()); // none of these states ends an activation
        QVERIFY(dialog.IsPolling());
    }

    // The rows show that an activation ends only at the CA ID state, while a reactivation also
    // ends at the public key, sign request and certificate states with NotProcessed; the other
    // states keep polling.
    void endStates_data()
    {
        QTest::addColumn<bool>("reactivation");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("endState");
        using E = TDlgProcessing::EndState;
        const int none = int(E::None);
        QTest::newRow("activation: CA ID")
            << false << "STATE_SREQUIREMENT_WAIT_FOR_CA_ID" << int(E::RequestReady);
        QTest::newRow("activation: CA ID, mixed case")
            << false << "State_SRequirement_Wait_For_Ca_Id" << int(E::RequestReady);
        QTest::newRow("activation: sign request")
            << false << "STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST" << none;
        QTest::newRow("activation: cert") << false << "STATE_SREQUIREMENT_WAIT_FOR_CERT" << none;
        QTest::newRow("activation: executed error")
            << false << "STATE_SREQUIREMENT_EXCUTED_ERROR" << none;
        QTest::newRow("reactivation: CA ID")
            << true << "STATE_SREQUIREMENT_WAIT_FOR_CA_ID" << int(E::RequestReady);
        QTest::newRow("reactivation: sign request")
            << true << "STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST" << int(E::NotProcessed);
        QTest::newRow("reactivation: public key")
            << true << "STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY" << int(E::NotProcessed);
        QTest::newRow("reactivation: cert, lower case")
            << true << "state_srequirement_wait_for_cert" << int(E::NotProcessed);
        QTest::newRow("reactivation: executed ok")
            << true << "STATE_SREQUIREMENT_EXCUTED_OK" << none;
        QTest::newRow("reactivation: unknown") << true << "STATE_OTHER" << none;
    }

    void endStates()
    {
        QFETCH(bool, reactivation);
        QFETCH(QString, state);
        QFETCH(int, endState);
        // Every row's answer carries the same request text, but only RequestReady hands it out.
        TFakeServer server({State(state.toStdString(), "-----BEGIN CERTIFICATE REQUEST-----")});
        TDlgProcessing dialog;
        if (reactivation)
            StartReactivation(dialog, server);
        else
            StartActivation(dialog, server);

        dialog.GetReq();
        const bool ended = endState != int(TDlgProcessing::EndState::None);
        QCOMPARE(int(dialog.GetEndState()), endState);
        // An ended dialog hides itself and accepts whatever the end state, and ResultCode stays 0
        // because the answer arrived.
        QCOMPARE(dialog.isVisible(), !ended);
        QCOMPARE(dialog.IsPolling(), !ended);
        if (ended)
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.ResultCode(), 0);

        std::string request;
        const bool ready = endState == int(TDlgProcessing::EndState::RequestReady);
        QCOMPARE(dialog.GetSignedRequest(request), ready);
        if (ready)
            QCOMPARE(request, std::string("-----BEGIN CERTIFICATE REQUEST-----"));

        // A stopped dialog sends nothing more.
        dialog.GetReq();
        QCOMPARE(server.calls, ended ? 1 : 2);
    }

    // Per the rows, codes 133, 131 and 140 ask whether to keep polling and only Yes keeps it,
    // while 121 and 122 stop without asking; answer is unused where nothing is asked.
    void failedGetReq_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("keepsPolling");
        QTest::newRow("133, No") << 133 << IDNO << true << false;
        QTest::newRow("131, Cancel") << 131 << IDCANCEL << true << false;
        QTest::newRow("140, Yes") << 140 << IDYES << true << true;
        QTest::newRow("121, no question") << 121 << 0 << false << false;
        QTest::newRow("122, no question") << 122 << 0 << false << false;
    }

    void failedGetReq()
    {
        QFETCH(int, code);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, keepsPolling);
        TScriptedBoxes boxes;
        if (asked)
            boxes.Answer({answer});
        TFakeServer server({Failure(code, "Connection to server '127.0.0.1:1' failed.")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);

        dialog.GetReq();
        // The failure's code and text are kept, and the state line shows the error text itself.
        QCOMPARE(dialog.ResultCode(), code);
        QCOMPARE(dialog.ErrorText(), std::string("Connection to server '127.0.0.1:1' failed."));
        QCOMPARE(ControlText(dialog, "3015"),
                 QStringLiteral("Connection to server '127.0.0.1:1' failed."));
        QCOMPARE(boxes.Questions().size(), std::size_t(asked ? 1 : 0));
        if (asked)
            QCOMPARE(boxes.Questions()[0].text,
                     std::string("Chyba komunikace se serverem MSS\n\n"
                                 "Connection to server '127.0.0.1:1' failed.\n\n") +
                         LoadPluginString(IDS_ASK_CONTINUE_POLLING));
        // When polling stops after a failure the dialog still closes as accepted with no end
        // state; the failure shows in ResultCode and ErrorText, not in the end state.
        QCOMPARE(dialog.isVisible(), keepsPolling);
        QCOMPARE(dialog.IsPolling(), keepsPolling);
        QCOMPARE(int(dialog.GetEndState()), int(TDlgProcessing::EndState::None));
        if (!keepsPolling)
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The failure with code 135 comes first, then the CA ID answer; after Yes the second tick gets
    // that answer, and the success clears the earlier code and error text.
    void pollingGoesOnAfterConnectionFailureAnsweredYes()
    {
        TScriptedBoxes boxes;
        boxes.Answer({IDYES});
        TFakeServer server(
            {Failure(135, "upload failed"), State("STATE_SREQUIREMENT_WAIT_FOR_CA_ID", "PKCS10")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);

        dialog.GetReq();
        QVERIFY(dialog.IsPolling());
        dialog.GetReq();
        QCOMPARE(server.calls, 2);
        QCOMPARE(dialog.ResultCode(), 0);
        QVERIFY(dialog.ErrorText().empty());
        QCOMPARE(int(dialog.GetEndState()), int(TDlgProcessing::EndState::RequestReady));
    }

    // onShow runs while the question box is up, inside the first GetReq; the two ticks and the
    // click made there must do nothing, so the server sees one call and only one box is shown.
    void ticksDuringAQuestionSendNothing()
    {
        TScriptedBoxes boxes;
        boxes.Answer({IDYES});
        TFakeServer server({Failure(132, "no network"), State("STATE_SREQUIREMENT_WAIT_FOR_CERT")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);
        int ticksWhileOpen = 0;
        boxes.onShow = [&](const TShownBox&) {
            // Timer ticks and a click on the cancel button while the question is open.
            dialog.GetReq();
            dialog.GetReq();
            dialog.OnCancelActivation();
            ++ticksWhileOpen;
        };

        dialog.GetReq();
        QCOMPARE(ticksWhileOpen, 1);
        QCOMPARE(server.calls, 1);
        QCOMPARE(boxes.Boxes().size(), std::size_t(1));
        // Cleared before the next tick so no later box runs nested calls; after Yes that tick
        // sends the second GetReq.
        boxes.onShow = nullptr;
        dialog.GetReq();
        QCOMPARE(server.calls, 2);
        QVERIFY(dialog.IsPolling());
    }

    // The cancel question is opened before any tick; a tick fired while it is up sends nothing,
    // and No then leaves polling on.
    void ticksDuringTheCancelQuestionSendNothing()
    {
        TScriptedBoxes boxes;
        boxes.Answer({IDNO});
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);
        boxes.onShow = [&](const TShownBox&) { dialog.GetReq(); };

        dialog.OnCancelActivation();
        QCOMPARE(server.calls, 0);
    }

    void cancelActivation_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("Yes") << IDYES << true;
        QTest::newRow("No") << IDNO << false;
        QTest::newRow("Cancel") << IDCANCEL << false;
    }

    // The click goes through QTest::mouseClick, so the button's click drives OnCancelActivation as
    // an operator's would.
    void cancelActivation()
    {
        QFETCH(int, answer);
        QFETCH(bool, cancelled);
        TScriptedBoxes boxes;
        boxes.Answer({answer});
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);

        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("3016")), Qt::LeftButton);
        QCOMPARE(boxes.Questions().size(), std::size_t(1));
        QCOMPARE(boxes.Questions()[0].text, LoadPluginString(IDS_ASK_END_PROCESSING));
        // Yes ends with CancelRequested and a rejected dialog; No and the box's Cancel both keep
        // polling.
        QCOMPARE(dialog.isVisible(), !cancelled);
        QCOMPARE(dialog.IsPolling(), !cancelled);
        QCOMPARE(int(dialog.GetEndState()),
                 int(cancelled ? TDlgProcessing::EndState::CancelRequested
                               : TDlgProcessing::EndState::None));
        if (cancelled) {
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        } else {
            // No GetReq was sent before the click, so the first tick after it makes the count 1.
            dialog.GetReq(); // polling goes on
            QCOMPARE(server.calls, 1);
        }
    }

    // Esc needs an exposed window to reach the dialog through QTest::keyClick; it rejects at once,
    // sets no end state and opens no box, unlike the cancel-activation button.
    void escapeEndsWithoutQuestion()
    {
        TScriptedBoxes boxes;
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(int(dialog.GetEndState()), int(TDlgProcessing::EndState::None));
        QVERIFY(boxes.Boxes().empty());
    }

    // The label must be repainted with the connecting text before the GetReq call blocks, and the
    // busy bar shows only during the call; the recorder is created after exposure, so it sees only
    // paints from then on.
    void stateLineIsPaintedBeforeTheExchangeAndBusyShowsDuringIt()
    {
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TPaintRecorder recorder(dialog.findChild<QLabel*>(QStringLiteral("3015")));
        auto* busy = dialog.findChild<QProgressBar*>(QStringLiteral("3041"));
        QVERIFY(!busy->isVisible());
        QStringList paintedAtCall;
        bool busyAtCall = false;
        server.during = [&] {
            paintedAtCall = recorder.painted;
            busyAtCall = busy->isVisible();
        };

        dialog.GetReq();

        // On failure the message lists every painted text, joined by '|'.
        QVERIFY2(paintedAtCall.contains(QStringLiteral("Probíhá spojení s MSS serverem...")),
                 qPrintable(paintedAtCall.join(QLatin1Char('|'))));
        QVERIFY(busyAtCall);
        QVERIFY(!busy->isVisible());
    }

    void assistiveTechnology_data()
    {
        QTest::addColumn<bool>("reactivation");
        QTest::newRow("activation") << false;
        QTest::newRow("reactivation") << true;
    }

    // The list holds (field, label) pairs: each code field must be editable text named by its
    // label's text; reactivation has only the request number pair.
    void assistiveTechnology()
    {
        QFETCH(bool, reactivation);
        using testsupport::NodeOf;
        using testsupport::UnnamedControls;
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY")});
        TDlgProcessing dialog;
        if (reactivation)
            StartReactivation(dialog, server);
        else
            StartActivation(dialog, server);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Every showing control is named; the codes and the request number by their labels.
        QCOMPARE(UnnamedControls(&dialog), QStringList());
        const QStringList codes = reactivation ? QStringList{"3020", "-1"}
                                               : QStringList{"3012", "3010", "3013", "3011",
                                                             "3020", "-1"};
        for (qsizetype i = 0; i < codes.size(); i += 2) {
            const testsupport::AccessibleNode code = NodeOf(Control(dialog, qPrintable(codes[i])));
            QCOMPARE(code.role, QAccessible::EditableText);
            QCOMPARE(code.name, ControlText(dialog, qPrintable(codes[i + 1])));
        }

        // The status line is named by what it shows, also while the server is being asked,
        // when the busy bar shows and is named too.
        QWidget* line = Control(dialog, "3015");
        QCOMPARE(NodeOf(line).role, QAccessible::StaticText);
        QCOMPARE(NodeOf(line).name, ControlText(dialog, "3015"));
        // Starts with a non-empty marker, so the comparison fails if the during hook never ran.
        QStringList unnamedDuringExchange{"no exchange"};
        QString nameDuringExchange;
        server.during = [&] {
            unnamedDuringExchange = UnnamedControls(&dialog);
            nameDuringExchange = NodeOf(line).name;
        };
        dialog.GetReq();
        // While the server is asked the line is named by the connecting text, and the busy bar,
        // visible just then, must be named too.
        QCOMPARE(nameDuringExchange, QStringLiteral("Probíhá spojení s MSS serverem..."));
        QCOMPARE(unnamedDuringExchange, QStringList());
        // In activation the public key state keeps polling, so the line ends named by that state's
        // text; in reactivation that state ends the dialog, and the name is not checked.
        if (!reactivation)
            QCOMPARE(NodeOf(line).name,
                     QStringLiteral("čeká se na vygenerování klíčů a zaslání veřejného klíče ..."));
    }

    void stateChangesAreTold()
    {
        // Qt sends accessibility events only while its accessibility is on: with its bridge to
        // the accessibility bus connected, as workflow_processing_dialog_x11 runs this.
        if (qEnvironmentVariableIsEmpty("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
            QSKIP("needs Qt's accessibility on: see workflow_processing_dialog_x11");
        // Waits up to 30 s for Qt to report its accessibility active before the recorder is
        // installed.
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 30000);
        TAccessibleEvents events;
        // Two replies, so the two ticks show two different state texts.
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY"),
                            State("STATE_SREQUIREMENT_WAIT_FOR_CERT")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* line = Control(dialog, "3015");
        for (const char* expected : {"čeká se na vygenerování klíčů a zaslání veřejného klíče ...",
                                     "žádost je již odslána na CA a čeká na dohrání certifikátu "
                                     "na MSS ..."}) {
            // Cleared per tick, so the counts cover one exchange each.
            events.Clear();
            dialog.GetReq();
            QCOMPARE(testsupport::NodeOf(line).name, QString::fromUtf8(expected));
            // The exchange's text and then the state's: two changes, each told once.
            const QList<QAccessible::Event> told = events.About(line);
            QCOMPARE(told.count(QAccessible::NameChanged), 2);
            QCOMPARE(told.count(QAccessible::ValueChanged), 2);
        }
    }

    // Cancel appears only in the reactivation row because the Cancel button is hidden in
    // activation.
    void endingDuringAnExchange_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("closing the window") << "close";
        QTest::newRow("Cancel (reactivation)") << "Cancel";
    }

    void endingDuringAnExchange()
    {
        QFETCH(QString, how);
        TScriptedBoxes boxes;
        // The answer that arrives anyway must not be used.
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_CA_ID", "PKCS10")});
        TDlgProcessing dialog;
        if (how == QLatin1String("Cancel"))
            StartReactivation(dialog, server);
        else
            StartActivation(dialog, server);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Each way of ending happens inside the GetReq call; a failed QVERIFY here returns from
        // the hook only, and the dialog must already report an exchange in progress.
        server.during = [&] {
            QVERIFY(dialog.IsExchanging());
            if (how == QLatin1String("Esc"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                dialog.close();
            else
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")),
                                  Qt::LeftButton);
        };

        dialog.GetReq();

        // The CA ID answer that still comes back is dropped: no RequestReady, no box, the dialog
        // rejected and no longer polling or exchanging.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(int(dialog.GetEndState()), int(TDlgProcessing::EndState::None));
        QVERIFY(!dialog.IsPolling());
        QVERIFY(!dialog.IsExchanging());
        QVERIFY(boxes.Boxes().empty());
        QCOMPARE(server.calls, 1);
    }

    void cancelActivationDuringAnExchange_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("endState");
        QTest::addColumn<int>("result");
        using E = TDlgProcessing::EndState;
        // Yes ends the activation; otherwise the answer that came is used as usual.
        QTest::newRow("Yes") << IDYES << int(E::CancelRequested) << int(QDialog::Rejected);
        QTest::newRow("No") << IDNO << int(E::RequestReady) << int(QDialog::Accepted);
    }

    void cancelActivationDuringAnExchange()
    {
        QFETCH(int, answer);
        QFETCH(int, endState);
        QFETCH(int, result);
        TScriptedBoxes boxes;
        boxes.Answer({answer});
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_CA_ID", "PKCS10")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);
        // Starts at 99 so the comparison fails if the hook never ran.
        std::size_t boxesDuringCall = 99;
        // The click lands mid-exchange; the question waits until the call has returned, so no box
        // exists yet at that point.
        server.during = [&] {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("3016")),
                              Qt::LeftButton);
            boxesDuringCall = boxes.Boxes().size();
        };

        dialog.GetReq();

        QCOMPARE(boxesDuringCall, std::size_t(0)); // asked once the exchange is over
        QCOMPARE(boxes.Questions().size(), std::size_t(1));
        QCOMPARE(boxes.Questions()[0].text, LoadPluginString(IDS_ASK_END_PROCESSING));
        // After No the CA ID answer that came is acted on, giving RequestReady and an accepted
        // dialog; after Yes it is not.
        QCOMPARE(int(dialog.GetEndState()), endState);
        QCOMPARE(dialog.result(), result);
        QVERIFY(!dialog.isVisible());
    }

    // "Cancel activation" stops the GetReq on its way; after No the state line goes back to the
    // last state at once, not "communication in progress" until the next answer.
    void stoppedExchangeAnsweredNoShowsTheLastState()
    {
        TScriptedBoxes boxes;
        boxes.Answer({IDNO});
        // The second reply is RC_CANCELLED with no text, as the call returns once the click has
        // stopped it.
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY"), Failure(RC_CANCELLED, "")});
        TDlgProcessing dialog;
        StartActivation(dialog, server);
        // The first tick sets the public key state, the line to come back to.
        dialog.GetReq();
        const QString lastState = ControlText(dialog, "3015");
        QCOMPARE(lastState, QString::fromStdString(LoadPluginString(IDS_STATE_WAIT_FOR_PUBLIC_KEY)));
        QString duringCall;
        server.during = [&] {
            duringCall = ControlText(dialog, "3015");
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("3016")),
                              Qt::LeftButton);
        };

        dialog.GetReq();

        QCOMPARE(duringCall, QString::fromStdString(LoadPluginString(IDS_STATUS_CONNECTING)));
        QCOMPARE(boxes.Questions().size(), std::size_t(1));
        // After No the line is back on the public key text at once, and polling and the dialog go
        // on.
        QCOMPARE(ControlText(dialog, "3015"), lastState);
        QVERIFY(dialog.IsPolling());
        QVERIFY(dialog.isVisible());
    }

    // Trace: 10:00:00 shows 20 s; 10:00:07 shows 15 s; during the call at 10:00:20 the checking
    // text; at 10:00:22 18 s are left to the next tick, shown 20 s; at 10:00:39 1 s is left, shown
    // 5 s; the second answer at 10:00:41 ends polling, leaving only its time.
    void progressLine_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("cs") << int(PLUGIN_LANG_CZECH)
                            << QStringList{
                                   "Další dotaz na server za 20 s",
                                   "Další dotaz na server za 15 s",
                                   "Probíhá dotaz na server",
                                   "Poslední odpověď serveru v 10:00:22, další dotaz za 20 s",
                                   "Poslední odpověď serveru v 10:00:22, další dotaz za 5 s",
                                   "Poslední odpověď serveru v 10:00:22, probíhá dotaz",
                                   "Poslední odpověď serveru v 10:00:41"};
        QTest::newRow("en") << int(PLUGIN_LANG_ENGLISH)
                            << QStringList{
                                   "Next check with the server in 20 s",
                                   "Next check with the server in 15 s",
                                   "Checking with the server",
                                   "Last answer from the server at 10:00:22, next check in 20 s",
                                   "Last answer from the server at 10:00:22, next check in 5 s",
                                   "Last answer from the server at 10:00:22, checking now",
                                   "Last answer from the server at 10:00:41"};
    }

    // The clock moves by hand and no event loop runs between steps, so the test calls
    // UpdateProgressLine itself where a timer would; the hooks move the clock during each call so
    // the answers carry 10:00:22 and 10:00:41.
    void progressLine()
    {
        QFETCH(int, language);
        QFETCH(QStringList, lines);
        SetPluginLanguage(language);
        TFakeClock clock;
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY"),
                            State("STATE_SREQUIREMENT_WAIT_FOR_CA_ID", "PKCS10")});
        TDlgProcessing dialog;
        dialog.SetClock(clock.Clock());
        StartActivation(dialog, server); // 10:00:00, the polling timer starts
        QStringList seen;
        // The progress line is control 3042.
        const auto line = [&] { return ControlText(dialog, "3042"); };
        seen << line();
        clock.Advance(7);
        dialog.UpdateProgressLine();
        seen << line();

        // The tick at 10:00:20; the answer comes two seconds later.
        clock.Advance(13);
        QString duringFirst;
        server.during = [&] {
            duringFirst = line();
            clock.Advance(2);
        };
        dialog.GetReq();
        seen << duringFirst << line();
        clock.Advance(17);
        dialog.UpdateProgressLine();
        seen << line();

        // The tick at 10:00:40 ends the polling with the signed request.
        clock.Advance(1);
        QString duringSecond;
        server.during = [&] {
            duringSecond = line();
            clock.Advance(1);
        };
        dialog.GetReq();
        seen << duringSecond << line();

        QCOMPARE(seen, lines);
        QCOMPARE(int(dialog.GetEndState()), int(TDlgProcessing::EndState::RequestReady));
    }

    void progressLineWakesOnlyWhenItsTextChangesAndOnlyWhilePolling()
    {
        TFakeClock clock;
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_CA_ID", "PKCS10")});
        TDlgProcessing dialog;
        dialog.SetClock(clock.Clock());
        // Lists the intervals of the dialog's active QTimer children.
        const auto intervals = [&] {
            QList<int> active;
            for (QTimer* timer : dialog.findChildren<QTimer*>())
                if (timer->isActive())
                    active << timer->interval();
            return active;
        };
        dialog.SetActivationCodes("100042", "U-7781", "otp-5521");
        dialog.SetGetReqCall(server.Call());
        QCOMPARE(intervals(), QList<int>());
        dialog.show();
        // "20 s" turns into "15 s" 5 s later: the line is not repainted before that (each repaint
        // wakes the host several times under X11).
        QCOMPARE(intervals(), QList<int>{5001});
        clock.Advance(7);
        dialog.UpdateProgressLine();
        // At 10:00:07 13 s are left, shown 15 s; it turns to 10 s 3 s later, so 3000 + 1 = 3001.
        QCOMPARE(intervals(), QList<int>{3001});
        dialog.GetReq(); // the request is ready: polling ends
        // The CA ID answer stops polling, and the progress timer stops with it.
        QCOMPARE(intervals(), QList<int>());
    }

    // PollingPeriodMs turns configured seconds into milliseconds and leaves 0 as 0, so the dialog
    // keeps its default; anything above 86400 s, including -1 read as unsigned, is capped at
    // 86400000 ms with one log line.
    void pollingPeriodFromTheConfiguration_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<unsigned>("milliseconds");
        QTest::addColumn<bool>("capped");
        QTest::newRow("0, the dialog keeps its default") << 0 << 0u << false;
        QTest::newRow("20 s") << 20 << 20000u << false;
        QTest::newRow("one day") << 86400 << 86400000u << false;
        QTest::newRow("a day and a second") << 86401 << 86400000u << true;
        QTest::newRow("4294968 s, which used to wrap to 704 ms") << 4294968 << 86400000u << true;
        // 99999999999 as the configuration reader hands it on.
        QTest::newRow("1215752191 s") << 1215752191 << 86400000u << true;
        QTest::newRow("negative, as unsigned") << -1 << 86400000u << true;
    }

    void pollingPeriodFromTheConfiguration()
    {
        QFETCH(int, seconds);
        QFETCH(unsigned, milliseconds);
        QFETCH(bool, capped);
        // Created before the call so the capping message reaches its list.
        TLogLines log;
        QCOMPARE(PollingPeriodMs(seconds), milliseconds);
        QCOMPARE(log.lines.size(), std::size_t(capped ? 1 : 0));
        if (capped)
            QVERIFY2(log.lines[0].find("longer than a day, one day is used") != std::string::npos,
                     log.lines[0].c_str());
    }

    // Periods below 1000 ms keep the 20000 ms default; from 1000 ms up any value is taken, so
    // unsigned(-1000), 4294966296 with a 32-bit unsigned, is kept as it is.
    void period_data()
    {
        QTest::addColumn<unsigned>("given");
        QTest::addColumn<unsigned>("taken");
        QTest::newRow("0 keeps the default") << 0u << 20000u;
        QTest::newRow("999 keeps the default") << 999u << 20000u;
        QTest::newRow("1 s") << 1000u << 1000u;
        QTest::newRow("5 s") << 5000u << 5000u;
        QTest::newRow("a negative period as unsigned") << unsigned(-1000) << unsigned(-1000);
    }

    void period()
    {
        QFETCH(unsigned, given);
        QFETCH(unsigned, taken);
        TDlgProcessing dialog;
        // A new dialog starts at 20000 ms.
        QCOMPARE(dialog.Period(), 20000u);
        dialog.SetPeriod(given);
        QCOMPARE(dialog.Period(), taken);
    }

    // exec shows the dialog and runs its own event loop; with a 1000 ms period the first tick
    // sends one GetReq, whose CA ID answer accepts the dialog and ends exec. The single-shot
    // reject after 10 s bounds a hang and, if it fires, fails the Accepted check.
    void realTimerPollsOncePerPeriod()
    {
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_CA_ID", "PKCS10")});
        TDlgProcessing dialog;
        dialog.SetPeriod(1000);
        dialog.SetActivationCodes("100042", "U-7781", "otp-5521");
        dialog.SetGetReqCall(server.Call());
        QTimer::singleShot(10000, &dialog, &QDialog::reject); // safety net only

        QElapsedTimer clock;
        clock.start();
        const int result = dialog.exec();
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(server.calls, 1);
        // 900 rather than 1000 leaves room for timer slack.
        QVERIFY(clock.elapsed() >= 900);
        QCOMPARE(int(dialog.GetEndState()), int(TDlgProcessing::EndState::RequestReady));
    }

    void tickBeforeStartSendsNothing()
    {
        TFakeServer server({State("STATE_SREQUIREMENT_WAIT_FOR_CA_ID")});
        TDlgProcessing dialog;
        dialog.SetActivationCodes("1", "u", "p");
        dialog.SetGetReqCall(server.Call());
        dialog.GetReq(); // the timer has not started yet
        QCOMPARE(server.calls, 0);
    }
};

// QTEST_MAIN creates the application object and runs each private slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(ProcessingDialogTest)
#include "ProcessingDialogTest.moc"
