// Ends the application's event loops on SIGINT, SIGTERM and SIGHUP, so that what the program
// holds (the demo's server and temporary folder) is released by its owners as on a normal exit.
// The signal handler only writes to a pipe; the quit happens in the event loop.
#pragma once

#include <QObject>

#include <memory>
#include <signal.h>

class QSocketNotifier;

class TQuitOnSignals : public QObject
{
public:
    /// Installs the handlers (the application object must exist).
    TQuitOnSignals();
    /// Restores the handlers of before.
    ~TQuitOnSignals() override;
    TQuitOnSignals(const TQuitOnSignals&) = delete;
    TQuitOnSignals& operator=(const TQuitOnSignals&) = delete;

    /// The signal that ended the loops (0 while none has come).
    int ReceivedSignal() const { return m_received; }

private:
    void OnSignal();

    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[3] = {};
    int m_received = 0;
};
