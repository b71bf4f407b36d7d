#pragma once

// Waiting on the main loop for what other threads and processes do (X servers, tools, readers).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace tessera::test {

constexpr int kPatienceMs = 3000;

// Runs the event loop for this long.
inline void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the event loop until `done`; false when it took longer than the patience.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = kPatienceMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs an X tool on the test's display while the event loop keeps running.
inline void run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForStarted()) << program.toStdString();
    ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000)) << program.toStdString();
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
}

inline void xdotool(const QStringList& arguments)
{
    run("xdotool", arguments);
}

}
