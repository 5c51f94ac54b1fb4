/*
 * Implements rahost's main window and its start-up flow. StartSession starts the plug-in session
 * and fills the generator list. It preselects the first virtual generator. Generate, from the
 * menu, the toolbar or a double-click, asks for an output file. GenerateTo then calls the session
 * synchronously, shows the result code and, on success, the written file. SendMessage is the
 * IHostWindow entry through which the plug-in sends log lines and status texts. RunHostWindow asks
 * how to start until a configuration is chosen, or hands over to the demo, or quits. The
 * connection-check window is created on first use and reused.
 */
#include "host/CHostMainWindow.h"

#include "host/CCheckConnectionWindow.h"
#include "host/Demo.h"
#include "host/HostTexts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column indices of the generator list; the order must match the header labels set in the
// constructor.
enum Column
{
    ColumnIdentifier,
    ColumnName,
    ColumnGroup,
    ColumnNumber,
    ColumnKind,
    ColumnFlags,
    ColumnVersion
};

// Known results show their number in the text; any other value is formatted into the failure text,
// so result 7 gives "Failed (7)".
QString ResultText(int result)
{
    switch (result) {
    case RA_RESULT_OK:
        return HostText("Generated (0)");
    case RA_RESULT_CANCELLED:
        return HostText("Cancelled (2)");
    case RA_RESULT_NOT_OFFERED:
        return HostText("Operation not offered (4)");
    default:
        return HostText("Failed (%1)").arg(result);
    }
}

} // namespace

// Falls back to the home folder when the documents location is not an existing folder, including
// when it is empty.
QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

CHostMainWindow::CHostMainWindow(const HostOptions& options, QWidget* parent)
    : QMainWindow(parent), m_options(options)
{
    setWindowTitle(HostText("rahost - registration office"));
    setObjectName(QStringLiteral("rahostMainWindow"));

    m_generators = new QTreeWidget;
    m_generators->setObjectName(QStringLiteral("generators"));
    m_generators->setRootIsDecorated(false);
    m_generators->setHeaderLabels({HostText("Identifier"), HostText("Name"), HostText("Group"),
                                   HostText("Number"), HostText("Kind"), HostText("Flags"),
                                   HostText("Version")});
    m_generators->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_log = new QPlainTextEdit;
    m_log->setObjectName(QStringLiteral("log"));
    m_log->setReadOnly(true);
    // Caps the log at 10000 lines; older lines are dropped as new ones arrive.
    m_log->setMaximumBlockCount(10000);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_request = new QPlainTextEdit;
    m_request->setObjectName(QStringLiteral("request"));
    m_request->setReadOnly(true);
    m_request->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_result = new QLabel;
    m_result->setObjectName(QStringLiteral("result"));

    // Names for assistive technology: the panes carry no visible label of their own, the request
    // pane is named by the label above it.
    m_generators->setAccessibleName(HostText("Request generators"));
    m_log->setAccessibleName(HostText("Log"));

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* requestLabel = new QLabel(HostText("Certificate request"));
    // The buddy lets the label's mnemonic move focus to the request view.
    requestLabel->setBuddy(m_request);
    m_request->setAccessibleName(requestLabel->text());
    rightLayout->addWidget(requestLabel);
    rightLayout->addWidget(m_result);
    rightLayout->addWidget(m_request);

    auto* top = new QSplitter(Qt::Horizontal);
    top->addWidget(m_generators);
    top->addWidget(right);
    auto* main = new QSplitter(Qt::Vertical);
    main->addWidget(top);
    main->addWidget(m_log);
    setCentralWidget(main);

    m_generateAction = new QAction(HostText("&Generate..."), this);
    m_generateAction->setObjectName(QStringLiteral("generateAction"));
    m_generateAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(m_generateAction, &QAction::triggered, this, &CHostMainWindow::OnGenerate);
    auto* quit = new QAction(HostText("&Quit"), this);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    m_checkAction = new QAction(HostText("Check &connection…"), this);
    m_checkAction->setObjectName(QStringLiteral("checkConnectionAction"));
    connect(m_checkAction, &QAction::triggered, this, &CHostMainWindow::OnCheckConnection);

    // The Request menu: the actions on requests, then a separator and Quit.
    m_requestMenu = menuBar()->addMenu(HostText("&Request"));
    m_requestMenu->setObjectName(QStringLiteral("requestMenu"));
    m_requestMenu->addAction(m_generateAction);
    m_requestMenu->addAction(m_checkAction);
    m_requestMenu->addSeparator();
    m_requestMenu->addAction(quit);
    QToolBar* toolBar = addToolBar(HostText("Request"));
    toolBar->addAction(m_generateAction);
    // Double-clicking a row runs the same flow as the Generate action on the current row.
    connect(m_generators, &QTreeWidget::itemDoubleClicked, this, &CHostMainWindow::OnGenerate);

    // Creates the status bar now, so that SendMessage and the status texts have one from the
    // start.
    statusBar();
    resize(1000, 640);
}

