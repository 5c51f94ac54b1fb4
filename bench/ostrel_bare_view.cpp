// Reference program of the ostrel start-up benchmark: a bare QWebEngineView that shows one page
// file from disk and does nothing else, with the engine set up as the form program sets it up.
// Prints "ready" on standard error when the page has loaded ("failed" when it could not be
// loaded).
//   ostrel_bare_view /path/to/data_cs.htm
#include "form/shell/WebEngineSetup.h"

#include <QApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    ostrel::PrepareWebEngine();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: ostrel_bare_view PAGE\n", stderr);
        return 2;
    }
    QWebEngineView view;
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool ok) {
        std::fputs(ok ? "ready\n" : "failed\n", stderr);
        std::fflush(stderr);
    });
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    // The size and place of the form program's main frame: the screen less a tenth at each side.
    const QRect screen = app.primaryScreen()->geometry();
    view.setGeometry(screen.width() / 10, screen.height() / 10,
                     screen.width() - 2 * (screen.width() / 10),
                     screen.height() - 2 * (screen.height() / 10));
    view.show();
    return app.exec();
}
