#include "form/shell/WebEngineSetup.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace ostrel {

void PrepareWebEngine()
{
    // The browser engine cannot sandbox its page processes under the super-user; it refuses to
    // start there unless told to run without the sandbox.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine draws the page in software; OpenGL would only carry the finished picture to the
    // window. On a machine without a graphics driver that OpenGL is Mesa's software renderer with
    // LLVM, about 40 MiB in the program's own process for the same picture. So Qt Quick, which
    // holds the view, draws with its software back end, and the X11 platform loads no OpenGL.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void QuietDiagnostics(bool show)
{
    if (show)
        return;
    // Qt's messages (page script consoles, engine warnings): only a fatal one still counts.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::fputs(qPrintable(text + u'\n'), stderr);
            std::abort();
        }
    });
    // The engine's own log lines, from every process it starts: fatal ones only.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level")) {
        flags += flags.isEmpty() ? "--log-level=3" : " --log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

} // namespace ostrel
