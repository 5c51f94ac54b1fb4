// ostrel, the form program: collects one client's certificate-request data in embedded pages
// and writes it as request-data XML to the file named by its reqfile argument.
#include "form/data/ProgramHelp.h"
#include "form/shell/OstrelApp.h"
#include "form/shell/WebEngineSetup.h"
#include "platform/DisplayCheck.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Help and version need no display; they are answered before Qt starts.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    switch (ostrel::ProgramRequestOf(arguments)) {
    case ostrel::TProgramRequest::Help:
        std::fputs(qPrintable(ostrel::ProgramHelpText()), stdout);
        return 0;
    case ostrel::TProgramRequest::Version:
        std::fputs(qPrintable(ostrel::ProgramVersionText()), stdout);
        return 0;
    case ostrel::TProgramRequest::Run:
        break;
    }
    if (const std::string reason = MissingDisplayReason(CurrentDisplayEnvironment());
        !reason.empty()) {
        std::fprintf(stderr, "ostrel: %s\n", reason.c_str());
        return ExitNoDisplay;
    }

    ostrel::QuietDiagnostics(!qEnvironmentVariableIsEmpty(ostrel::DiagnosticsVariable) &&
                             qgetenv(ostrel::DiagnosticsVariable) != "0");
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
