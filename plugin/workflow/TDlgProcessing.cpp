#include "plugin/workflow/TDlgProcessing.h"

#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/common/TextUtils.h"
#include "plugin/protocol/TRaMssClient.h"
#include "plugin/transport/TExchangeEngine.h"
#include "plugin/transport/TOperatorCertificate.h"
#include "plugin/ui/QtEngineWaiter.h"
#include "plugin/workflow/DialogFit.h"
#include "plugin/workflow/DialogUnits.h"

#include <QAccessible>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <climits>

namespace quendel {

namespace {

QString Text(unsigned id)
{
    return QString::fromStdString(LoadPluginString(id));
}

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// Holds a step of the polling session (its lock) for the scope.
class TStepHolder
{
public:
    explicit TStepHolder(TPollingSession& session) : m_session(session) {}
    ~TStepHolder() { m_session.EndStep(); }
    TStepHolder(const TStepHolder&) = delete;
    TStepHolder& operator=(const TStepHolder&) = delete;

private:
    TPollingSession& m_session;
};

// A read-only, centred, bordered edit as the template has them.
QLineEdit* MakeReadOnlyEdit(QWidget* parent, int id, const QRect& rect)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setGeometry(rect);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFrame(true);
    // Read-only edits show the dialog's face colour behind their text.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    return edit;
}

QLabel* MakeLabel(QWidget* parent, int id, const QRect& rect, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    label->setGeometry(rect);
    label->setAlignment(alignment);
    return label;
}

QPushButton* MakeButton(QWidget* parent, int id, const QRect& rect)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::number(id));
    button->setGeometry(rect);
    // The template has no OK button: Enter must not press whichever button has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The activation codes: larger (height x 1.3, truncated) and bold, in green.
void EmphasiseCode(QLineEdit* edit)
{
    QFont font = edit->font();
    const int height = QFontInfo(font).pixelSize();
    font.setPixelSize(static_cast<int>(height * 1.3));
    font.setWeight(QFont::Bold);
    edit->setFont(font);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, QColor(0, 128, 0));
    edit->setPalette(palette);
}

} // namespace

TDlgProcessing::TDlgProcessing(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("3002"));
    setModal(true);
    // Usable while its GetReq waits for the server.
    setProperty(PLUGIN_WINDOW_PROPERTY, true);
    // Title bar and modal frame, no window menu and so no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    const TDialogUnits du(font());

    m_group = new QGroupBox(this);
    m_group->setObjectName(QString::number(IDC_GROUP));
    m_group->setGeometry(du.Rect(7, 7, 389, 88));

    m_userIdLabel = MakeLabel(this, IDC_USER_ID_LABEL, du.Rect(19, 20, 80, 8),
                              Qt::AlignLeft | Qt::AlignVCenter);
    m_userIdEdit = MakeReadOnlyEdit(this, IDC_USER_ID, du.Rect(99, 16, 284, 14));
    m_passwordLabel = MakeLabel(this, IDC_PASSWORD_LABEL, du.Rect(19, 37, 80, 8),
                                Qt::AlignLeft | Qt::AlignVCenter);
    m_passwordEdit = MakeReadOnlyEdit(this, IDC_PASSWORD, du.Rect(99, 34, 284, 14));
    m_instruction = MakeLabel(this, IDC_INSTRUCTION, du.Rect(19, 58, 364, 8),
                              Qt::AlignHCenter | Qt::AlignVCenter);
    m_state = MakeLabel(this, IDC_STATE, du.Rect(17, 76, 369, 12), Qt::AlignCenter);
    m_state->setText(QStringLiteral("..."));
    m_mssIdLabel = new QLabel(QStringLiteral("MSS ID:"), this);
    m_mssIdLabel->setObjectName(QStringLiteral("-1"));
    m_mssIdLabel->setGeometry(du.Rect(7, 103, 28, 8));
    m_requestNumberEdit = MakeReadOnlyEdit(this, IDC_REQUEST_NUMBER, du.Rect(40, 100, 52, 14));
    m_cancelActivation = MakeButton(this, IDC_CANCEL_ACTIVATION, du.Rect(150, 101, 105, 14));
    m_cancel = MakeButton(this, IDC_CANCEL, du.Rect(346, 101, 50, 14));
    // Our own controls: a thin busy bar under the state line and the progress line at the
    // bottom, for which the dialog is a little taller than the template.
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QString::number(IDC_BUSY));
    m_busy->setGeometry(du.Rect(17, 89, 369, 4));
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->hide();
    m_progress = MakeLabel(this, IDC_PROGRESS, du.Rect(7, 119, 389, 8), Qt::AlignCenter);

    m_userIdLabel->setBuddy(m_userIdEdit);
    m_passwordLabel->setBuddy(m_passwordEdit);
    m_mssIdLabel->setBuddy(m_requestNumberEdit);

    connect(m_cancelActivation, &QPushButton::clicked, this, &TDlgProcessing::OnCancelActivation);
    connect(m_cancel, &QPushButton::clicked, this, &TDlgProcessing::reject);

    // While the dialog polls, the countdown is shown again when its text changes, no sooner.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setSingleShot(true);
    connect(m_progressTimer, &QTimer::timeout, this, &TDlgProcessing::UpdateProgressLine);

    setFixedSize(du.X(403), du.Y(131));
}

