// rahost's main window: the generators the plug-in lists, a Generate action, the log lines and
// status texts the plug-in sends, and a view of the written certificate-request file.
#pragma once

#include "host/HostOptions.h"
#include "host/THostSession.h"
#include "quendel/ra_plugin.h"

#include <QMainWindow>

class CCheckConnectionWindow;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;

class CHostMainWindow : public QMainWindow, public IHostWindow
{
    Q_OBJECT

public:
    explicit CHostMainWindow(const HostOptions& options, QWidget* parent = nullptr);
    ~CHostMainWindow() override;

    /// Loads the plug-in and lists its generators. Returns false with `error`.
    bool StartSession(std::string& error);

    /// IHostWindow: WM_HOST_LOG appends to the log pane, WM_HOST_STATUS shows or clears the
    /// status bar text.
    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam) override;
    QWidget* MainWidget() override { return this; }

    /// Runs generator `identifier` into `outputPath` and shows the written file. Returns the
    /// plug-in's return value.
    int GenerateTo(const QString& identifier, const QString& outputPath);

    /// The identifier of the selected generator (empty when none).
    QString SelectedIdentifier() const;

    const THostSession& Session() const { return m_session; }
    QTreeWidget* GeneratorList() const { return m_generators; }
    QPlainTextEdit* LogPane() const { return m_log; }
    QPlainTextEdit* RequestView() const { return m_request; }
    QAction* GenerateAction() const { return m_generateAction; }
    QAction* CheckConnectionAction() const { return m_checkAction; }
    /// The connection check's window, once the action opened it.
    CCheckConnectionWindow* CheckWindow() const { return m_checkWindow; }
    /// The Request menu: Generate and the other actions on requests, a separator, Quit.
    QMenu* RequestMenu() const { return m_requestMenu; }

private slots:
    void OnGenerate();
    /// Opens the connection check's window and runs the check on the configuration.
    void OnCheckConnection();

private:
    void ShowRequestFile(const QString& path);

    HostOptions m_options;
    THostSession m_session;
    QTreeWidget* m_generators = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QPlainTextEdit* m_request = nullptr;
    QLabel* m_result = nullptr;
    QAction* m_generateAction = nullptr;
    QAction* m_checkAction = nullptr;
    CCheckConnectionWindow* m_checkWindow = nullptr;
    QMenu* m_requestMenu = nullptr;
};

/// How rahost starts when no configuration is given.
enum class THostStart
{
    OpenConfiguration,
    Demo,
    Quit,
};

/// Asks the user whether to open a configuration file, start the demo, or quit.
THostStart AskHowToStart(QWidget* parent);

/// The folder file dialogs start in: the user's documents folder, else the home folder.
QString DocumentsFolder();

/// Runs the window for `options` (the application object must exist) until it is closed.
/// Without a configuration it first asks how to start (AskHowToStart): a chosen file, the demo,
/// or exit code 0. Returns the exit code of the application, 1 when the plug-in cannot be
/// started.
int RunHostWindow(const HostOptions& options);
