#pragma once

#include "platform/FileDescriptor.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessera::test {

// The built Tessera, run as a child in a home of its own (HOME and the XDG folders inside it),
// telling the test each presentation's first paint through a pipe (TESSERA_FRAME_REPORT_FD).
// Its updater never checks by itself. The child is killed if it still runs when this goes.
class TesseraProcess {
public:
    // On the offscreen platform, or on the test's X server.
    enum class Display { offscreen, x11 };

    static QString executable();
    // Makes the home's folders and turns the updater's automatic checks off in it.
    static void prepareHome(const QString& home);

    TesseraProcess(const QString& home, const QStringList& arguments, Display display);
    ~TesseraProcess();
    TesseraProcess(const TesseraProcess&) = delete;
    TesseraProcess& operator=(const TesseraProcess&) = delete;

    bool started() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }

    // The time of the next frame report, waiting while the event loop runs; nothing when none
    // came within `milliseconds`.
    std::optional<qint64> nextFrame(int milliseconds = 20000);
    // A report has come and not been read yet.
    bool frameWaiting() const;

    void signal(int number) const;
    // Waits for the end; false when it does not come within `milliseconds`.
    bool waitForExit(int milliseconds = 20000);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    // What the child wrote on its standard streams.
    QString output();

private:
    QProcess m_process;
    FileDescriptor m_frames;
    QByteArray m_pending;
    QByteArray m_output;
};

}
