#include "form/shell/MainFrame.h"

#include "form/data/AppSettings.h"
#include "form/data/CommandLine.h"
#include "form/data/DefinitionFile.h"
#include "form/data/MessageBoxes.h"
#include "form/data/OutputXml.h"
#include "form/data/RequestChecks.h"
#include "form/res/LangString.h"
#include "form/res/StringTable.h"
#include "form/shell/BusyWindow.h"
#include "form/shell/LockKeys.h"
#include "form/shell/OstrelView.h"
#include "form/shell/PageNames.h"
#include "form/shell/ToolBar24.h"
#include "platform/QtTranslations.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <iostream>

namespace ostrel {

namespace {

QPointer<CMainFrame> g_mainWindow;

// Control identifiers of the frame's parts, used as object names.
const QString kViewId = QStringLiteral("59648");      // first pane, 0xE900
const QString kToolBarId = QStringLiteral("59392");   // 0xE800
const QString kStatusBarId = QStringLiteral("59393"); // 0xE801
const QString kCapsId = QStringLiteral("59137");      // Caps Lock indicator
const QString kNumId = QStringLiteral("59138");       // Num Lock indicator

// Width of the request indicator pane in pixels.
constexpr int kRequestPaneWidth = 450;

// How long the start of work waits for the window system to map a window it has just shown.
constexpr int kExposeWaitMs = 2000;

QString IdText(int id)
{
    return QString::number(id);
}

// Paints windows that have just been shown before work that keeps the event loop busy: the
// window system must have mapped (exposed) a window before anything painted into it reaches the
// screen; until then it stays black.
void PaintShownWindows(std::initializer_list<QWidget*> windows)
{
    QDeadlineTimer deadline(kExposeWaitMs);
    // Wakes the waits below while nothing else happens.
    QTimer wake;
    wake.start(10);
    for (QWidget* window : windows) {
        if (!window || !window->isVisible())
            continue;
        const QWindow* handle = window->windowHandle();
        while (handle && !handle->isExposed() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::WaitForMoreEvents);
        window->repaint();
    }
    // What was painted goes to the window system now, not after the work.
    QGuiApplication::sync();
}

} // namespace

CMainFrame* AppMainWindow()
{
    return g_mainWindow.data();
}

void SetAppMainWindow(CMainFrame* frame)
{
    g_mainWindow = frame;
}

CMainFrame::CMainFrame(std::function<std::optional<quint32>()> lockKeys)
    : m_lockKeys(std::move(lockKeys))
{
    setObjectName(IdText(IDR_MAINFRAME));
    // The window has no menu bar; its title is the first line of the frame's string.
    setWindowTitle(LoadResString(IDR_MAINFRAME).section(u'\n', 0, 0));
    CreateCommands();
}

CMainFrame::~CMainFrame()
{
    EndWaitCursor();
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

bool CMainFrame::Create()
{
    if (m_view)
        return true;
    m_view = new COstrelView(this, this);
    m_view->setObjectName(kViewId);
    setCentralWidget(m_view);
    // Keyboard focus given to the frame goes on to the view.
    setFocusProxy(m_view);
    connect(m_view, &COstrelView::commandStateChanged, this, &CMainFrame::UpdateCommandStates);

    setWindowIcon(QIcon(QStringLiteral(":/shell/ostrel.png")));
    CreateToolBar();
    CreateStatusBar();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(MainFrameGeometry(screen->geometry().size()));
    UpdateCommandStates();
    return true;
}

void CMainFrame::CreateCommands()
{
    // Status text and tooltip come from the command's string, split at the line break.
    auto make = [this](int id, const QKeySequence& key) {
        auto* action = new QAction(this);
        action->setObjectName(IdText(id));
        const QString text = LoadResString(id);
        // The tooltip and the status text also tell the command's key.
        const QString keyText = key.toString(QKeySequence::NativeText);
        action->setStatusTip(TextWithShortcut(text.section(u'\n', 0, 0), keyText));
        action->setToolTip(TextWithShortcut(text.section(u'\n', 1, 1), keyText));
        action->setText(text.section(u'\n', 1, 1));
        if (!key.isEmpty())
            action->setShortcut(key);
        addAction(action);
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        return action;
    };
    // Alt+Left goes back, as everywhere else on this platform.
    m_back = make(ID_GO_BACK, QKeySequence(Qt::ALT | Qt::Key_Left));
    m_refresh = make(ID_REFRESH, QKeySequence(Qt::Key_F5));
    m_home = make(ID_GO_HOME, QKeySequence(Qt::ALT | Qt::Key_Home));
    m_help = make(ID_HELP, QKeySequence(Qt::Key_F1));
    m_exit = make(ID_APP_EXIT, QKeySequence(Qt::ALT | Qt::Key_X));
    // Help has nothing behind it.
    m_help->setEnabled(false);

    // The page's zoom, by keys only: Ctrl+plus, Ctrl+minus, Ctrl+0.
    auto zoom = [this](const char* name, const char16_t* text, QList<QKeySequence> keys,
                       int steps) {
        auto* action = new QAction(QString::fromUtf16(text), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        addAction(action);
        connect(action, &QAction::triggered, this, [this, steps] {
            if (m_view)
                m_view->Zoom(steps);
        });
    };
    zoom("zoomIn", u"Zvětšit",
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, 1);
    zoom("zoomOut", u"Zmenšit", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, -1);
    zoom("zoomReset", u"Původní velikost", {QKeySequence(Qt::CTRL | Qt::Key_0)}, 0);
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = new CToolBar24(this);
    m_toolBar->setObjectName(kToolBarId);
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->addAction(m_back);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_refresh);
    m_toolBar->addAction(m_home);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_help);
    m_toolBar->addAction(m_exit);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    m_toolBar->SetUpImages();
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(kStatusBarId);

    m_messagePane = new QLabel(LoadResString(AFX_IDS_IDLEMESSAGE), bar);
    bar->addWidget(m_messagePane, 1);

    m_requestPane = new QLabel(QStringLiteral("Request"), bar);
    m_requestPane->setObjectName(IdText(ID_INDICATOR_REQUEST));
    m_requestPane->setFixedWidth(kRequestPaneWidth);
    bar->addPermanentWidget(m_requestPane);

    m_capsPane = new QLabel(bar);
    m_capsPane->setObjectName(kCapsId);
    m_numPane = new QLabel(bar);
    m_numPane->setObjectName(kNumId);
    const int lockWidth = m_capsPane->fontMetrics().horizontalAdvance(QStringLiteral("CAPX"));
    m_capsPane->setMinimumWidth(lockWidth);
    m_numPane->setMinimumWidth(lockWidth);
    bar->addPermanentWidget(m_capsPane);
    bar->addPermanentWidget(m_numPane);
    // The lock states as they are now, again whenever the program comes to the front (they may
    // have changed in another program), and from every key event of this one in between.
    ShowLockKeys();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    ShowLockKeys();
            });
    qApp->installEventFilter(this);

    // The first idle moment names the kind of request.
    QTimer::singleShot(0, this, [this] { m_requestPane->setText(QStringLiteral("Kavisto")); });
}

