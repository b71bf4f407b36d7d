// The layout work that follows every catalog scan: the first layout of a large catalog, and the
// reconciliation of a large layout with a catalog that gained and lost applications.
#include "model/ArrangementState.h"
#include "model/LibraryFile.h"

#include <QUrl>

#include <benchmark/benchmark.h>

#include <random>

using namespace tessera;

namespace {

constexpr int kApplications = 5000;
constexpr int kChanged = 50;

// Names like those of real applications: one to three invented words, a few with a number.
QString makeName(std::mt19937& random)
{
    static const char* syllables[] = {"ka", "zen", "lo", "mi", "tra", "vex", "on", "pix", "sa", "fi", "ro", "dra", "qu",
        "bel", "nor", "ti", "gra", "pho", "sy", "lux", "mo", "ne", "ar", "cle", "vi", "da", "po", "ser", "um", "ix"};
    std::uniform_int_distribution<int> syllable(0, 29);
    QStringList words;
    for (int w = 1 + static_cast<int>(random() % 3); w > 0; --w) {
        QString word;
        for (int s = 2 + static_cast<int>(random() % 2); s > 0; --s)
            word += QLatin1String(syllables[syllable(random)]);
        word[0] = word[0].toUpper();
        words.append(word);
    }
    if (random() % 10 == 0)
        words.append(QString::number(random() % 20));
    return words.join(u' ');
}

AppEntry makeEntry(int number, std::mt19937& random)
{
    std::uniform_int_distribution<int> percent(0, 99);
    AppEntry entry;
    entry.id = QStringLiteral("com.vendor%1.app%2").arg(number % 97).arg(number);
    entry.name = makeName(random);
    const int kind = percent(random);
    const bool system = kind < 5;
    entry.utility = kind < 2 || (kind >= 10 && kind < 12);
    entry.storeGame = kind >= 90 && kind < 93;
    entry.added = 1.6e9 + number * 37.0;
    entry.copies = {AppCopy{QUrl::fromLocalFile((system ? QStringLiteral("/System/Applications/") : QStringLiteral("/Applications/"))
        + entry.name + QStringLiteral(".app")), QStringLiteral("1.0"), entry.added}};
    return entry;
}

Catalog makeCatalog(int first, int count)
{
    std::mt19937 random(static_cast<unsigned>(first) * 7919u + 1);
    Catalog catalog;
    for (int number = first; number < first + count; ++number) {
        AppEntry entry = makeEntry(number, random);
        catalog.insert(entry.id, std::move(entry));
    }
    return catalog;
}

// The catalog with its first applications gone and as many new ones.
Catalog changedCatalog(const Catalog& catalog)
{
    Catalog changed = catalog;
    for (int number = 0; number < kChanged; ++number)
        changed.remove(QStringLiteral("com.vendor%1.app%2").arg(number % 97).arg(number));
    changed.insert(makeCatalog(kApplications, kChanged));
    return changed;
}

void firstLayout(benchmark::State& run)
{
    const Catalog catalog = makeCatalog(0, kApplications);
    for (auto _ : run) {
        ArrangementState state;
        benchmark::DoNotOptimize(state.initialize(catalog, Language::english, std::nullopt));
        benchmark::DoNotOptimize(state.grid);
    }
}
BENCHMARK(firstLayout)->Unit(benchmark::kMillisecond);

// The same with names that are not plain ASCII, which take the collator's full keys.
void firstLayoutAccentedNames(benchmark::State& run)
{
    Catalog catalog = makeCatalog(0, kApplications);
    for (AppEntry& entry : catalog)
        entry.name.replace(u'o', u'ö');
    for (auto _ : run) {
        ArrangementState state;
        benchmark::DoNotOptimize(state.initialize(catalog, Language::english, std::nullopt));
        benchmark::DoNotOptimize(state.grid);
    }
}
BENCHMARK(firstLayoutAccentedNames)->Unit(benchmark::kMillisecond);

void reconcileChanged(benchmark::State& run)
{
    const Catalog catalog = makeCatalog(0, kApplications);
    ArrangementState base;
    base.initialize(catalog, Language::english, std::nullopt);
    const Catalog changed = changedCatalog(catalog);
    for (auto _ : run) {
        ArrangementState state = base;
        state.reconcile(changed, Language::english, Reconciliation::later);
        benchmark::DoNotOptimize(state.grid);
    }
}
BENCHMARK(reconcileChanged)->Unit(benchmark::kMillisecond);

// What the controller runs after a scan: the reserve bookkeeping and the reconciliation.
void rescanChanged(benchmark::State& run)
{
    const Catalog catalog = makeCatalog(0, kApplications);
    LibraryFile base;
    base.settings.language = Language::english;
    base.layout.initialize(catalog, Language::english, std::nullopt);
    const Catalog changed = changedCatalog(catalog);
    for (auto _ : run) {
        LibraryFile file = base;
        file.rescan(changed, 2e9);
        benchmark::DoNotOptimize(file.layout.grid);
    }
}
BENCHMARK(rescanChanged)->Unit(benchmark::kMillisecond);

}
