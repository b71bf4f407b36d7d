// The search index: building it from a catalog of 2,000 applications, a quarter with Chinese
// names, as every catalog scan does, and answering the prefixes a user types into the search
// field, one keystroke at a time.
#include "library/SampleCatalog.h"

#include "library/MandarinLatin.h"
#include "library/SearchIndex.h"


#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace tessera;

namespace {

constexpr int kApplications = 2000;

struct Sample {
    QList<sample::SampleApp> apps = sample::sampleApps(kApplications);
    Catalog catalog = sample::sampleCatalog(apps);
    Grid grid = sample::sampleGrid(apps);
};

const Sample& sampleData()
{
    static const Sample data;
    return data;
}

// Every prefix of some typed words: English names, pinyin and initials.
QStringList typedPrefixes()
{
    const QStringList typed = {
        QStringLiteral("pixel"), QStringLiteral("studio"), QStringLiteral("notes"), QStringLiteral("cloudsync"),
        QStringLiteral("weixin"), QStringLiteral("yinyue"), QStringLiteral("liulanqi"), QStringLiteral("shezhi"),
        QStringLiteral("psp"), QStringLiteral("wyy"), QStringLiteral("llq"), QStringLiteral("qqyy"),
    };
    QStringList prefixes;
    for (const QString& word : typed)
        for (qsizetype length = 1; length <= word.size(); ++length)
            prefixes.append(word.left(length));
    return prefixes;
}

void build(benchmark::State& state)
{
    const Sample& data = sampleData();
    // The transliterator and its table are made once per process, at the first Chinese name.
    benchmark::DoNotOptimize(MandarinLatin::transliterate(QStringLiteral("微信")));
    for (auto _ : state) {
        SearchIndex index(data.catalog);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(build)->Unit(benchmark::kMillisecond);

void buildWithoutTable(benchmark::State& state)
{
    // For comparison: every Chinese name through the transliterator itself.
    const Sample& data = sampleData();
    QStringList chinese;
    for (const sample::SampleApp& app : data.apps)
        if (app.chinese)
            chinese.append(app.name);
    for (auto _ : state)
        for (const QString& name : chinese)
            benchmark::DoNotOptimize(MandarinLatin::transliterateByRules(name));
}
BENCHMARK(buildWithoutTable)->Unit(benchmark::kMillisecond);

// The median time of one query over all typed prefixes, reported as the iteration time.
void queryMedian(benchmark::State& state)
{
    const Sample& data = sampleData();
    const SearchIndex index(data.catalog);
    const QStringList prefixes = typedPrefixes();
    std::vector<double> times(static_cast<size_t>(prefixes.size()));
    qsizetype found = 0;
    for (auto _ : state) {
        for (qsizetype i = 0; i < prefixes.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            const QList<Tile> tiles = index.find(prefixes[i], data.grid, {}, Language::english);
            const auto end = std::chrono::steady_clock::now();
            found += tiles.size();
            times[static_cast<size_t>(i)] = std::chrono::duration<double>(end - start).count();
        }
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
        state.SetIterationTime(times[times.size() / 2]);
    }
    state.counters["tiles"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    state.counters["queries"] = static_cast<double>(prefixes.size());
}
BENCHMARK(queryMedian)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// Each typed prefix alone.
void query(benchmark::State& state, QString prefix)
{
    const Sample& data = sampleData();
    static const SearchIndex index(data.catalog);
    for (auto _ : state)
        benchmark::DoNotOptimize(index.find(prefix, data.grid, {}, Language::english));
}

const bool kRegistered = [] {
    for (const QString& prefix : typedPrefixes())
        benchmark::RegisterBenchmark(("query/" + prefix.toStdString()).c_str(), query, prefix)->Unit(benchmark::kMicrosecond);
    return true;
}();

}
