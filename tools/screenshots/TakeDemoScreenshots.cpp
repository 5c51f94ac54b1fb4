// Takes the demo's pictures of docs/ from the real demo (rahost --demo): the host window, the
// form program as an activation opens it, the request-number dialog, the processing dialog of a
// reactivation and the host window with the written request, in Czech and in English. The host
// runs in this process with the plug-in loaded as rahost loads it; the form program is the real
// one beside this program. Run it under an X server (scripts/screenshots.sh).
//
//   take_demo_screenshots OUTPUT_DIR
#include "host/CHostMainWindow.h"
#include "host/Demo.h"
#include "host/HostTexts.h"
#include "platform/QtTranslations.h"
#include "tools/screenshots/ShotSupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <xcb/xcb.h>

#include <signal.h>

namespace {

// The processes this one started (the plug-in's form program), from /proc.
QList<qint64> ChildProcesses()
{
    QList<qint64> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(QCoreApplication::applicationPid());
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + u'/' + task + QStringLiteral("/children"));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& pid : file.readAll().split(' '))
                if (!pid.trimmed().isEmpty())
                    children << pid.trimmed().toLongLong();
    }
    return children;
}

// The whole screen as the X server has it; usable from any thread (Qt's screen grab is not).
QImage GrabScreenFromXServer()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    QImage image;
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                          screen->width_in_pixels, screen->height_in_pixels, ~0u),
            nullptr);
        if (reply && reply->depth == 24) {
            // 24-bit colour in 32-bit pixels, as QImage::Format_RGB32 has them.
            image = QImage(xcb_get_image_data(reply), screen->width_in_pixels,
                           screen->height_in_pixels, QImage::Format_RGB32)
                        .copy();
        }
        std::free(reply);
    }
    xcb_disconnect(connection);
    return image;
}

bool ShootDemo(const QString& outDir, THostLanguage language)
{
    const QString lang = HostLanguageCode(language);
    const auto qtTexts = LoadHostLanguage(language);
    const QString programDir = QCoreApplication::applicationDirPath();
    HostOptions options;
    options.formProgramDir = programDir;
    options.pluginPath = DefaultPluginPath(programDir);
    THostDemo demo(language);
    QString error;
    if (!demo.Start(options, error)) {
        std::fprintf(stderr, "demo: %s\n", qPrintable(error));
        return false;
    }
    bool ok = true;
    {
        CHostMainWindow window(options);
        std::string startError;
        if (!window.StartSession(startError)) {
            std::fprintf(stderr, "demo: %s\n", startError.c_str());
            return false;
        }
        ShowDemoInfo(window, demo.WelcomeText(options));
        window.resize(1000, 640);
        window.move(10, 10);
        window.show();
        Settle();
        ok = Save(ShootWindow(window), outDir + "/demo-host-" + lang + ".png") && ok;

        // An activation: the form program opens over the host in the demo's language. The host's
        // thread waits for it inside the plug-in, so a thread of its own takes the picture of
        // the whole screen from the X server and then ends the form unfilled (the run is
        // cancelled).
        std::thread shooter([&] {
            std::this_thread::sleep_for(std::chrono::seconds(10));
            ok = Save(QPixmap::fromImage(GrabScreenFromXServer()),
                      outDir + "/demo-form-" + lang + ".png") &&
                 ok;
            for (const qint64 pid : ChildProcesses())
                ::kill(static_cast<pid_t>(pid), SIGTERM);
        });
        const QString output = QDir(demo.FolderPath()).filePath(QStringLiteral("request.xml"));
        window.GenerateTo(QStringLiteral("QUENDEL"), output);
        shooter.join();

        // A reactivation of the request that is ready at the first poll.
        QString shotOf;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() == shotOf)
                return;
            shotOf = modal->objectName();
            Settle();
            if (shotOf == QLatin1String("3004")) {
                modal->findChild<QLineEdit*>(QStringLiteral("3020"))
                    ->setText(QStringLiteral("900001"));
                Settle(300);
                ok = Save(ShootWindow(*modal), outDir + "/demo-request-number-" + lang + ".png") &&
                     ok;
                modal->findChild<QPushButton*>(QStringLiteral("1"))->click();
            } else if (shotOf == QLatin1String("3002")) {
                ok =
                    Save(ShootWindow(*modal), outDir + "/demo-reactivation-" + lang + ".png") && ok;
            }
        });
        watch.start(100);
        ok = window.GenerateTo(QStringLiteral("QUENDEL_REACTIVATON"), output) == 0 && ok;
        watch.stop();
        Settle();
        ok = Save(ShootWindow(window), outDir + "/demo-result-" + lang + ".png") && ok;
    }
    demo.Stop();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: take_demo_screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(outDir);
    bool ok = ShootDemo(outDir, THostLanguage::Czech);
    ok = ShootDemo(outDir, THostLanguage::English) && ok;
    return ok ? 0 : 1;
}
