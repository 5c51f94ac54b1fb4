// ostrel, the form program: collects one client's certificate-request data in embedded pages
// and writes it as request-data XML to the file named by its reqfile argument.
#include "form/shell/OstrelApp.h"

int main(int argc, char** argv)
{
    ostrel::COstrelApp::PrepareProcess();
    ostrel::COstrelApp app(argc, argv);
    // The window system matches the windows with the desktop entry by this name.
    ostrel::COstrelApp::setDesktopFileName(QStringLiteral("org.quendel.ostrel"));
    if (!app.InitInstance())
        return app.ExitInstance();
    // The program sets no exit code of its own; the file it wrote is its result.
    const int result = app.exec();
    app.ExitInstance();
    return result;
}