QAction* CMainFrame::CommandAction(int id) const
{
    switch (id) {
    case ID_GO_BACK:
        return m_back;
    case ID_REFRESH:
        return m_refresh;
    case ID_GO_HOME:
        return m_home;
    case ID_HELP:
        return m_help;
    case ID_APP_EXIT:
        return m_exit;
    default:
        return nullptr;
    }
}

void CMainFrame::ExecuteCommand(int id)
{
    UpdateCommandStates();
    const QAction* action = CommandAction(id);
    if (!action || !action->isEnabled())
        return;
    // The view handles its commands; the frame only what the view does not.
    switch (id) {
    case ID_GO_BACK:
        if (m_view)
            m_view->OnGoBack();
        break;
    case ID_REFRESH:
        if (m_view)
            m_view->OnRefresh();
        break;
    case ID_GO_HOME:
        if (m_view)
            m_view->OnGoHome();
        break;
    case ID_APP_EXIT:
        close();
        break;
    default:
        break;
    }
}

void CMainFrame::UpdateCommandStates()
{
    m_back->setEnabled(m_view && m_view->IsGoBackEnabled());
    m_refresh->setEnabled(m_view != nullptr);
    m_home->setEnabled(m_view != nullptr);
}

void CMainFrame::PostStartRequest()
{
    QMetaObject::invokeMethod(
        this, [this] { StartRequest(); }, Qt::QueuedConnection);
}

