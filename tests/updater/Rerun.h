#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tessera::test {

// Runs the current test again in a child process, for what the first run cannot be: an ordinary
// user when the tests run as root, or root in a mount namespace of its own.
class Rerun {
public:
    // The role of this process: empty in the first run, else the role its parent gave.
    static QString role();
    // The folder the parent handed over; empty in the first run.
    static QString folder();

    // Starts `launcher` (a program and its arguments) with this test program, filtered to the
    // current test, appended; the child sees `role` and `folder`. Returns its exit code, -1 when
    // it did not end normally within `timeout` milliseconds.
    static int start(const QStringList& launcher, const QString& role, const QString& folder, int timeout = 300000);

    // Whether this test is to run its body here as an ordinary user. As root, it first calls
    // `prepare` with a fresh folder that everyone may enter (for what only root can set up),
    // reruns the test as "nobody" under setpriv, records the child's outcome and returns false.
    // In that child, or when not root to begin with, it returns true.
    static bool unprivileged(const std::function<void(const QString& folder)>& prepare = {});
};

}
