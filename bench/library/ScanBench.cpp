// The catalog scan of 500 sample applications with a warm file cache, beside the time it takes
// simply to read every file that the scan reads.
#include "RawRead.h"

#include "library/AppCatalog.h"
#include "samples/SampleApps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

using tessera::AppCatalog;
using tessera::Language;

constexpr int kBundles = 500;

struct Demo {
    QTemporaryDir folder;
    QString applications;
    QStringList files; // what a scan in German reads: the list and three string tables each
    AppCatalog::Places places;

    Demo()
    {
        applications = folder.path() + QStringLiteral("/Applications");
        if (!tessera::samples::writeSamples(applications, kBundles))
            qFatal("cannot write the sample applications");
        // Rebuilds the paths that writeSamples() used; an empty subfolder means that the bundle
        // lies directly in the applications folder. A wrong path would show at once, since the raw
        // read aborts on a file it cannot open.
        for (int i = 0; i < kBundles; ++i) {
            const QString subfolder = tessera::samples::sampleSubfolder(i);
            const QString bundle = (subfolder.isEmpty() ? applications : applications + u'/' + subfolder) + u'/'
                + tessera::samples::sampleApp(i).fileName + QStringLiteral("/Contents");
            files << bundle + QStringLiteral("/Info.plist");
            // With the property list that makes four files a bundle, 2,000 in all.
            for (const char* language : {"zh-Hans", "en", "de"})
                files << bundle + QStringLiteral("/Resources/%1.lproj/InfoPlist.strings").arg(QLatin1String(language));
        }
        places = {folder.path() + QStringLiteral("/System"), applications, folder.path() + QStringLiteral("/home/Applications"),
                  QUrl::fromLocalFile(folder.path() + QStringLiteral("/System/Keychain Access.app"))};
    }
};

Demo& demo()
{
    static Demo instance;
    return instance;
}

tessera::ScanResult scan()
{
    const Demo& d = demo();
    // German has to match the "de" table in Demo::files; with another language the scan and the
    // raw read would no longer cover the same files.
    return AppCatalog::scan(d.places.baseDirectories(), {}, AppCatalog::Keychain::include, Language::german, d.places);
}

std::size_t readEveryFile()
{
    return tessera::bench::readEveryFile(demo().files);
}

void rawRead(benchmark::State& state)
{
    // An untimed pass builds the samples and brings the files into the system's cache.
    readEveryFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(readEveryFile());
    state.counters["files"] = static_cast<double>(demo().files.size());
}

void catalogScan(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    // Also the warm-up: this scan is not timed, and a count other than 500 stops the run before it
    // can report a time for incomplete work.
    if (scan().entries.size() != kBundles)
        qFatal("the scan missed sample applications");
    for (auto _ : state)
        benchmark::DoNotOptimize(scan());
    // The pool is shared by the whole process, so the worker count is put back for whatever runs
    // next.
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    state.counters["bundles"] = kBundles;
}

}

BENCHMARK(rawRead)->Unit(benchmark::kMillisecond)->UseRealTime();
// The pool's worker count; the calling thread reads bundles too.
BENCHMARK(catalogScan)->Arg(1)->Arg(4)->Arg(QThread::idealThreadCount())->Unit(benchmark::kMillisecond)->UseRealTime();

