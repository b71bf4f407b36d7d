#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

namespace tessera::test {

// Quits the application once its standard input closes, so that a program a test started ends
// with the test, however the test ends.
inline void quitAtEndOfInput(QCoreApplication& application)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &application);
    QObject::connect(input, &QSocketNotifier::activated, &application, [&application] {
        char bytes[256];
        if (read(STDIN_FILENO, bytes, sizeof bytes) <= 0)
            application.quit();
    });
}

}
