// The busy window: a small frameless, always-on-top window with a text and a running progress
// bar, shown while the start of work reads its files. It stays out of the way of other
// applications: while it is active, a timer hides it when another application is in front and
// shows it again when the form program is.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

namespace ostrel {

class CBusyWindow : public QWidget
{
    Q_OBJECT

public:
    /// Period of the timer that follows the foreground window.
    static constexpr int kTimerPeriodMs = 500;

    /// `mainWindow` is the program's main window (may be null). `foregroundIsOwn` says whether
    /// the window in front counts as the program's own; by default it is the main window or a
    /// window whose title begins with "Nubrix", while this application is the active one.
    explicit CBusyWindow(QWidget* mainWindow, std::function<bool()> foregroundIsOwn = {});

    /// Sets the text above the progress bar.
    void SetText(const QString& text);
    /// Sets the progress to 0 and shows the window without activating it.
    void ShowBusy();
    /// Hides the window.
    void HideBusy();

    /// The busy-active flag: 1 while the window is meant to be on screen. The timer runs only
    /// while it is set.
    bool IsActive() const { return m_active; }
    void SetActive(bool active);

    /// One timer period: while active, shows the hidden window when the window in front is the
    /// program's own, hides the visible window when it is not, and advances the progress bar.
    void Tick();

    QString Text() const;

    /// The default rule of `foregroundIsOwn`.
    static bool DefaultForegroundIsOwn(const QWidget* mainWindow);

private:
    QWidget* m_mainWindow = nullptr;
    std::function<bool()> m_foregroundIsOwn;
    QLabel* m_text = nullptr;
    QProgressBar* m_progress = nullptr;
    QTimer m_timer;
    bool m_active = false;
};

} // namespace ostrel
