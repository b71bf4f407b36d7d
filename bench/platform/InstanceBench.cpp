// A second start of the program, from its exec to the running instance's receipt of "reopen":
// the stand-in for Tessera that the tests use serves, and each repetition starts it again and
// reads the time of arrival it prints. The median over 20 is the figure to read. Goal: < 50 ms.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

namespace {

long long monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// The first line of the serving instance that starts with a number: an arrival time.
long long nextArrival(QProcess& first)
{
    for (;;) {
        while (!first.canReadLine()) {
            if (!first.waitForReadyRead(5000))
                return -1;
        }
        const QByteArray line = first.readLine();
        bool number = false;
        const long long time = line.left(line.indexOf('\t')).toLongLong(&number);
        if (number)
            return time;
    }
}

void BM_SecondStartToReopen(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString runtime = folder.filePath("runtime");
    QDir().mkpath(runtime);
    chmod(runtime.toLocal8Bit().constData(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    const QByteArray library = folder.filePath("library").toLocal8Bit();

    QProcess first;
    first.start(TESSERA_INSTANCE_PEER, {QString::fromLocal8Bit(library)});
    if (!first.waitForReadyRead(5000) || !first.readLine().startsWith("serving")) {
        state.SkipWithError("the first instance did not start");
        return;
    }
    const char* program = TESSERA_INSTANCE_PEER;
    for (auto _ : state) {
        char* argv[] = {const_cast<char*>(program), const_cast<char*>(library.constData()), nullptr};
        const long long start = monotonicNanoseconds();
        pid_t pid = 0;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the second instance");
            break;
        }
        const long long arrival = nextArrival(first);
        int status = 0;
        waitpid(pid, &status, 0);
        if (arrival < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the request did not arrive");
            break;
        }
        state.SetIterationTime(double(arrival - start) / 1e9);
    }
    first.terminate();
    first.waitForFinished();
}
BENCHMARK(BM_SecondStartToReopen)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}
