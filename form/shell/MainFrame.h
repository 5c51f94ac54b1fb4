// The form program's main window: the HTML view as its whole client area, a toolbar with the
// five commands, a status bar, the request data of the one client being entered, the busy
// window of the start of work, and the operations that the pages' pseudo-URLs start.
#pragma once

#include "form/model/DataRequest.h"
#include "form/shell/LockKeys.h"
#include "form/shell/ShellRules.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class TInstalledTranslator;

namespace ostrel {

class CBusyWindow;
class COstrelView;
class CToolBar24;

class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    /// `lockKeys` tells the state of the lock keys as an X11 modifier mask (nothing when it is
    /// not known); by default the window system is asked.
    explicit CMainFrame(std::function<std::optional<quint32>()> lockKeys = QueryX11ModifierMask);
    ~CMainFrame() override;

    /// Frame creation: the view, the icon, the toolbar, the status bar and the window's place
    /// (a tenth of the screen free on each side). False when a part cannot be made.
    bool Create();

    /// The active view (null before Create).
    COstrelView* View() const { return m_view; }
    /// The request data that every page operation works on.
    TDataRequest& RequestData() { return m_request; }
    CToolBar24* ToolBar() const { return m_toolBar; }
    CBusyWindow* BusyWindow() const { return m_busy.get(); }
    /// The action of a command (ID_GO_BACK, ID_REFRESH, ID_GO_HOME, ID_HELP, ID_APP_EXIT).
    QAction* CommandAction(int id) const;
    /// Runs a command as the toolbar or its accelerator would (a disabled command does nothing).
    void ExecuteCommand(int id);

    /// Posts the start of work; it runs once the event loop runs.
    void PostStartRequest();
    /// The start of work: busy window, browser check, definition file, command line, language,
    /// then the data page. `browserVersion` is the engine's version text.
    void StartRequest(const QString& browserVersion = BrowserVersionText());

    /// "URL_DATACHECK": reads the page, tidies the values, checks them one after the other and
    /// shows the summary page when all pass. 0 when a check failed (its message was shown).
    int DataCheck();
    /// "URL_CREATE_REQ": saves the request file, then closes the program, unless the file could
    /// not be written: the summary then stays for another try.
    int CreateRequest();
    /// Writes the request data to `path`; an empty path asks for a file first. 1 when written;
    /// 0 when the user cancelled (no message) or the file could not be written (message 32707).
    int SaveRequestFile(const QString& path, const TDataRequest& data);
    /// What became of a request file.
    enum class SaveOutcome
    {
        Written,
        Cancelled, ///< the file dialog was cancelled (no message)
        Failed,    ///< the file could not be written (message 32707 shown)
    };
    /// SaveRequestFile with the reason when nothing was written.
    SaveOutcome TrySaveRequestFile(const QString& path, const TDataRequest& data);
    /// Resets the request data from the command line and opens the data page.
    int HomeReset();

signals:
    /// The start of work has shown and painted the busy window and is about to read its files.
    void startOfWorkBegins();
    /// The start of work has run to its end (or stopped at the browser check).
    void startOfWorkDone();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateCommands();
    void CreateToolBar();
    void CreateStatusBar();
    void UpdateCommandStates();
    void BeginWaitCursor();
    void EndWaitCursor();
    void HideBusyWindow();
    /// Shows the lock keys' state as the window system tells it now.
    void ShowLockKeys();
    void ShowLockKeys(quint32 x11Mask);

    COstrelView* m_view = nullptr;
    CToolBar24* m_toolBar = nullptr;
    std::unique_ptr<CBusyWindow> m_busy;
    std::unique_ptr<TInstalledTranslator> m_qtTexts;
    TDataRequest m_request;

    QAction* m_back = nullptr;
    QAction* m_refresh = nullptr;
    QAction* m_home = nullptr;
    QAction* m_help = nullptr;
    QAction* m_exit = nullptr;

    QLabel* m_messagePane = nullptr;
    QLabel* m_requestPane = nullptr;
    QLabel* m_capsPane = nullptr;
    QLabel* m_numPane = nullptr;
    bool m_waitCursor = false;
    std::function<std::optional<quint32>()> m_lockKeys;
};

/// The application's main window (null when there is none).
CMainFrame* AppMainWindow();
/// Makes `frame` the application's main window (null: none).
void SetAppMainWindow(CMainFrame* frame);

} // namespace ostrel
