// rahost: the reference registration-office host for the quendel plug-in.
#include "host/CHostMainWindow.h"
#include "host/Demo.h"
#include "host/HostCommandLine.h"
#include "host/HostOptions.h"
#include "host/HostTexts.h"
#include "platform/DisplayCheck.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QFileInfo>

#include <iostream>

int main(int argc, char* argv[])
{
    // The command line is read before the application object exists: help, version and usage
    // errors need no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    HostOptions options;
    QString error;
    THostRequest request = THostRequest::Run;
    if (!ParseHostOptions(arguments, programDir, options, error, request)) {
        std::cerr << "rahost: " << error.toStdString() << " (see rahost --help)\n";
        return HOST_EXIT_USAGE;
    }
    if (request == THostRequest::Help) {
        std::cout << HostUsage().toStdString();
        return HOST_EXIT_OK;
    }
    if (request == THostRequest::Version) {
        std::cout << HostVersion().toStdString();
        return HOST_EXIT_OK;
    }

    if (const std::string reason = MissingDisplayReason(CurrentDisplayEnvironment());
        !reason.empty()) {
        std::cerr << "rahost: " << reason << '\n';
        return ExitNoDisplay;
    }

    // Qt gets no argument: rahost has read its command line above, and Qt would take some of
    // rahost's options for its own ("--plugin FILE" as a Qt plug-in to load).
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("rahost"));
    QApplication::setApplicationDisplayName(QStringLiteral("rahost"));
    QApplication::setDesktopFileName(QStringLiteral("org.quendel.rahost"));
    // rahost's texts and Qt's own in the session's language, or in the demo's.
    THostLanguage language = SessionHostLanguage();
    if (options.demo && !options.demoLanguage.isEmpty())
        ParseHostLanguage(options.demoLanguage, language);
    const auto translation = LoadHostLanguage(language);
    if (options.demo)
        return RunHostDemo(options);
    if (options.CommandLineMode()) {
        const QString platform = QGuiApplication::platformName();
        options.unattended = platform == QLatin1String("offscreen") ||
                             platform == QLatin1String("minimal");
        return RunCommandLine(options, std::cerr);
    }
    return RunHostWindow(options);
}
