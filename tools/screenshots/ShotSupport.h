// What both screenshot programs do between windows: let the event loop run until something
// holds, take a window as the screen shows it, save a picture and say so.
#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QWidget;

/// Runs the event loop until `done` holds or `ms` have passed; returns whether it holds.
bool WaitFor(const std::function<bool()>& done, int ms = 30000);

/// Lets the windows finish painting what they were given.
void Settle(int ms = 700);

/// Saves `shot` as PNG at `path` and says on stderr whether it was written.
bool Save(const QPixmap& shot, const QString& path);

/// The part of the screen where `window` is, frame included, as the operator sees it.
QPixmap ShootWindow(const QWidget& window);
