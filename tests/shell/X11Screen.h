#pragma once

// The test's X server as the built Tessera's tests look at it: the panel's window and pictures
// of the whole screen.
#include "EventLoop.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QString>

#include <gtest/gtest.h>

namespace tessera::test {

// The first visible window whose name matches `name`; 0 for none.
inline quint64 shownWindow(const QString& name)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", name});
    if (!search.waitForFinished(5000) || search.exitCode() != 0)
        return 0;
    return search.readAllStandardOutput().split('\n').value(0).trimmed().toULongLong();
}

// The panel's window while it is mapped; 0 while it is not.
inline quint64 shownPanel()
{
    return shownWindow(QStringLiteral("^Tessera$"));
}

inline QImage grab()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The screen once two looks a moment apart agree: the animations are over. Saved as `name` in
// the test output folder's "shell".
inline QImage screenshot(const QString& name)
{
    QImage shot = grab();
    waitUntil(
        [&] {
            spin(100);
            QImage again = grab();
            const bool same = again == shot;
            shot = std::move(again);
            return same;
        },
        10000);
    const QString folder = outputFolder() + QStringLiteral("/shell");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + u'/' + name));
    return shot;
}

}
