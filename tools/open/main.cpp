// tessera-open: opens an application bundle as a new instance.
//
//     tessera-open -n BUNDLE
//
// Starts BUNDLE/Contents/MacOS/<CFBundleExecutable> directly, without arguments, in a session of
// its own, and returns once it runs. Exits 0 when it started, 1 when the bundle cannot be started,
// 2 for any other arguments.
#include "platform/Bundle.h"
#include "platform/ConfinedFolder.h"
#include "platform/FileDescriptor.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessera;

namespace {

constexpr int kStarted = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int fail(const QString& problem)
{
    std::fprintf(stderr, "tessera-open: %s\n", problem.toLocal8Bit().constData());
    return kFailed;
}

bool isFolder(const QString& path)
{
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Starts the program in a new session and waits only until exec has succeeded or failed; a pipe
// closed on exec carries the child's errno back.
int start(const QByteArray& program)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    const pid_t child = fork();
    if (child < 0)
        return errno;
    if (child == 0) {
        readEnd.reset();
        setsid();
        execl(program.constData(), program.constData(), static_cast<char*>(nullptr));
        const int error = errno;
        [[maybe_unused]] const ssize_t ignored = write(writeEnd.get(), &error, sizeof error);
        _exit(127);
    }
    writeEnd.reset();
    int error = 0;
    ssize_t count = 0;
    do
        count = read(readEnd.get(), &error, sizeof error);
    while (count < 0 && errno == EINTR);
    return count == sizeof error ? error : 0;
}

}

int main(int argc, char** argv)
{
    if (argc != 3 || std::string_view(argv[1]) != "-n") {
        std::fputs("usage: tessera-open -n BUNDLE\n", stderr);
        return kUsage;
    }
    const Bundle bundle(QString::fromLocal8Bit(argv[2]));
    const auto name = bundle.infoString(QStringLiteral("CFBundleExecutable"));
    if (!name || !ConfinedFolder::isPlainName(*name))
        return fail(QStringLiteral("no executable named in ") + bundle.path());
    const QString folder = bundle.contentsPath() + QStringLiteral("/MacOS");
    const QString program = folder + u'/' + *name;
    struct stat status {};
    if (!isFolder(bundle.contentsPath()) || !isFolder(folder) || lstat(QFile::encodeName(program).constData(), &status) != 0
        || !S_ISREG(status.st_mode) || access(QFile::encodeName(program).constData(), X_OK) != 0)
        return fail(QStringLiteral("not an executable file: ") + program);
    if (const int error = start(QFile::encodeName(program)); error != 0)
        return fail(QStringLiteral("cannot start ") + program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    return kStarted;
}
