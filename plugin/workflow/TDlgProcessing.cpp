#include "plugin/workflow/TDlgProcessing.h"

#include "plugin/common/Catalogue.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/protocol/TRaMssClient.h"
#include "plugin/common/Log.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/ui/QtTransferDriver.h"
#include "plugin/transport/TInetTransfer.h"
#include "plugin/transport/TOperatorCertificate.h"
#include "plugin/common/TextUtils.h"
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

// Holds the dialog's lock for one polling step or one cancel question.
class TLockHolder
{
public:
    explicit TLockHolder(bool& held) : m_held(held) { m_held = true; }
    ~TLockHolder() { m_held = false; }
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;

private:
    bool& m_held;
};

struct TStateText
{
    const char* state;
    unsigned textId;
};

constexpr TStateText STATE_TEXTS[] = {
    {STATE_WAIT_FOR_PUBLIC_KEY, IDS_STATE_WAIT_FOR_PUBLIC_KEY},
    {STATE_WAIT_FOR_SIGN_REQUEST, IDS_STATE_WAIT_FOR_SIGN_REQUEST},
    {STATE_WAIT_FOR_CA_ID, IDS_STATE_WAIT_FOR_CA_ID},
    {STATE_WAIT_FOR_CERT, IDS_STATE_WAIT_FOR_CERT},
    {STATE_EXCUTED_OK, IDS_STATE_EXECUTED_OK},
};

// The countdown of the progress line moves in steps of this many milliseconds.
constexpr qint64 PROGRESS_STEP_MS = 5000;

// Texts of the progress line, ours rather than the catalogue's: Czech, English.
struct TProgressTexts
{
    const char* nextCheck; ///< %1 seconds
    const char* checking;
    const char* answerAndNextCheck; ///< %1 time of the last answer, %2 seconds
    const char* answerAndChecking;  ///< %1 time of the last answer
    const char* answer;             ///< %1 time of the last answer (polling has ended)
};

constexpr TProgressTexts PROGRESS_TEXTS[] = {
    {"Další dotaz na server za %1 s", "Probíhá dotaz na server",
     "Poslední odpověď serveru v %1, další dotaz za %2 s",
     "Poslední odpověď serveru v %1, probíhá dotaz", "Poslední odpověď serveru v %1"},
    {"Next check with the server in %1 s", "Checking with the server",
     "Last answer from the server at %1, next check in %2 s",
     "Last answer from the server at %1, checking now", "Last answer from the server at %1"},
};

const TProgressTexts& ProgressTexts()
{
    return PROGRESS_TEXTS[PluginLanguage() == PLUGIN_LANG_ENGLISH ? 1 : 0];
}

bool IsState(const std::string& state, const char* expected)
{
    return CompareNoCase(state, expected) == 0;
}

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
}

void TDlgProcessing::SetPeriod(unsigned milliseconds)
{
    if (milliseconds >= MIN_PERIOD_MS)
        m_period = milliseconds;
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
    m_reactivation = 1;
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
    m_clock = std::move(clock);
}

