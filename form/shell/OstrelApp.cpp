#include "form/shell/OstrelApp.h"

#include "form/data/AppSettings.h"
#include "form/shell/AssistiveTechnology.h"
#include "form/shell/MainFrame.h"
#include "form/shell/ResScheme.h"
#include "form/shell/ShellRules.h"
#include "form/shell/WebEngineSetup.h"

namespace ostrel {

void COstrelApp::PrepareProcess()
{
    PrepareWebEngine();
    RegisterResScheme();
}

COstrelApp::COstrelApp(int& argc, char** argv) : QApplication(argc, argv) {}

COstrelApp::~COstrelApp()
{
    ExitInstance();
}

bool COstrelApp::InitInstance()
{
    SetMessageBoxes(&m_boxes);

    // The engine builds the pages' accessibility tree only when told, before its first page,
    // and it is told only when a screen reader listens: the tree costs time with every change.
    if (AssistiveTechnologyListens())
        ExposePagesToAssistiveTechnology();

    m_frame = std::make_unique<CMainFrame>();
    if (!m_frame->Create()) {
        m_frame.reset();
        return false;
    }
    SetAppMainWindow(m_frame.get());
    m_frame->setWindowTitle(TitleWithVersion(m_frame->windowTitle()));

    LocateWorkDirectory(AppSettings());

    // The place is that of the whole window, frame included.
    const QRect place = m_frame->geometry();
    m_frame->show();
    const QMargins frame(m_frame->geometry().left() - m_frame->frameGeometry().left(),
                         m_frame->geometry().top() - m_frame->frameGeometry().top(),
                         m_frame->frameGeometry().right() - m_frame->geometry().right(),
                         m_frame->frameGeometry().bottom() - m_frame->geometry().bottom());
    if (!frame.isNull())
        m_frame->setGeometry(place.marginsRemoved(frame));
    m_frame->PostStartRequest();
    return true;
}

int COstrelApp::ExitInstance()
{
    if (m_frame) {
        SetAppMainWindow(nullptr);
        m_frame.reset();
    }
    SetMessageBoxes(nullptr);
    DeleteAppSettings();
    return 0;
}

} // namespace ostrel
