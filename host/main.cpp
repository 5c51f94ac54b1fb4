// rahost: the reference registration-office host for the quendel plug-in.
#include "host/CHostMainWindow.h"
#include "host/Demo.h"
#include "host/HostCommandLine.h"
#include "host/HostOptions.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rahost"));
    QApplication::setApplicationDisplayName(QStringLiteral("rahost"));

    HostOptions options;
    QString error;
    bool help = false;
    QStringList arguments = QApplication::arguments().mid(1);
    const bool demo = arguments.removeAll(QStringLiteral("--demo")) > 0;
    if (!ParseHostOptions(arguments, QApplication::applicationDirPath(), options, error, help)) {
        std::cerr << "rahost: " << error.toStdString() << "\n\n"
                  << HostUsage().toStdString() << DemoUsage().toStdString();
        return HOST_EXIT_FAILED;
    }
    if (help) {
        std::cout << HostUsage().toStdString() << DemoUsage().toStdString();
        return HOST_EXIT_OK;
    }
    if (demo)
        return RunHostDemo(options);
    if (options.CommandLineMode())
        return RunCommandLine(options, std::cerr);
    return RunHostWindow(options);
}
