// Stands in for Tessera in the tests of the running instance: it settles its start as `main`
// does, before any application object exists.
//
//   tessera_instance_peer LIBRARY [PATH...]
//
// A start that hands its request over ends with 0, one that finds no safe place with 3, one whose
// request is not taken with 1. The first instance prints "serving" and then, for each request,
// one line: the CLOCK_MONOTONIC time of its arrival in nanoseconds, "reopen" or "open", the
// start-up id in brackets and the paths, each after a tab. It ends on SIGTERM.
#include "platform/Instance.h"
#include "platform/LaunchContext.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <time.h>

using namespace tessera;

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tessera_instance_peer LIBRARY [PATH...]\n");
        return 2;
    }
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const LaunchContext context = LaunchContext::parse(arguments, QDir::currentPath());
    Instance::Request request;
    if (!context.paths.isEmpty()) {
        request.kind = Instance::Request::Kind::open;
        request.paths = context.paths;
    }
    request.startupId = qgetenv("DESKTOP_STARTUP_ID");

    Instance instance = Instance::start(QString::fromLocal8Bit(argv[1]), request);
    switch (instance.role()) {
    case Instance::Role::forwarded: return 0;
    case Instance::Role::alone: return 3;
    case Instance::Role::unanswered: return 1;
    case Instance::Role::first: break;
    }

    QCoreApplication application(argc, argv);
    TerminationSignals termination([](int) { QCoreApplication::quit(); });
    instance.serve([](const Instance::Request& received) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long nanoseconds = now.tv_sec * 1'000'000'000LL + now.tv_nsec;
        QByteArray line = QByteArray::number(nanoseconds) + '\t'
            + (received.kind == Instance::Request::Kind::open ? "open" : "reopen") + "\t[" + received.startupId + ']';
        for (const QString& path : received.paths)
            line += '\t' + path.toUtf8();
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    });
    std::printf("serving\n");
    std::fflush(stdout);
    return application.exec();
}