void CHostMainWindow::OnCheckConnection()
{
    // Created once with this window as parent and reused; Start does nothing if a check is still
    // running.
    if (m_checkWindow == nullptr)
        m_checkWindow = new CCheckConnectionWindow(m_options.configPath, m_options.certificateFile,
                                                   m_options.keyFile, this);
    m_checkWindow->show();
    m_checkWindow->raise();
    m_checkWindow->Start();
}

CHostMainWindow::~CHostMainWindow()
{
    // Stops the plug-in session while the window and its panes still exist, before members and
    // bases are destroyed.
    m_session.Stop();
}

bool CHostMainWindow::StartSession(std::string& error)
{
    // Cleared first, so a repeated call does not list the generators twice, and a failed start
    // leaves the list empty.
    m_generators->clear();
    if (!m_session.Start(m_options, this, error))
        return false;
    for (const THostGeneratorInfo& info : m_session.Generators()) {
        auto* item = new QTreeWidgetItem(m_generators);
        item->setText(ColumnIdentifier, QString::fromStdString(info.identifier));
        item->setText(ColumnName, QString::fromStdString(info.name));
        item->setText(ColumnGroup, QString::fromStdString(info.group));
        item->setText(ColumnNumber, QString::number(info.number));
        item->setText(ColumnKind, QString::number(info.kind));
        item->setText(ColumnFlags, QString::fromStdString(info.flagText));
        item->setText(ColumnVersion,
                      QStringLiteral("%1.%2").arg(info.majorVersion).arg(info.minorVersion));
    }
    // The first generator that produces requests is the usual choice.
    for (int i = 0; i < m_generators->topLevelItemCount(); ++i) {
        // Row i maps to Generators()[i] because the rows were just added one per entry, in order.
        // When no generator is virtual, nothing is selected.
        if (m_session.Generators()[static_cast<std::size_t>(i)].isVirtual) {
            m_generators->setCurrentItem(m_generators->topLevelItem(i));
            break;
        }
    }
    return true;
}

std::intptr_t CHostMainWindow::SendMessage(unsigned message, std::uintptr_t wParam,
                                           std::intptr_t lParam)
{
    // For both handled messages, lParam carries a pointer to a UTF-8 text; a null pointer is
    // ignored.
    const char* text = reinterpret_cast<const char*>(lParam);
    if (message == WM_HOST_LOG) {
        if (text)
            m_log->appendPlainText(QString::fromUtf8(text));
        return 0;
    }
    if (message == WM_HOST_STATUS) {
        if (wParam == HOST_STATUS_SHOW && text)
            statusBar()->showMessage(QString::fromUtf8(text));
        else if (wParam == HOST_STATUS_CLEAR)
            statusBar()->clearMessage();
        return 0;
    }
    // Messages the window does not handle are acknowledged with 0 as well.
    return 0;
}

QString CHostMainWindow::SelectedIdentifier() const
{
    const QTreeWidgetItem* item = m_generators->currentItem();
    return item ? item->text(ColumnIdentifier) : QString();
}

