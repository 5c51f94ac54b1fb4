// Reference program of the ostrel start-up benchmark: a bare QWebEngineView that shows one page
// file from disk and does nothing else. Prints "ready" on standard error when the page has
// loaded ("failed" when it could not be loaded).
//   ostrel_bare_view /path/to/data_cs.htm
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
    view.resize(1024, 768);
    view.show();
    return app.exec();
}
