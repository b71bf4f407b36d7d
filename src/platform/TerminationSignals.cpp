#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tessera {
namespace {

// A logout, a kill, Ctrl-C, and the terminal or session going away.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);

// The write end of the one installed bridge; the handler may read nothing else.
volatile sig_atomic_t g_writeEnd = -1;
struct sigaction g_previous[kSignalCount];

extern "C" void onTerminationSignal(int signal)
{
    const int saved = errno;
    const int descriptor = g_writeEnd;
    if (descriptor >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds a request to end, so a lost byte loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(descriptor, &number, 1);
    }
    errno = saved;
}

}

TerminationSignals::TerminationSignals(std::function<void(int)> received)
    : m_received(std::move(received))
{
    int ends[2];
    if (g_writeEnd >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readEnd.reset(ends[0]);
    m_writeEnd.reset(ends[1]);
    g_writeEnd = m_writeEnd.get();
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd.get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (m_installed) {
        for (int i = 0; i < kSignalCount; ++i)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        g_writeEnd = -1;
    }
    m_notifier.reset();
}

void TerminationSignals::drain()
{
    int last = 0;
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(m_readEnd.get(), numbers, sizeof numbers);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        last = numbers[count - 1];
    }
    // Called last: it may end the program or destroy this bridge.
    if (last != 0 && m_received)
        m_received(last);
}

}
