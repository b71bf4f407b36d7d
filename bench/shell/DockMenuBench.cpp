// The status item's menu for 2,000 applications, a quarter of them named in Chinese, with a warm
// icon cache: every icon drawn once before, the last ones asked still in memory, the others in
// the cache folder. Timed: the build, and the opening of the all-applications submenu, which asks
// for its icons; the icons that come later are not waited for.
#include "library/IconVault.h"
#include "library/Library.h"
#include "platform/ManualClock.h"
#include "shell/DockMenu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tessera;

constexpr int kApplications = 2000;

Catalog catalog(const QString& folder)
{
    const char16_t* const words[] = {u"文本", u"邮件", u"地图", u"音乐", u"照片", u"日历"};
    Catalog entries;
    for (int i = 0; i < kApplications; ++i) {
        AppEntry entry;
        entry.id = QStringLiteral("com.example.app%1").arg(i);
        entry.name = i % 4 == 0 ? QString::fromUtf16(words[i % 6]) + QString::number(i) : QStringLiteral("Application %1").arg(i);
        entry.category = QStringLiteral("productivity");
        entry.copies = {AppCopy{QUrl::fromLocalFile(folder + QStringLiteral("/App%1.app").arg(i)), QStringLiteral("1.0"), 1000.0 + i}};
        entries.insert(entry.id, entry);
    }
    return entries;
}

struct Fixture {
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<Library> library;
    std::unique_ptr<IconVault> icons;

    Fixture()
    {
        const Catalog entries = catalog(folder.path());
        Library::Setup setup;
        setup.storage = folder.path() + QStringLiteral("/storage");
        setup.roots = {};
        setup.clock = &clock;
        setup.legacyDatabase = std::nullopt;
        setup.scan = [entries](const QList<QUrl>&, const QList<QUrl>&, AppCatalog::Keychain, Language, const AppCatalog::Places&) {
            return ScanResult{entries, {}, {}};
        };
        library = std::make_unique<Library>(setup);
        library->refresh(Library::Refresh::automatic);
        while (!library->ready())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        for (int i = 0; i < 40; ++i)
            library->track(QStringLiteral("com.example.app%1").arg(i * 37));

        IconVault::Options options;
        options.cacheDirectory = folder.path() + QStringLiteral("/Icons");
        options.appearance = [] { return QStringLiteral("light"); };
        options.render = [](const QString&) -> std::optional<QImage> {
            QImage picture(IconVault::kPixels, IconVault::kPixels, QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor(60, 120, 200));
            return picture;
        };
        // Every icon drawn and written once; the vault that follows finds them in its folder.
        {
            IconVault first(options);
            prime(first);
        }
        options.render = [](const QString&) -> std::optional<QImage> { return std::nullopt; };
        icons = std::make_unique<IconVault>(options);
        prime(*icons);
    }

    void prime(IconVault& vault) const
    {
        int waiting = 0;
        for (const AppEntry& entry : library->catalog()) {
            ++waiting;
            vault.icon(entry, IconVault::Visibility::offScreen, [&waiting](const QImage&) { --waiting; });
        }
        while (waiting > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }

    void drain() const
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// One for both benchmarks, kept to the end: its vault must not outlive the application.
Fixture& shared()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void BM_DockMenuFor2000Applications(benchmark::State& state)
{
    Fixture& fixture = shared();
    const DockMenu::Commands commands{[] {}, [](const AppEntry&) {}, [] {}, [] {}, [] {}, [] {}};
    for (auto _ : state) {
        auto menu = std::make_unique<QMenu>();
        DockMenu::fill(*menu, *fixture.library, *fixture.icons, commands);
        benchmark::DoNotOptimize(menu->actions().size());
        state.PauseTiming();
        menu.reset();
        // The icons asked from the folder arrive for items that are gone.
        fixture.prime(*fixture.icons);
        fixture.drain();
        state.ResumeTiming();
    }
    state.counters["applications"] = double(fixture.library->catalog().size());
}
BENCHMARK(BM_DockMenuFor2000Applications)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_OpeningAllApplications(benchmark::State& state)
{
    Fixture& fixture = shared();
    const DockMenu::Commands commands{[] {}, [](const AppEntry&) {}, [] {}, [] {}, [] {}, [] {}};
    for (auto _ : state) {
        state.PauseTiming();
        auto menu = std::make_unique<QMenu>();
        DockMenu::fill(*menu, *fixture.library, *fixture.icons, commands);
        QMenu* all = menu->actions().at(1)->menu();
        state.ResumeTiming();
        emit all->aboutToShow();
        state.PauseTiming();
        menu.reset();
        fixture.prime(*fixture.icons);
        fixture.drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpeningAllApplications)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}