void CHostMainWindow::OnGenerate()
{
    const QString identifier = SelectedIdentifier();
    // Without a selected row there is no identifier to pass to the plug-in.
    if (identifier.isEmpty()) {
        QMessageBox::information(this, windowTitle(), HostText("Select a generator first."));
        return;
    }
    // The user's documents folder: the current directory may be a temporary one (the demo's).
    const QString output =
        QFileDialog::getSaveFileName(this, HostText("Certificate request file"), DocumentsFolder(),
                                     HostText("Certificate requests (*.xml)") +
                                         QStringLiteral(";;") + HostText("All files (*)"));
    // An empty name means the dialog was cancelled.
    if (output.isEmpty())
        return;
    GenerateTo(identifier, output);
}

int CHostMainWindow::GenerateTo(const QString& identifier, const QString& outputPath)
{
    m_request->clear();
    m_result->clear();
    // Generate runs synchronously; the action stays disabled until it returns.
    m_generateAction->setEnabled(false);
    const std::string parameters = m_options.parameterText.toStdString();
    const int result = m_session.Generate(identifier.toStdString(), outputPath.toStdString(),
                                          m_options.hasParameterText ? &parameters : nullptr);
    m_generateAction->setEnabled(true);
    m_result->setText(ResultText(result));
    // Only a successful run has a file to show; otherwise the request pane stays cleared.
    if (result == RA_RESULT_OK)
        ShowRequestFile(outputPath);
    return result;
}

void CHostMainWindow::ShowRequestFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A read error is shown in the request pane in place of the file.
        m_request->setPlainText(HostText("Cannot read %1: %2").arg(path, file.errorString()));
        return;
    }
    // The whole file is read and decoded as UTF-8.
    m_request->setPlainText(QString::fromUtf8(file.readAll()));
}

THostStart AskHowToStart(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("rahost"),
                    HostText("rahost needs a configuration file that names the MSS server and the "
                             "plug-in's settings. Open one, or start the demo: an MSS simulator "
                             "inside rahost with a configuration of its own."),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("startChoice"));
    QPushButton* open = box.addButton(HostText("&Open configuration..."), QMessageBox::AcceptRole);
    open->setObjectName(QStringLiteral("openConfiguration"));
    QPushButton* demo = box.addButton(HostText("Start the &demo"), QMessageBox::ActionRole);
    demo->setObjectName(QStringLiteral("startDemo"));
    box.addButton(QMessageBox::Close)->setObjectName(QStringLiteral("close"));
    // Enter chooses Open configuration.
    box.setDefaultButton(open);
    box.exec();
    if (box.clickedButton() == open)
        return THostStart::OpenConfiguration;
    if (box.clickedButton() == demo)
        return THostStart::Demo;
    // Close, or closing the box another way, means quit.
    return THostStart::Quit;
}

int RunHostWindow(const HostOptions& options)
{
    HostOptions effective = options;
    // Without a configuration the user chooses: a file, the demo, or to quit.
    while (effective.configPath.isEmpty()) {
        switch (AskHowToStart(nullptr)) {
        case THostStart::OpenConfiguration:
            effective.configPath = QFileDialog::getOpenFileName(
                nullptr, HostText("Host configuration file"), DocumentsFolder(),
                HostText("Configuration (*.cfg *.ini)") + QStringLiteral(";;") +
                    HostText("All files (*)"));
            break;
        case THostStart::Demo:
            return RunHostDemo(effective);
        case THostStart::Quit:
            // Quitting at this point is not a failure.
            return HOST_EXIT_OK;
        }
    }
    CHostMainWindow window(effective);
    std::string error;
    // The window is not shown when the plug-in cannot be started; the error goes to a message box.
    if (!window.StartSession(error)) {
        QMessageBox::critical(nullptr, QStringLiteral("rahost"), QString::fromStdString(error));
        return HOST_EXIT_FAILED;
    }
    window.show();
    // The window lives on the stack, so it must stay in this scope until the event loop ends.
    return QApplication::exec();
}
