// The catalog scan of 500 generated desktop entries with a warm file cache, the first one and a
// rescan, beside the time it takes simply to read every entry.
#include "RawRead.h"

#include "library/AppCatalog.h"
#include "library/DesktopCatalog.h"
#include "library/DesktopMemory.h"
#include "platform/DesktopEntries.h"
#include "platform/ProgramLookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using tessera::AppCatalog;
using tessera::Language;

constexpr int kEntries = 500;

// Locales that an entry of a desktop distribution is commonly translated into.
const char* const kLocales[] = {
    "ar", "bg", "ca", "cs", "da", "de", "el", "en_GB", "es", "eu", "fi", "fr", "gl", "he", "hi", "hr", "hu", "id",
    "it", "ja", "ko", "lt", "nb", "nl", "pl", "pt", "pt_BR", "ro", "ru", "sk", "sl", "sr", "sv", "tr", "uk", "vi",
    "zh_CN", "zh_TW",
};

const char* const kCategories[] = {
    "Game;ArcadeGame;", "Utility;Calculator;", "Office;WordProcessor;", "Network;WebBrowser;", "AudioVideo;Player;",
    "Graphics;2DGraphics;", "Development;IDE;", "System;Monitor;", "Settings;DesktopSettings;", "Education;Math;",
};

// An entry shaped like those of a desktop distribution: names, comments and keywords in many
// languages, categories, MIME types and an action.
QByteArray entry(int index)
{
    const QByteArray name = "Application " + QByteArray::number(index);
    QByteArray text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + name + "\n";
    // Half the entries are translated; the others carry a name and a comment only.
    const bool translated = index % 2 == 0;
    if (translated)
        for (const char* locale : kLocales)
            text += "Name[" + QByteArray(locale) + "]=" + name + " (" + locale + ")\n";
    text += "GenericName=Generic tool\nComment=Does what application " + QByteArray::number(index) + " does, and does it well\n";
    if (translated)
        for (const char* locale : kLocales)
            text += "Comment[" + QByteArray(locale) + "]=Localised description of application " + QByteArray::number(index)
                + " for " + locale + "\n";
    text += "Keywords=tool;example;number" + QByteArray::number(index) + ";\n";
    text += "Exec=true --open %U\nTryExec=true\nIcon=org.example.App" + QByteArray::number(index) + "\n";
    text += "Terminal=false\nStartupNotify=true\nCategories=" + QByteArray(kCategories[index % std::size(kCategories)]) + "\n";
    text += "MimeType=text/plain;text/x-example;application/x-example" + QByteArray::number(index) + ";\n";
    text += "Actions=new-window;\n\n[Desktop Action new-window]\nName=New Window\nExec=true --new-window\n";
    return text;
}

struct Demo {
    QTemporaryDir folder;
    QStringList files;
    AppCatalog::Places places;

    Demo()
    {
        const QString applications = folder.path() + QStringLiteral("/share/applications");
        for (int i = 0; i < kEntries; ++i) {
            // A few vendors keep their entries in subfolders.
            const QString sub = i % 25 == 0 ? QStringLiteral("/vendor%1").arg(i % 3) : QString();
            QDir().mkpath(applications + sub);
            const QString path = applications + sub + QStringLiteral("/org.example.App%1.desktop").arg(i);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(entry(i)) < 0)
                qFatal("cannot write %s", qPrintable(path));
            files << path;
        }
        const QString none = folder.path() + QStringLiteral("/none");
        places = {none + QStringLiteral("/System"), none + QStringLiteral("/Applications"), none + QStringLiteral("/home/Applications"),
                  QUrl::fromLocalFile(none + QStringLiteral("/Keychain Access.app")), {applications}};
    }
};

Demo& demo()
{
    static Demo instance;
    return instance;
}

tessera::ScanResult scan(tessera::DesktopMemory* memory = nullptr)
{
    const Demo& d = demo();
    return AppCatalog::scan({}, {}, AppCatalog::Keychain::skip, Language::german, d.places, memory);
}

std::size_t readEveryFile()
{
    return tessera::bench::readEveryFile(demo().files);
}

void desktopRawRead(benchmark::State& state)
{
    readEveryFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(readEveryFile());
    state.counters["files"] = static_cast<double>(demo().files.size());
    state.counters["bytes"] = static_cast<double>(readEveryFile());
}

void desktopScan(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    if (scan().entries.size() != kEntries)
        qFatal("the scan missed generated entries");
    for (auto _ : state)
        benchmark::DoNotOptimize(scan());
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    state.counters["entries"] = kEntries;
}

// A rescan, as the library runs them: what the last scan made of each entry is kept.
void desktopRescan(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    tessera::DesktopMemory memory;
    if (scan(&memory).entries.size() != kEntries)
        qFatal("the scan missed generated entries");
    for (auto _ : state)
        benchmark::DoNotOptimize(scan(&memory));
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    state.counters["entries"] = kEntries;
}

// GIO's part of a first scan alone, on one thread: GIO reads one entry at a time in the whole
// process, so this is what no number of threads shortens.
void desktopGioPart(benchmark::State& state)
{
    namespace DesktopEntries = tessera::DesktopEntries;
    const DesktopEntries::NameKeys names({tessera::DesktopCatalog::locale(Language::chinese),
                                          tessera::DesktopCatalog::locale(Language::english),
                                          tessera::DesktopCatalog::locale(Language::german)});
    std::vector<DesktopEntries::Parsed> parsed;
    for (auto _ : state) {
        state.PauseTiming();
        parsed.clear();
        tessera::ProgramLookup programs;
        for (const QString& path : demo().files) {
            auto prepared = DesktopEntries::prepareFile(path, names, programs);
            if (!std::holds_alternative<DesktopEntries::Parsed>(prepared))
                qFatal("cannot prepare %s", qPrintable(path));
            parsed.push_back(std::get<DesktopEntries::Parsed>(std::move(prepared)));
        }
        state.ResumeTiming();
        for (DesktopEntries::Parsed& each : parsed)
            benchmark::DoNotOptimize(DesktopEntries::finish(each));
    }
    state.counters["entries"] = kEntries;
}

}

BENCHMARK(desktopRawRead)->Unit(benchmark::kMillisecond)->UseRealTime();
// The pool's worker count.
BENCHMARK(desktopScan)->Arg(1)->Arg(4)->Arg(QThread::idealThreadCount())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(desktopGioPart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(desktopRescan)->Arg(1)->Arg(4)->Arg(QThread::idealThreadCount())->Unit(benchmark::kMillisecond)->UseRealTime();
