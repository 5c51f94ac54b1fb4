// The Qt waiter: a local event loop on the GUI thread that runs the engine's handed-over calls
// when the engine wakes it (a queued call, safe from any thread) and at least every 100 ms.
#include "plugin/ui/QtEngineWaiter.h"

#include "plugin/transport/TExchangeEngine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <thread>

namespace quendel {

namespace {

/// Longest time between two runs of the pump.
constexpr int PUMP_INTERVAL_MS = 100;

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool InPluginWindow(const QWidget& widget)
{
    const QWidget* window = widget.window();
    return window != nullptr && window->property(PLUGIN_WINDOW_PROPERTY).toBool();
}

bool IsOperatorInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

/// While the plug-in waits inside the host's call, the host must not be re-entered: input to its
/// windows is dropped, they are not closed, and Esc in them stops the exchange. The plug-in's
/// own windows are left alone. Input reaches a widget after its window, so deciding on widgets
/// covers both.
class TInputGuard : public QObject
{
public:
    TInputGuard() { QCoreApplication::instance()->installEventFilter(this); }
    ~TInputGuard() override { QCoreApplication::instance()->removeEventFilter(this); }
    TInputGuard(const TInputGuard&) = delete;
    TInputGuard& operator=(const TInputGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || InPluginWindow(*static_cast<QWidget*>(watched)))
            return false;
        // Esc stops the exchange, also where the host has made it a shortcut.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            AbortExchange();
            return true;
        }
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return IsOperatorInput(event->type());
    }
};

/// One wait in a local event loop.
class TQtWait
{
public:
    explicit TQtWait(const std::function<bool()>& pump) : m_pump(pump)
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_loop, [this] { Pump(); });
    }
    TQtWait(const TQtWait&) = delete;
    TQtWait& operator=(const TQtWait&) = delete;

    void Run()
    {
        // Texts set just before the exchange (the host's status, the dialog's state) are painted
        // before the wait starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const TInputGuard guard;
        Pump();
        if (m_ended)
            return;
        m_timer.start(PUMP_INTERVAL_MS);
        m_loop.exec();
        m_timer.stop();
    }

    /// Runs the handed-over calls; a box among them runs its own loop, in which the timer's
    /// pumps wait for it.
    void Pump()
    {
        if (m_ended || m_pumping)
            return;
        m_pumping = true;
        const bool goOn = m_pump();
        m_pumping = false;
        if (!goOn) {
            m_ended = true;
            m_loop.quit();
        }
    }

private:
    const std::function<bool()>& m_pump;
    QEventLoop m_loop;
    QTimer m_timer;
    bool m_ended = false;
    bool m_pumping = false;
};

class TQtEngineWaiter : public IEngineWaiter
{
public:
    void Wait(const std::function<bool()>& pump) override
    {
        if (!OnGuiThread()) {
            PlainEngineWaiter().Wait(pump);
            return;
        }
        TQtWait wait(pump);
        TQtWait* previous = m_current;
        m_current = &wait;
        wait.Run();
        m_current = previous;
    }

    void Wake() override
    {
        PlainEngineWaiter().Wake();
        // One queued call at a time is enough: it runs every call handed over until then.
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || m_wakePending.exchange(true))
            return;
        QMetaObject::invokeMethod(
            app,
            [this] {
                m_wakePending = false;
                if (m_current != nullptr)
                    m_current->Pump();
            },
            Qt::QueuedConnection);
    }

private:
    TQtWait* m_current = nullptr; ///< the innermost wait on the GUI thread
    std::atomic<bool> m_wakePending{false};
};

} // namespace

IEngineWaiter& QtEngineWaiter()
{
    static TQtEngineWaiter waiter;
    return waiter;
}

void PauseWithEvents(std::chrono::milliseconds duration)
{
    if (!OnGuiThread()) {
        std::this_thread::sleep_for(duration);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    const TInputGuard guard;
    loop.exec();
}

} // namespace quendel
