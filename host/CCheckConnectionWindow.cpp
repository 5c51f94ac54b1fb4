/*
 * Runs the connection check on a worker thread and shows its report in a read-only text pane.
 * Start refuses while m_thread is set and disables Check again. The thread reads the
 * configuration, sets the certificate and key, runs the check, and posts the report text and exit
 * code back as a queued call. OnThreadDone runs on the window's thread: it joins and deletes the
 * worker, stores and shows the report, re-enables the button and emits Finished. The destructor
 * waits for a worker still running.
 */
#include "host/CCheckConnectionWindow.h"

#include "check/CheckConfig.h"
#include "check/TConnectionCheck.h"
#include "host/HostTexts.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

CCheckConnectionWindow::CCheckConnectionWindow(QString configPath, QString certificateFile,
                                               QString keyFile, QWidget* parent)
    : QDialog(parent), m_configPath(std::move(configPath)),
      m_certificateFile(std::move(certificateFile)), m_keyFile(std::move(keyFile))
{
    setWindowTitle(HostText("Connection check"));
    m_view = new QPlainTextEdit;
    m_view->setObjectName(QStringLiteral("report"));
    m_view->setReadOnly(true);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    m_again = buttons->addButton(HostText("Check &again"), QDialogButtonBox::ActionRole);
    connect(m_again, &QPushButton::clicked, this, &CCheckConnectionWindow::Start);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addWidget(buttons);
    resize(960, 600);
}

CCheckConnectionWindow::~CCheckConnectionWindow()
{
    // The check cannot be stopped from outside; it ends within the configured time-outs.
    if (m_thread != nullptr) {
        // The worker cannot be interrupted, so destruction blocks until the check returns.
        m_thread->wait();
        delete m_thread;
    }
}

void CCheckConnectionWindow::Start()
{
    // A second request while a check runs is ignored; the disabled button normally prevents it as
    // well.
    if (m_thread != nullptr)
        return;
    m_again->setEnabled(false);
    m_view->setPlainText(HostText("Checking the connection of %1 ...").arg(m_configPath));
    // The paths are converted here, on the window's thread, and captured by value, so the worker
    // never reads the QString members.
    const std::string config = m_configPath.toStdString();
    const std::string cert = m_certificateFile.toStdString();
    const std::string key = m_keyFile.toStdString();
    m_thread = QThread::create([this, config, cert, key] {
        quendel::check::TCheckInput input = quendel::check::ReadCheckInput(config);
        input.certificateFile = cert;
        input.keyFile = key;
        const quendel::check::TCheckReport report =
            quendel::check::TConnectionCheck(std::move(input)).Run();
        const QString text = QString::fromStdString(report.Text());
        const int exitCode = report.ExitCode();
        // Queued, with this as context, so OnThreadDone and all widget updates run on the window's
        // thread and not on the worker.
        QMetaObject::invokeMethod(
            this, [this, text, exitCode] { OnThreadDone(text, exitCode); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

void CCheckConnectionWindow::OnThreadDone(const QString& report, int exitCode)
{
    // The worker has posted its result as its last step; waiting makes sure it has returned before
    // the QThread is deleted.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_reportText = report;
    m_exitCode = exitCode;
    m_view->setPlainText(report);
    m_again->setEnabled(true);
    emit Finished();
}
