#pragma once

#include "platform/FileDescriptor.h"

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tessera {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl-C, a closed terminal) into a call on the event loop's thread, so
// that the program can end the way it quits: the handler only writes the signal's number into a
// pipe, and a socket notifier reads it there. One instance at a time; destroying it puts the
// previous handlers back.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int signal)> received);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or the handlers could not be set up; then nothing is caught.
    bool installed() const { return m_installed; }

private:
    void drain();

    std::function<void(int)> m_received;
    FileDescriptor m_readEnd;
    FileDescriptor m_writeEnd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};

}