TDlgProcessing::~TDlgProcessing()
{
    StopTimer();
    // The connection of these polls is not kept for a later run.
    if (m_sharedConnection)
        ExchangeEngine().ResetRunSession();
}

void TDlgProcessing::SetPeriod(unsigned milliseconds)
{
    m_session.SetPeriod(milliseconds);
}

void TDlgProcessing::SetConnection(const TInetSettings& settings,
                                   const TOperatorCertificate* certificate,
                                   const std::string& languageCode)
{
    m_settings = settings;
    m_certificate.reset();
    if (certificate)
        m_certificate = std::make_unique<TOperatorCertificate>(certificate->CertificatePem(),
                                                               certificate->PrivateKeyPem());
    m_languageCode = languageCode;
}

void TDlgProcessing::SetActivationCodes(const std::string& requestNumber, const std::string& userId,
                                        const std::string& oneTimePassword)
{
    m_requestNumber = requestNumber;
    m_userId = userId;
    m_oneTimePassword = oneTimePassword;
}

void TDlgProcessing::SetReactivation(const std::string& requestNumber)
{
    m_session.SetReactivation(true);
    m_requestNumber = requestNumber;
    m_userId.clear();
    m_oneTimePassword.clear();
}

void TDlgProcessing::SetGetReqCall(TGetReqCall call)
{
    m_getReqCall = std::move(call);
}

void TDlgProcessing::SetClock(TClock clock)
{
    if (!clock) {
        m_session.SetClock({});
        return;
    }
    m_session.SetClock([clock = std::move(clock)] {
        return TPollingSession::TTimePoint(std::chrono::milliseconds(clock().toMSecsSinceEpoch()));
    });
}

void TDlgProcessing::setVisible(bool visible)
{
    if (visible && !m_initialised) {
        m_initialised = true;
        InitDialog();
    }
    QDialog::setVisible(visible);
}