void CMainFrame::StartRequest(const QString& browserVersion)
{
    // The busy window lives on this thread; it is ready as soon as it exists.
    if (!m_busy)
        m_busy = std::make_unique<CBusyWindow>(this);

    if (AppMainWindow()) {
        BeginWaitCursor();
        // Loaded before the language is chosen, so always in Czech.
        m_busy->SetText(LoadLangString(IDS_PLEASE_WAIT));
        if (!m_busy->IsActive()) {
            m_busy->SetActive(true);
            m_busy->ShowBusy();
        }
        // The frame and the busy window are on the screen before the work below holds the
        // event loop, however long the definition file takes.
        PaintShownWindows({this, m_busy.get()});
    }
    emit startOfWorkBegins();

    if (BrowserVersionTooOld(browserVersion)) {
        ShowError(FormatLangString(IDS_BROWSER_VERSION, {browserVersion}));
        if (CMainFrame* main = AppMainWindow())
            QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
        emit startOfWorkDone();
        return;
    }

    TAppSettings& settings = AppSettings();
    // A definition file that cannot be read leaves the defaults; the operator's administrator
    // learns why on standard error.
    if (QString problem; !ReadDefinitionFile(settings, &problem) && !problem.isEmpty())
        std::fprintf(stderr, "ostrel: the definition file is not used: %s\n", qPrintable(problem));
    ParseCommandLine(settings);
    ApplyCommandLine(settings);
    ReadPasswordFromInput(settings, std::cin);
    SelectGuiLanguage(settings);
    // Qt's own buttons and dialogs speak the operator's language too.
    m_qtTexts.reset();
    m_qtTexts =
        std::make_unique<TInstalledTranslator>(LoadQtTranslation(PageLanguageCode(GuiLanguage())));

    if (AppMainWindow())
        HideBusyWindow();

    raise();
    activateWindow();
    HomeReset();
    emit startOfWorkDone();
}

void CMainFrame::HideBusyWindow()
{
    if (!m_busy)
        return;
    m_busy->SetActive(false);
    m_busy->HideBusy();
    m_busy->SetText(QString());
    EndWaitCursor();
}

int CMainFrame::HomeReset()
{
    if (!m_view)
        return 0;
    m_request.ResetFromCommandLine();
    return m_view->NavigateToPage(QStringLiteral("data.htm"), 1);
}

int CMainFrame::DataCheck()
{
    if (!m_view)
        return 0;
    m_view->ExchangeFields(COstrelView::ExchangeRead, &m_request);
    m_request.TidyUp();

    if (!CheckRequestValues(m_request, AppSettings().m_fieldStates))
        return 0;
    m_view->NavigateToPage(QStringLiteral("summary.htm"), 1);
    return 1;
}

int CMainFrame::CreateRequest()
{
    const SaveOutcome outcome = TrySaveRequestFile(AppSettings().m_outputPath, m_request);
    // A file that could not be written leaves the summary on screen with everything typed, so
    // that the operator can try again; leaving then writes nothing, as before.
    if (outcome == SaveOutcome::Failed)
        return 0;
    if (CMainFrame* main = AppMainWindow())
        QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
    return outcome == SaveOutcome::Written ? 1 : 0;
}

int CMainFrame::SaveRequestFile(const QString& path, const TDataRequest& data)
{
    return TrySaveRequestFile(path, data) == SaveOutcome::Written ? 1 : 0;
}

CMainFrame::SaveOutcome CMainFrame::TrySaveRequestFile(const QString& path,
                                                       const TDataRequest& data)
{
    QString target = path;
    if (target.isEmpty()) {
        QFileDialog dialog(this);
        dialog.setObjectName(QStringLiteral("SaveRequestDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        dialog.setNameFilter(QtFileFilter(LoadLangString(IDS_SAVE_FILTER)));
        dialog.selectFile(ProposedRequestFileName(QDateTime::currentDateTime()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return SaveOutcome::Cancelled;
        target = dialog.selectedFiles().constFirst();
    }
    if (!WriteOutputXml(data, target)) {
        ShowError(LoadLangString(IDS_SAVE_FAILED));
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Written;
}

void CMainFrame::BeginWaitCursor()
{
    if (m_waitCursor)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursor = true;
}

void CMainFrame::EndWaitCursor()
{
    if (!m_waitCursor)
        return;
    QApplication::restoreOverrideCursor();
    m_waitCursor = false;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (AppMainWindow() && m_busy)
        HideBusyWindow();
    EndWaitCursor();
    if (m_busy)
        m_busy->close();
    QMainWindow::closeEvent(event);
}

bool CMainFrame::event(QEvent* event)
{
    // An empty fly-by text brings the idle text of the message pane back.
    if (event->type() == QEvent::StatusTip &&
        static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) {
        statusBar()->clearMessage();
        return true;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
        ShowLockKeys(static_cast<QKeyEvent*>(event)->nativeModifiers());
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::ShowLockKeys()
{
    if (!m_lockKeys)
        return;
    if (const std::optional<quint32> mask = m_lockKeys())
        ShowLockKeys(*mask);
}

void CMainFrame::ShowLockKeys(quint32 x11Mask)
{
    m_capsPane->setText((x11Mask & kX11LockMask) ? QStringLiteral("CAP") : QString());
    m_numPane->setText((x11Mask & kX11NumLockMask) ? QStringLiteral("NUM") : QString());
}

} // namespace ostrel
