#include "form/shell/WebEngineSetup.h"

#include <QCoreApplication>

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

} // namespace ostrel
