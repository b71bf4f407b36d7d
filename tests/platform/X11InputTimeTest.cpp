// The time of the user's last input on a real X server (a private Xvfb with openbox that the test
// main starts): a click in one of our windows gives the X server's time of that click.
#include "platform/InputTime.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(X11InputTime, AClickInOurWindowGivesItsServerTime)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    InputTime time;
    QWidget window;
    window.setGeometry(200, 200, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(time.latest());

    const QPoint centre = window.mapToGlobal(window.rect().center());
    QProcess click;
    click.start(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()),
                                            "click", "1"});
    ASSERT_TRUE(click.waitForFinished(5000));
    ASSERT_EQ(click.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return time.latest().has_value(); }, 5000));
    EXPECT_NE(*time.latest(), 0u);
}

}
}
