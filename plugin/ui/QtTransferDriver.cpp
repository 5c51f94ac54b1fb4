// The Qt transfer driver: libcurl's multi interface on QSocketNotifier and QTimer, in a local event
// loop of the GUI thread. No thread of its own: libcurl's callbacks, the certificate checks and
// the operator's dialogs all stay on the GUI thread, as they were when the exchange blocked it.
#include "plugin/ui/QtTransferDriver.h"

#include "plugin/transport/CurlHandles.h"
#include "plugin/transport/TInetTransfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <climits>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace quendel {

namespace {

/// Longest time between two looks at `keepGoing` (time limits, the operator's stop).
constexpr int CHECK_INTERVAL_MS = 100;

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

/// One transfer driven from a local event loop.
class TQtTransferRun
{
public:
    TQtTransferRun(CURL* easy, const ITransferDriver::TKeepGoing& keepGoing)
        : m_easy(easy), m_keepGoing(keepGoing), m_multi(curl_multi_init())
    {
        m_curlTimer.setSingleShot(true);
        QObject::connect(&m_curlTimer, &QTimer::timeout, &m_loop,
                         [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
        QObject::connect(&m_checkTimer, &QTimer::timeout, &m_loop, [this] { Check(false); });
    }
    TQtTransferRun(const TQtTransferRun&) = delete;
    TQtTransferRun& operator=(const TQtTransferRun&) = delete;

    CURLcode Run()
    {
        if (!m_multi)
            return CURLE_OUT_OF_MEMORY;
        CURLM* multi = m_multi.get();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, OnSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, OnTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);

        // Texts set just before the exchange (the host's status, the dialog's state) are painted
        // before it starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);

        const TInputGuard guard;
        m_entry = std::make_unique<TCurlMultiEntry>(multi, m_easy);
        if (!m_entry->Added()) {
            m_entry.reset();
            return CURLE_FAILED_INIT;
        }
        m_checkTimer.start(CHECK_INTERVAL_MS);
        Act(CURL_SOCKET_TIMEOUT, 0);
        if (!m_ended)
            m_loop.exec();
        m_checkTimer.stop();
        m_curlTimer.stop();
        // Removing the handle stops a transfer that still runs and closes its connection; its
        // sockets are given back through OnSocket, so this comes before the callbacks go.
        m_entry.reset();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, nullptr);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, nullptr);
        return m_stopped ? CURLE_ABORTED_BY_CALLBACK : m_result;
    }

    /// Asks `keepGoing` and stops the transfer when it says so.
    void Check(bool stirred)
    {
        if (!m_ended && !m_keepGoing(stirred))
            End(true);
    }

private:
    struct TSocketNotifiers
    {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* user, void* socketData)
    {
        (void)easy;
        (void)socketData;
        auto* run = static_cast<TQtTransferRun*>(user);
        if (what == CURL_POLL_REMOVE) {
            run->Forget(socket);
        } else {
            TSocketNotifiers& notifiers = run->m_sockets[socket];
            run->Watch(notifiers.read, socket, QSocketNotifier::Read, (what & CURL_POLL_IN) != 0);
            run->Watch(notifiers.write, socket, QSocketNotifier::Write,
                       (what & CURL_POLL_OUT) != 0);
        }
        return 0;
    }

    static int OnTimer(CURLM* multi, long timeoutMs, void* user)
    {
        (void)multi;
        auto* run = static_cast<TQtTransferRun*>(user);
        // libcurl must not be called back from here: a zero time-out runs on the next turn.
        if (timeoutMs < 0)
            run->m_curlTimer.stop();
        else
            run->m_curlTimer.start(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
        return 0;
    }

    void Watch(std::unique_ptr<QSocketNotifier>& notifier, curl_socket_t socket,
               QSocketNotifier::Type type, bool wanted)
    {
        if (!wanted) {
            if (notifier)
                notifier->setEnabled(false);
            return;
        }
        if (notifier) {
            notifier->setEnabled(true);
            return;
        }
        notifier = std::make_unique<QSocketNotifier>(socket, type);
        const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &m_loop,
                         [this, socket, events] { Act(socket, events); });
    }

    /// libcurl is done with `socket` (and may close it): its notifiers are switched off and kept
    /// to the end of the run, since one of them may be emitting right now.
    void Forget(curl_socket_t socket)
    {
        const auto found = m_sockets.find(socket);
        if (found == m_sockets.end())
            return;
        for (std::unique_ptr<QSocketNotifier>* notifier : {&found->second.read, &found->second.write}) {
            if (*notifier) {
                (*notifier)->setEnabled(false);
                m_retired.push_back(std::move(*notifier));
            }
        }
        m_sockets.erase(found);
    }

    void Act(curl_socket_t socket, int events)
    {
        if (m_ended)
            return;
        int running = 0;
        curl_multi_socket_action(m_multi.get(), socket, events, &running);
        CURLcode result = CURLE_OK;
        if (m_entry->Finished(result)) {
            m_result = result;
            End(false);
            return;
        }
        Check(socket != CURL_SOCKET_TIMEOUT);
    }

    void End(bool stopped)
    {
        m_ended = true;
        m_stopped = stopped;
        m_loop.quit();
    }

    CURL* m_easy;
    const ITransferDriver::TKeepGoing& m_keepGoing;
    TCurlMulti m_multi;
    QEventLoop m_loop;
    QTimer m_curlTimer;
    QTimer m_checkTimer;
    std::map<curl_socket_t, TSocketNotifiers> m_sockets;
    std::vector<std::unique_ptr<QSocketNotifier>> m_retired;
    /// Last member: it is gone (and the handle out of the multi handle) before the others.
    std::unique_ptr<TCurlMultiEntry> m_entry;
    bool m_ended = false;
    bool m_stopped = false;
    CURLcode m_result = CURLE_OK;
};

class TQtTransferDriver : public ITransferDriver
{
public:
    CURLcode Perform(CURL* easy, const TKeepGoing& keepGoing) override
    {
        if (!OnGuiThread())
            return BlockingTransferDriver().Perform(easy, keepGoing);
        TQtTransferRun run(easy, keepGoing);
        TQtTransferRun* previous = m_current;
        m_current = &run;
        const CURLcode result = run.Run();
        m_current = previous;
        return result;
    }

    void Wake() override
    {
        if (m_current != nullptr && OnGuiThread())
            m_current->Check(false);
    }

private:
    TQtTransferRun* m_current = nullptr; ///< the run on the GUI thread, if any
};

} // namespace

ITransferDriver& QtTransferDriver()
{
    static TQtTransferDriver driver;
    return driver;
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