void TDlgProcessing::InitDialog()
{
    // The values handed over before the dialog runs.
    m_passwordEdit->setText(FromStd(m_oneTimePassword));
    m_userIdEdit->setText(FromStd(m_userId));
    m_requestNumberEdit->setText(FromStd(m_requestNumber));

    setWindowTitle(Text(IDS_PROCESSING_TITLE));
    m_cancel->setText(Text(IDS_CANCEL_BUTTON));
    m_cancelActivation->setText(Text(IDS_CANCEL_ACTIVATION_BUTTON));
    m_group->setTitle(Text(IDS_ACTIVATION_CODES));
    m_userIdLabel->setText(Text(IDS_USER_ID));
    m_passwordLabel->setText(Text(IDS_ONE_TIME_PASSWORD));
    m_instruction->setText(Text(IDS_ENTER_CODES));
    m_userIdEdit->setAccessibleName(m_userIdLabel->text());
    m_passwordEdit->setAccessibleName(m_passwordLabel->text());
    m_requestNumberEdit->setAccessibleName(m_mssIdLabel->text());
    // The busy bar shows only while the state line says that the server is being asked.
    m_busy->setAccessibleName(Text(IDS_STATUS_CONNECTING));

    // Texts longer than the template's lines wrap, and the dialog grows below them; the state
    // line gets room for the longest state text at once, so the dialog does not jump later.
    GrowLabelToFit(*this, *m_instruction);
    QStringList stateTexts;
    for (const std::string& text : TPollingSession::StateTexts())
        stateTexts << FromStd(text);
    GrowLabelToFit(*this, *m_state, stateTexts);
    WidenButtonToFit(*m_cancelActivation);

    ShowStateText({});

    EmphasiseCode(m_userIdEdit);
    EmphasiseCode(m_passwordEdit);

    if (m_session.IsReactivation()) {
        for (QWidget* w :
             {static_cast<QWidget*>(m_group), static_cast<QWidget*>(m_instruction),
              static_cast<QWidget*>(m_passwordLabel), static_cast<QWidget*>(m_passwordEdit),
              static_cast<QWidget*>(m_userIdLabel), static_cast<QWidget*>(m_userIdEdit)})
            w->hide();
        const int d = m_state->y() - m_userIdEdit->y();
        for (QWidget* w :
             {static_cast<QWidget*>(m_state), static_cast<QWidget*>(m_mssIdLabel),
              static_cast<QWidget*>(m_requestNumberEdit), static_cast<QWidget*>(m_cancelActivation),
              static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_busy),
              static_cast<QWidget*>(m_progress)})
            w->move(w->x(), w->y() - d);
        setFixedSize(width(), height() - d);
        m_cancelActivation->hide();
    }
    // The Cancel button belongs to the reactivation; an activation is ended with 3016.
    m_cancel->setVisible(m_session.IsReactivation());

    // Qt timers take an int; a longer period waits as long as a timer can.
    m_timer = startTimer(static_cast<int>(std::min<unsigned>(m_session.Period(), INT_MAX)));
    m_session.Start();
    UpdateProgressLine();
}

void TDlgProcessing::timerEvent(QTimerEvent* event)
{
    if (m_timer != 0 && event->timerId() == m_timer)
        GetReq();
    else
        QDialog::timerEvent(event);
}

void TDlgProcessing::StopTimer()
{
    m_session.StopPolling();
    const bool polling = m_timer != 0;
    if (polling) {
        killTimer(m_timer);
        m_timer = 0;
    }
    m_progressTimer->stop();
    if (polling)
        UpdateProgressLine();
}

int TDlgProcessing::CallGetReq(TGetReqResult& answer, std::string& errorText)
{
    if (m_getReqCall)
        return m_getReqCall(m_requestNumber, answer, errorText);
    TRaMssClient client;
    // The polls go over the connection the engine keeps for them while the server keeps it.
    client.SetExchangeSession(&ExchangeEngine().RunSession());
    m_sharedConnection = true;
    return client.GetReq(m_settings, m_requestNumber, m_languageCode, m_certificate.get(), answer,
                         errorText);
}

void TDlgProcessing::ExchangeGetReq()
{
    m_session.ExchangeStarted();
    m_busy->show();
    UpdateProgressLine();
    TGetReqResult answer;
    std::string errorText;
    const int result = CallGetReq(answer, errorText);
    m_session.ExchangeEnded(result, answer, errorText);
    m_busy->hide();
    UpdateProgressLine();
}

