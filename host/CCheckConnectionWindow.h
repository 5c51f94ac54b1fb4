// The window that runs the connection check on rahost's configuration and shows its report. The
// check runs on a thread of its own, so the host's window keeps working while it waits for the
// server.
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class QThread;

class CCheckConnectionWindow : public QDialog
{
    Q_OBJECT

public:
    /// The check reads `configPath` and offers `certificateFile` and `keyFile` (PEM, may be
    /// empty) as the operator certificate, as rahost hands them to the plug-in.
    CCheckConnectionWindow(QString configPath, QString certificateFile, QString keyFile,
                           QWidget* parent = nullptr);
    ~CCheckConnectionWindow() override;

    /// Starts a check unless one is running.
    void Start();
    bool IsRunning() const { return m_thread != nullptr; }
    /// The report of the last check (empty while the first one runs).
    QString ReportText() const { return m_reportText; }
    /// The exit code of the last check (0: nothing failed), -1 before the first one ended.
    int ExitCode() const { return m_exitCode; }

signals:
    void Finished();

private:
    void OnThreadDone(const QString& report, int exitCode);

    QString m_configPath;
    QString m_certificateFile;
    QString m_keyFile;
    QPlainTextEdit* m_view = nullptr;
    QPushButton* m_again = nullptr;
    QThread* m_thread = nullptr;
    QString m_reportText;
    int m_exitCode = -1;
};
