/*
 * Checks that termination signals pass from the signal handler to a callback on the event loop,
 * and that the earlier handlers are back once the bridge is gone.
 */
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace tessera {
namespace {

TEST(TerminationSignalsTest, SignalsArriveOnTheEventLoop)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QList<int> received;
        // Lives for one round only, since a second bridge cannot be installed beside it. The list
        // is declared first and so outlives the callback that fills it.
        TerminationSignals bridge([&](int number) { received.append(number); });
        // Must hold before the signal is raised, because the default action would end the test
        // process.
        ASSERT_TRUE(bridge.installed());
        ASSERT_EQ(::raise(signal), 0);
        // The handler only wrote to the pipe; the call waits for the event loop.
        EXPECT_TRUE(received.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
        EXPECT_EQ(received, QList<int>{signal});
    }
}

TEST(TerminationSignalsTest, OneBridgeAtATimeAndHandlersComeBack)
{
    const int numbers[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction before[3] = {};
    for (int i = 0; i < 3; ++i)
        ::sigaction(numbers[i], nullptr, &before[i]);
    {
        TerminationSignals first([](int) {});
        // Created while the first one lives, so it is refused. Both end with this block, and the
        // handlers read afterwards are the ones they leave behind.
        TerminationSignals second([](int) {});
        EXPECT_TRUE(first.installed());
        EXPECT_FALSE(second.installed());
    }
    for (int i = 0; i < 3; ++i) {
        struct sigaction after = {};
        ::sigaction(numbers[i], nullptr, &after);
        EXPECT_EQ(after.sa_handler, before[i].sa_handler) << numbers[i];
    }
}

}
}