TDlgProcessing::TAfterStep TDlgProcessing::Evaluate()
{
    TPollingSession::TStep step = m_session.Decide();
    ShowStateText(ResultCode() != RC_OK ? ErrorText() : std::string());
    if (step == TPollingSession::TStep::AskContinue)
        step = m_session.ContinueAnswered(AskQuestion(m_session.ContinueQuestion()) == IDYES);
    if (step == TPollingSession::TStep::KeepPolling)
        return TAfterStep::KeepPolling;
    StopTimer();
    return TAfterStep::Accept;
}

void TDlgProcessing::GetReq()
{
    // Returns at once while the timer is stopped or another step or a question is open; the
    // next tick comes a period after this one either way.
    if (m_timer == 0 || !m_session.Tick())
        return;
    TAfterStep after = TAfterStep::KeepPolling;
    {
        const TStepHolder step(m_session);
        ShowStateText(LoadPluginString(IDS_STATUS_CONNECTING));
        // On screen before the exchange starts, whatever the exchange does with the event loop.
        m_state->repaint();
        ExchangeGetReq();
        // Esc, Cancel or closing the window during the exchange: the dialog is ending already.
        if (m_closing)
            return;
        if (m_session.TakeCancelQuestion()) {
            if (ConfirmEndProcessing())
                after = TAfterStep::Reject;
            else if (ResultCode() == RC_CANCELLED)
                ShowStateText({}); // the polling goes on from the last state, shown at once
        }
        // An exchange stopped for the cancel question has nothing to evaluate; one that ended
        // before the stop reached it is evaluated as usual when the operator goes on.
        if (after == TAfterStep::KeepPolling && ResultCode() != RC_CANCELLED)
            after = Evaluate();
    }
    if (after == TAfterStep::Accept)
        accept();
    else if (after == TAfterStep::Reject)
        reject();
}

bool TDlgProcessing::ConfirmEndProcessing()
{
    if (!m_session.CancelAnswered(AskQuestion(LoadPluginString(IDS_ASK_END_PROCESSING)) == IDYES))
        return false;
    StopTimer();
    return true;
}

void TDlgProcessing::OnCancelActivation()
{
    switch (m_session.CancelClicked()) {
    case TPollingSession::TCancelClick::StopExchange:
        // The GetReq on its way is stopped; the polling step asks once it has ended.
        AbortExchange();
        return;
    case TPollingSession::TCancelClick::Ignore:
        // The question of a polling step is open: the click cannot wait for it on this thread.
        return;
    case TPollingSession::TCancelClick::AskNow:
        break;
    }
    if (!m_session.BeginStep())
        return;
    bool cancel = false;
    {
        const TStepHolder step(m_session);
        cancel = ConfirmEndProcessing();
    }
    if (cancel)
        reject();
}

void TDlgProcessing::reject()
{
    if (m_session.IsExchanging()) {
        m_closing = true;
        AbortExchange();
    }
    StopTimer();
    QDialog::reject();
}

void TDlgProcessing::UpdateProgressLine()
{
    m_progress->setText(FromStd(m_session.ProgressLine()));
    // Shown again when its text changes, no sooner: under X11 a repaint costs the host a few
    // wake-ups.
    const long long changeMs = m_session.MsUntilProgressChanges();
    if (m_timer != 0 && changeMs >= 0)
        m_progressTimer->start(static_cast<int>(std::min<long long>(changeMs, INT_MAX)));
}

void TDlgProcessing::ShowStateText(const std::string& text)
{
    SetStateLine(FromStd(text.empty() ? m_session.StateText() : text));
}

void TDlgProcessing::SetStateLine(const QString& text)
{
    if (m_state->text() == text)
        return;
    // The line's text is its accessible name, and the label tells a new text as a change of its
    // name; a screen reader also hears of each new state as a change of the line's value.
    m_state->setText(text);
    QAccessibleValueChangeEvent valueChanged(m_state, text);
    QAccessible::updateAccessibility(&valueChanged);
}

} // namespace quendel
