#include "host/CHostMainWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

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

QString ResultText(int result)
{
    switch (result) {
    case RA_RESULT_OK:
        return QStringLiteral("Generated (0)");
    case RA_RESULT_CANCELLED:
        return QStringLiteral("Cancelled (2)");
    case RA_RESULT_NOT_OFFERED:
        return QStringLiteral("Operation not offered (4)");
    default:
        return QStringLiteral("Failed (%1)").arg(result);
    }
}

} // namespace

CHostMainWindow::CHostMainWindow(const HostOptions& options, QWidget* parent)
    : QMainWindow(parent), m_options(options)
{
    setWindowTitle(QStringLiteral("rahost - registration office"));
    setObjectName(QStringLiteral("rahostMainWindow"));

    m_generators = new QTreeWidget;
    m_generators->setObjectName(QStringLiteral("generators"));
    m_generators->setRootIsDecorated(false);
    m_generators->setHeaderLabels({QStringLiteral("Identifier"), QStringLiteral("Name"),
                                   QStringLiteral("Group"), QStringLiteral("Number"),
                                   QStringLiteral("Kind"), QStringLiteral("Flags"),
                                   QStringLiteral("Version")});
    m_generators->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_log = new QPlainTextEdit;
    m_log->setObjectName(QStringLiteral("log"));
    m_log->setReadOnly(true);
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
    m_generators->setAccessibleName(QStringLiteral("Request generators"));
    m_log->setAccessibleName(QStringLiteral("Log"));

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* requestLabel = new QLabel(QStringLiteral("Certificate request"));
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

    m_generateAction = new QAction(QStringLiteral("&Generate..."), this);
    m_generateAction->setObjectName(QStringLiteral("generateAction"));
    m_generateAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(m_generateAction, &QAction::triggered, this, &CHostMainWindow::OnGenerate);
    auto* quit = new QAction(QStringLiteral("&Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&Request"));
    fileMenu->addAction(m_generateAction);
    fileMenu->addSeparator();
    fileMenu->addAction(quit);
    QToolBar* toolBar = addToolBar(QStringLiteral("Request"));
    toolBar->addAction(m_generateAction);
    connect(m_generators, &QTreeWidget::itemDoubleClicked, this, &CHostMainWindow::OnGenerate);

    statusBar();
    resize(1000, 640);
}

CHostMainWindow::~CHostMainWindow()
{
    m_session.Stop();
}

bool CHostMainWindow::StartSession(std::string& error)
{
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
    if (identifier.isEmpty()) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Select a generator first."));
        return;
    }
    const QString output =
        QFileDialog::getSaveFileName(this, QStringLiteral("Certificate request file"), QString(),
                                     QStringLiteral("Certificate requests (*.xml);;All files (*)"));
    if (output.isEmpty())
        return;
    GenerateTo(identifier, output);
}

int CHostMainWindow::GenerateTo(const QString& identifier, const QString& outputPath)
{
    m_request->clear();
    m_result->clear();
    m_generateAction->setEnabled(false);
    const std::string parameters = m_options.parameterText.toStdString();
    const int result = m_session.Generate(identifier.toStdString(), outputPath.toStdString(),
                                          m_options.hasParameterText ? &parameters : nullptr);
    m_generateAction->setEnabled(true);
    m_result->setText(ResultText(result));
    if (result == RA_RESULT_OK)
        ShowRequestFile(outputPath);
    return result;
}

void CHostMainWindow::ShowRequestFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_request->setPlainText(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        return;
    }
    m_request->setPlainText(QString::fromUtf8(file.readAll()));
}

int RunHostWindow(const HostOptions& options)
{
    HostOptions effective = options;
    if (effective.configPath.isEmpty()) {
        effective.configPath = QFileDialog::getOpenFileName(
            nullptr, QStringLiteral("Host configuration file"), QString(),
            QStringLiteral("Configuration (*.cfg *.ini);;All files (*)"));
        if (effective.configPath.isEmpty())
            return HOST_EXIT_FAILED;
    }
    CHostMainWindow window(effective);
    std::string error;
    if (!window.StartSession(error)) {
        QMessageBox::critical(nullptr, QStringLiteral("rahost"), QString::fromStdString(error));
        return HOST_EXIT_FAILED;
    }
    window.show();
    return QApplication::exec();
}
