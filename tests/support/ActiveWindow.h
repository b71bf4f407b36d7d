#pragma once

#include <QProcess>
#include <QString>
#include <QtGlobal>

namespace tessera::test {

// The window the window manager calls active on the test's X server (xdotool asks it), 0 for none.
inline quint64 activeWindow()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return 0;
    return process.readAllStandardOutput().trimmed().toULongLong();
}

}
