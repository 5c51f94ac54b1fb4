// Reference program of the ostrel benchmark: a bare QWebEngineView that shows one page file from
// disk, in the size and place of ostrel's main frame, and does nothing else. By default the engine
// is set up as the form program sets it up; with --default it is left as Qt sets it up by itself.
// Prints "ready" on standard error when the page has loaded ("failed" when it could not be
// loaded).
//   ostrel_bare_view [--default] /path/to/data_cs.htm
#include "form/shell/WebEngineSetup.h"

#include <QApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool asQtSetsItUp = argc > 1 && std::strcmp(argv[1], "--default") == 0;
    if (!asQtSetsItUp)
        ostrel::PrepareWebEngine();
    QApplication app(argc, argv);
    const char* page = argv[argc - 1];
    if (argc < (asQtSetsItUp ? 3 : 2)) {
        std::fputs("usage: ostrel_bare_view [--default] PAGE\n", stderr);
        return 2;
    }
    QWebEngineView view;
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool ok) {
        std::fputs(ok ? "ready\n" : "failed\n", stderr);
        std::fflush(stderr);
    });
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(page)));
    // The size and place of the form program's main frame: the screen less a tenth at each side.
    const QRect screen = app.primaryScreen()->geometry();
    view.setGeometry(screen.width() / 10, screen.height() / 10,
                     screen.width() - 2 * (screen.width() / 10),
                     screen.height() - 2 * (screen.height() / 10));
    view.show();
    return app.exec();
}
