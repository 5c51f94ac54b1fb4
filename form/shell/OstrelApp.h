// The form program's application object: process preparation before it exists, the start-up
// up to the first page, and the exit.
#pragma once

#include "form/shell/QtMessageBoxes.h"

#include <QApplication>

#include <memory>

namespace ostrel {

class CMainFrame;

class COstrelApp : public QApplication
{
    Q_OBJECT

public:
    /// What has to happen before the application object exists: the "res" scheme is registered
    /// with the browser engine and the engine's settings are made.
    static void PrepareProcess();

    COstrelApp(int& argc, char** argv);
    ~COstrelApp() override;

    /// The start-up: message boxes, the main frame (view, toolbar, status bar, place), the title
    /// with the version, the work directory, then the frame is shown and the start of work is
    /// posted. False when the frame cannot be made.
    bool InitInstance();
    /// The exit: the main frame goes, then the settings.
    int ExitInstance();

    CMainFrame* MainFrame() const { return m_frame.get(); }

private:
    CQtMessageBoxes m_boxes;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace ostrel
