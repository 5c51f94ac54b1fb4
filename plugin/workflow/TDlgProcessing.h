// The processing dialog (template 3002): shows the activation codes and the MSS request number,
// asks the server for the request's state on a timer (GetReq) and ends when the server holds the
// signed certificate request, when an error ends the polling, or when the operator cancels. What
// a tick, an answer or a click means is decided by its TPollingSession; the dialog shows it.
#pragma once

#include "plugin/protocol/TXmlTivraAnsw.h"
#include "plugin/transport/TInetSettings.h"
#include "plugin/workflow/TPollingSession.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quendel {

class TOperatorCertificate;

class TDlgProcessing : public QDialog
{
    Q_OBJECT

public:
    /// How the dialog ended, as WaitForRequest reads it.
    using EndState = TPollingSession::EndState;

    /// Control identifiers of template 3002 (also the controls' object names). The "MSS ID:"
    /// label has no identifier of its own and is named "-1".
    static constexpr int IDC_GROUP = 3009;
    static constexpr int IDC_USER_ID_LABEL = 3010;
    static constexpr int IDC_PASSWORD_LABEL = 3011;
    static constexpr int IDC_USER_ID = 3012;
    static constexpr int IDC_PASSWORD = 3013;
    static constexpr int IDC_STATE = 3015;
    static constexpr int IDC_CANCEL_ACTIVATION = 3016;
    static constexpr int IDC_REQUEST_NUMBER = 3020;
    static constexpr int IDC_INSTRUCTION = 3021;
    static constexpr int IDC_CANCEL = 2;
    /// Controls of our own beside the template's: a busy indicator shown while a GetReq is on
    /// its way, and the progress line (time of the last answer, seconds to the next check).
    static constexpr int IDC_BUSY = 3041;
    static constexpr int IDC_PROGRESS = 3042;

    static constexpr unsigned DEFAULT_PERIOD_MS = TPollingSession::DEFAULT_PERIOD_MS;
    static constexpr unsigned MIN_PERIOD_MS = TPollingSession::MIN_PERIOD_MS;

    /// One GetReq exchange for `requestNumber`: fills `answer`, may fill `errorText`, returns the
    /// result code (0, 121, 122, 131-140).
    using TGetReqCall = std::function<int(const std::string& requestNumber, TGetReqResult& answer,
                                          std::string& errorText)>;
    /// The wall clock of the progress line; tests set the time themselves.
    using TClock = std::function<QDateTime()>;

    explicit TDlgProcessing(QWidget* parent = nullptr);
    ~TDlgProcessing() override;

    /// Polling period; taken only when at least 1000 ms, else the 20000 ms default stays.
    void SetPeriod(unsigned milliseconds);
    /// Connection for GetReq: a copy of the settings, a copy of the certificate (none when null,
    /// any earlier copy released) and the answer language ("cs" or "en").
    void SetConnection(const TInetSettings& settings, const TOperatorCertificate* certificate,
                       const std::string& languageCode);
    /// Activation mode: the request number and the two activation codes.
    void SetActivationCodes(const std::string& requestNumber, const std::string& userId,
                            const std::string& oneTimePassword);
    /// Reactivation mode: the request number only.
    void SetReactivation(const std::string& requestNumber);
    /// Replaces the server exchange of each tick; by default GetReq of TRaMssClient with the
    /// connection above.
    void SetGetReqCall(TGetReqCall call);
    /// Replaces the clock of the progress line (by default the system's local time).
    void SetClock(TClock clock);

    unsigned Period() const { return m_session.Period(); }
    bool IsReactivation() const { return m_session.IsReactivation(); }
    /// True while the polling timer runs.
    bool IsPolling() const { return m_timer != 0; }
    /// True while a GetReq is on its way to the server.
    bool IsExchanging() const { return m_session.IsExchanging(); }
    /// Code of the last GetReq (0 success).
    int ResultCode() const { return m_session.ResultCode(); }
    /// Error text of the last GetReq.
    const std::string& ErrorText() const { return m_session.ErrorText(); }
    EndState GetEndState() const { return m_session.GetEndState(); }
    const TGetReqResult& Answer() const { return m_session.Answer(); }
    /// The signed request data (PKCS#10 text): true only when the last answer's state is
    /// STATE_SREQUIREMENT_WAIT_FOR_CA_ID (letter case ignored).
    bool GetSignedRequest(std::string& request) const
    {
        return m_session.GetSignedRequest(request);
    }

    /// One polling step (the timer's handler). Returns at once while the timer is stopped or
    /// another step or the cancel question is in progress, so ticks that arrive while a question
    /// box is open send no second GetReq. The exchange runs on the engine's thread while this
    /// one waits in the event loop (see QtEngineWaiter.h); the dialog stays responsive meanwhile.
    void GetReq();
    /// Button 3016: asks whether to end the activation; Yes ends the dialog with Cancel and the
    /// end state CancelRequested, any other answer keeps the polling going. During a GetReq the
    /// exchange is stopped first and the question follows once it has ended.
    void OnCancelActivation();
    /// Shows `text` in the status line; an empty text shows the text for the answer's state.
    void ShowStateText(const std::string& text);
    /// Refreshes the progress line from the clock (the one-second timer's handler).
    void UpdateProgressLine();

    void setVisible(bool visible) override;
    /// Cancel, Esc and closing the window: a GetReq on its way is stopped first; its answer, if
    /// any, is not used.
    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    /// Start of the dialog, once, before it first appears: texts, fonts, the reactivation
    /// layout and the polling timer.
    void InitDialog();
    void StopTimer();
    int CallGetReq(TGetReqResult& answer, std::string& errorText);
    /// CallGetReq with the busy indicator and the progress line; hands the outcome to the
    /// session.
    void ExchangeGetReq();
    /// What a polling step does after an answer or a failure (steps 5 and 6 of the tick).
    enum class TAfterStep
    {
        KeepPolling,
        Accept,
        Reject
    };
    TAfterStep Evaluate();
    /// Question 33035; Yes stops the polling and sets CancelRequested.
    bool ConfirmEndProcessing();
    /// Shows a new text in the status line and tells assistive technology of the change.
    void SetStateLine(const QString& text);

    // Settings handed over before the dialog runs.
    std::string m_oneTimePassword;
    std::string m_userId;
    std::string m_requestNumber;
    TInetSettings m_settings;
    std::string m_languageCode;
    std::unique_ptr<TOperatorCertificate> m_certificate;
    TGetReqCall m_getReqCall;

    // The polling: its decisions, times and answers, and the timer that drives it.
    TPollingSession m_session;
    int m_timer = 0;
    bool m_initialised = false;
    bool m_closing = false; ///< Esc, Cancel or closing the window came during the exchange
    bool m_sharedConnection = false; ///< a GetReq used the engine's connection for the polls

    QTimer* m_progressTimer = nullptr; ///< fires when the countdown's text changes

    // Controls.
    QGroupBox* m_group = nullptr;
    QLabel* m_userIdLabel = nullptr;
    QLineEdit* m_userIdEdit = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLabel* m_instruction = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_mssIdLabel = nullptr;
    QLineEdit* m_requestNumberEdit = nullptr;
    QPushButton* m_cancelActivation = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_busy = nullptr;
    QLabel* m_progress = nullptr;
};

} // namespace quendel
