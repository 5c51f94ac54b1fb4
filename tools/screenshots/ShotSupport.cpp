/*
 * Helpers that run a nested QEventLoop for the screenshot programs: WaitFor polls `done` every 20
 * ms until it holds or a single-shot timer ends the loop, Settle waits out the full time, and
 * ShootWindow grabs the window's frame rectangle from its screen.
 */
#include "tools/screenshots/ShotSupport.h"

#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    tick.start(20);
    loop.exec();
    // Checked once more after the loop, so the result is right even when the time ran out.
    return done();
}

void Settle(int ms)
{
    WaitFor([] { return false; }, ms);
}

bool Save(const QPixmap& shot, const QString& path)
{
    const bool saved = !shot.isNull() && shot.save(path, "PNG");
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

QPixmap ShootWindow(const QWidget& window)
{
    const QRect place = window.frameGeometry();
    return window.screen()->grabWindow(0, place.x(), place.y(), place.width(), place.height());
}