QDateTime TDlgProcessing::Now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool TDlgProcessing::GetSignedRequest(std::string& request) const
{
    if (!IsState(m_answer.State, STATE_WAIT_FOR_CA_ID))
        return false;
    request = m_answer.Request;
    return true;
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
    QStringList stateTexts{Text(IDS_STATUS_IN_PROGRESS)};
    for (const TStateText& entry : STATE_TEXTS)
        stateTexts << Text(entry.textId);
    GrowLabelToFit(*this, *m_state, stateTexts);
    WidenButtonToFit(*m_cancelActivation);

    ShowStateText({});

    EmphasiseCode(m_userIdEdit);
    EmphasiseCode(m_passwordEdit);

    if (m_reactivation) {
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
    m_cancel->setVisible(m_reactivation != 0);

    // Qt timers take an int; a longer period waits as long as a timer can.
    m_timer = startTimer(static_cast<int>(std::min<unsigned>(m_period, INT_MAX)));
    m_lastTick = Now();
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
    const bool polling = m_timer != 0;
    if (polling) {
        killTimer(m_timer);
        m_timer = 0;
    }
    m_progressTimer->stop();
    if (polling)
        UpdateProgressLine();
}

int TDlgProcessing::CallGetReq()
{
    if (m_getReqCall)
        return m_getReqCall(m_requestNumber, m_answer, m_errorText);
    TRaMssClient client;
    client.SetExchangeSession(&m_exchangeSession);
    return client.GetReq(m_settings, m_requestNumber, m_languageCode, m_certificate.get(), m_answer,
                         m_errorText);
}

int TDlgProcessing::ExchangeGetReq()
{
    m_exchanging = true;
    m_busy->show();
    UpdateProgressLine();
    const int result = CallGetReq();
    m_exchanging = false;
    m_busy->hide();
    if (result == RC_OK)
        m_lastAnswer = Now();
    UpdateProgressLine();
    return result;
}

TDlgProcessing::TAfterStep TDlgProcessing::Evaluate(int r)
{
    bool stop = false;
    if (r != RC_OK) {
        ShowStateText(m_errorText);
        LogText("TDlgProcessing::GetReq(): result %d:%s", r, m_errorText.c_str());
        if (IsConnectionError(r)) {
            const std::string question = ErrorMessageText(RC_MSS_COMMUNICATION, false) + "\n\n" +
                                         m_errorText + "\n\n" +
                                         LoadPluginString(IDS_ASK_CONTINUE_POLLING);
            stop = AskQuestion(question) != IDYES;
        } else {
            stop = true;
        }
    } else {
        ShowStateText({});
        if (IsState(m_answer.State, STATE_WAIT_FOR_CA_ID)) {
            m_endState = EndState::RequestReady;
            stop = true;
        } else if (m_reactivation && ToUpper(m_answer.State).rfind(STATE_WAIT_PREFIX, 0) == 0) {
            m_endState = EndState::NotProcessed;
            stop = true;
        }
    }
    if (!stop)
        return TAfterStep::KeepPolling;
    StopTimer();
    return TAfterStep::Accept;
}

void TDlgProcessing::GetReq()
{
    if (m_timer == 0)
        return;
    // The next tick comes a period after this one, whether this one polls or not.
    m_lastTick = Now();
    if (m_locked)
        return;
    TAfterStep after = TAfterStep::KeepPolling;
    {
        TLockHolder lock(m_locked);
        ShowStateText(LoadPluginString(IDS_STATUS_CONNECTING));
        // On screen before the exchange starts, whatever the exchange does with the event loop.
        m_state->repaint();
        m_errorText.clear();
        const int r = ExchangeGetReq();
        m_resultCode = r;
        // Esc, Cancel or closing the window during the exchange: the dialog is ending already.
        if (m_closing)
            return;
        if (m_cancelAsked) {
            m_cancelAsked = false;
            if (ConfirmEndProcessing())
                after = TAfterStep::Reject;
        }
        // An exchange stopped for the cancel question has nothing to evaluate; one that ended
        // before the stop reached it is evaluated as usual when the operator goes on.
        if (after == TAfterStep::KeepPolling && r != RC_CANCELLED)
            after = Evaluate(r);
    }
    if (after == TAfterStep::Accept)
        accept();
    else if (after == TAfterStep::Reject)
        reject();
}

bool TDlgProcessing::ConfirmEndProcessing()
{
    if (AskQuestion(LoadPluginString(IDS_ASK_END_PROCESSING)) != IDYES)
        return false;
    StopTimer();
    m_endState = EndState::CancelRequested;
    return true;
}

void TDlgProcessing::OnCancelActivation()
{
    // A GetReq on its way is stopped; the polling step asks once it has ended.
    if (m_exchanging) {
        m_cancelAsked = true;
        AbortExchange();
        return;
    }
    // The question of a polling step is open: the click cannot wait for it on this thread.
    if (m_locked)
        return;
    bool cancel = false;
    {
        TLockHolder lock(m_locked);
        cancel = ConfirmEndProcessing();
    }
    if (cancel)
        reject();
}

void TDlgProcessing::reject()
{
    if (m_exchanging) {
        m_closing = true;
        AbortExchange();
    }
    StopTimer();
    QDialog::reject();
}

void TDlgProcessing::UpdateProgressLine()
{
    const TProgressTexts& texts = ProgressTexts();
    const QString answerTime = m_lastAnswer.isValid()
                                   ? m_lastAnswer.time().toString(QStringLiteral("HH:mm:ss"))
                                   : QString();
    QString line;
    if (m_exchanging) {
        line = m_lastAnswer.isValid() ? QString::fromUtf8(texts.answerAndChecking).arg(answerTime)
                                      : QString::fromUtf8(texts.checking);
    } else if (m_timer != 0) {
        // The polling timer ticks a period after its last tick. The countdown moves in steps of
        // PROGRESS_STEP_MS: a repaint costs the host a few wake-ups under X11.
        const qint64 leftMs =
            std::max<qint64>(0, static_cast<qint64>(m_period) - m_lastTick.msecsTo(Now()));
        const qint64 steps = (leftMs + PROGRESS_STEP_MS - 1) / PROGRESS_STEP_MS;
        const qint64 seconds =
            std::min<qint64>(steps * PROGRESS_STEP_MS / 1000, static_cast<qint64>(m_period / 1000));
        if (leftMs > 0)
            m_progressTimer->start(static_cast<int>(leftMs - (steps - 1) * PROGRESS_STEP_MS) + 1);
        line = m_lastAnswer.isValid()
                   ? QString::fromUtf8(texts.answerAndNextCheck).arg(answerTime).arg(seconds)
                   : QString::fromUtf8(texts.nextCheck).arg(seconds);
    } else if (m_lastAnswer.isValid()) {
        line = QString::fromUtf8(texts.answer).arg(answerTime);
    }
    m_progress->setText(line);
}

void TDlgProcessing::ShowStateText(const std::string& text)
{
    SetStateLine(StateText(text));
}

QString TDlgProcessing::StateText(const std::string& text) const
{
    if (!text.empty())
        return FromStd(text);
    const std::string& state = m_answer.State;
    if (IsState(state, STATE_EXCUTED_ERROR))
        return FromStd(LoadPluginString(IDS_STATE_ERROR) + ": " + m_answer.Code + " - " +
                       m_answer.Message);
    for (const TStateText& entry : STATE_TEXTS) {
        if (IsState(state, entry.state))
            return Text(entry.textId);
    }
    return Text(IDS_STATUS_IN_PROGRESS);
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
