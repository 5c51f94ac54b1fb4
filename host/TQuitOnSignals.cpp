/*
 * Turns SIGINT, SIGTERM and SIGHUP into an event-loop exit. The handler only writes the signal
 * number as one byte to a non-blocking pipe. A QSocketNotifier on the pipe's read end runs
 * OnSignal in the loop, which exits with 128 plus that number.
 */
#include "host/TQuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
// The write end for the handler; one instance at a time.
volatile sig_atomic_t g_writeEnd = -1;

void Handler(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0) [[maybe_unused]]
        const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

TQuitOnSignals::TQuitOnSignals()
{
    // If the pipe cannot be made, no handler is installed and the destructor does nothing.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEnd = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TQuitOnSignals::OnSignal);
    struct sigaction action = {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &m_previous[i]);
}

TQuitOnSignals::~TQuitOnSignals()
{
    if (m_pipe[0] < 0)
        return;
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &m_previous[i], nullptr);
    g_writeEnd = -1;
    m_notifier.reset();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void TQuitOnSignals::OnSignal()
{
    unsigned char byte = 0;
    // The last byte read wins; SIGTERM (15) gives exit code 143.
    while (::read(m_pipe[0], &byte, 1) == 1)
        m_received = byte;
    // Every running loop ends, modal ones included.
    QCoreApplication::exit(128 + m_received);
}
