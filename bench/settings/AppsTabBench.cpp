// The Apps tab over 2,000 applications on the offscreen platform: one keystroke in the filter
// to the repainted list, and one scroll step of the list to its repainted frame while the
// icons are in the cache's memory.
#include "BenchWindow.h"

#include "library/IconVault.h"
#include "library/Library.h"
#include "platform/LoginItem.h"
#include "platform/ManualClock.h"
#include "settings/AppListModel.h"
#include "settings/AppRowDelegate.h"
#include "settings/AppsTab.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace tessera;

constexpr int kApplications = 2000;

// Applications with English names, a quarter of them with Chinese names beside, every tenth
// installed twice.
Catalog catalog()
{
    static const QString chinese = QStringLiteral("云音乐网易会议地图输入法浏览器相册日历备忘录计算器天气时钟邮件文档");
    static const QStringList words = {"Pixel", "Note", "Cloud", "Swift", "Deep", "Blue", "Quick", "Smart", "Open", "Star",
                                      "Studio", "Forge", "Desk", "Book", "Lab", "Works", "Box", "Board", "Maker", "Editor"};
    // Every entry goes in under its own id, so the finished catalog holds exactly `kApplications`
    // entries, however many copies each has.
    Catalog apps;
    for (int i = 0; i < kApplications; ++i) {
        AppEntry entry;
        entry.id = QStringLiteral("com.bench.app%1").arg(i);
        // The number keeps the names apart, since a pair of words comes back every 400
        // applications: 21 gives "Note Note 21" and 421 gives "Note Note 421".
        entry.name = words[i % words.size()] + u' ' + words[(i / words.size()) % words.size()] + u' ' + QString::number(i);
        // With i a multiple of 4, i % 20 is 0, 4, 8, 12 or 16, so the slice of three characters
        // stays inside the string and only five different Chinese names occur.
        if (i % 4 == 0)
            entry.localizedNames.insert(Language::chinese, chinese.mid(i % 20, 3));
        entry.copies.append(AppCopy{QUrl::fromLocalFile(QStringLiteral("/Applications/") + entry.name + QStringLiteral(".app")),
                                    QStringLiteral("1.0"), 1'700'000'000});
        if (i % 10 == 0)
            entry.copies.append(AppCopy{QUrl::fromLocalFile(QStringLiteral("/opt/beta/") + entry.name + QStringLiteral(" Beta.app")),
                                        QStringLiteral("1.1"), 1'700'000'000});
        apps.insert(entry.id, entry);
    }
    return apps;
}

// No bundle needs to exist on disk: the picture is one flat colour whose hue, 0 to 359, comes from
// the hash of the path.
IconVault::Options iconOptions(const QString& cache)
{
    IconVault::Options options;
    options.cacheDirectory = cache;
    options.appearance = [] { return QStringLiteral("light"); };
    options.render = [](const QString& path) -> std::optional<QImage> {
        QImage image(IconVault::kPixels, IconVault::kPixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromHsv(int(qHash(path) % 360), 180, 210));
        return image;
    };
    return options;
}

// The order of the members matters. `folder` comes before `host`, whose icon cache lies inside it,
// and `view` comes last, so that it is destroyed before the library, host, triggers and clock it
// was given.
struct Bench {
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<Library> library;
    SettingsNavigation navigation;
    bench::Host host{iconOptions(folder.path() + QStringLiteral("/icons"))};
    bench::NoTriggers triggers;
    LoginItem login{LoginItem::Setup{}};
    std::unique_ptr<SettingsView> view;

    Bench()
    {
        Library::Setup setup;
        setup.storage = folder.path() + QStringLiteral("/storage");
        setup.clock = &clock;
        setup.legacyDatabase = std::nullopt;
        // The scan ignores its arguments and returns the catalog captured here, so neither the
        // disk nor the machine's own applications affect the list.
        setup.scan = [apps = catalog()](const QList<QUrl>&, const QList<QUrl>&, AppCatalog::Keychain, Language,
                                        const AppCatalog::Places&) { return ScanResult{apps, {}, {}}; };
        library = std::make_unique<Library>(std::move(setup));
        library->refresh(Library::Refresh::automatic);
        while (!library->ready())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // `tab()` depends on this choice: its cast finds an `AppsTab` only while the Apps tab is
        // the view's content.
        navigation.setSelected(PreferenceTab::apps);
        view = std::make_unique<SettingsView>(*library, triggers, navigation, host, login, clock);
        view->show();
        QCoreApplication::processEvents();
    }

    AppsTab& tab() const { return *qobject_cast<AppsTab*>(view->content()); }

    // Puts the icons of the first rows in the cache's memory.
    void warm(int rows)
    {
        // The callbacks hold a reference to this local count, so the function may return only once
        // all of them have run. The model must have at least `rows` rows.
        int delivered = 0;
        for (int row = 0; row < rows; ++row)
            host.icons().icon(tab().model().row(row).shown, IconVault::Visibility::offScreen,
                              [&delivered](const QImage&) { ++delivered; });
        while (delivered < rows)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        tab().list()->viewport()->repaint();
    }

    // Built on the first call, which both benchmarks make before their timed loops. They share one
    // window, so a filter or scroll position left by one is there for the next.
    static Bench& shared()
    {
        static Bench bench;
        return bench;
    }
};

// Google Benchmark reports means; a frame's median says more when a few frames stall.
template <typename Step>
void timeFrames(benchmark::State& state, Step step)
{
    // Each call collects its own frames and needs at least one. Of 50 sorted frames, the median is
    // the one at index 25 and the 90th percentile the one at index 45.
    std::vector<double> frames;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        step();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p90_ms"] = frames[frames.size() * 9 / 10];
}

void BM_FilterKeystrokeToRepaintedList(benchmark::State& state)
{
    Bench& bench = Bench::shared();
    QLineEdit* field = bench.tab().filterField();
    field->setFocus();
    // The filter is set before warming because `warm()` takes its rows from the model as it stands
    // then.
    bench.view->setAppFilter(QStringLiteral("o"));
    bench.warm(30);
    // Typing and erasing the same letter: the list narrows and widens again.
    bool typed = false;
    timeFrames(state, [&] {
        if (typed)
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClick(field, 'r');
        typed = !typed;
        // `repaint()` draws at once, which keeps the painting inside the timed step instead of
        // leaving it to a later turn of the event loop.
        bench.tab().list()->viewport()->repaint();
    });
    // Read before the filter is cleared. An odd number of steps ends with the letter typed, an
    // even number with it erased, so the count depends on the iterations.
    state.counters["rows"] = double(bench.tab().model().rowCount());
    bench.view->setAppFilter({});
}
BENCHMARK(BM_FilterKeystrokeToRepaintedList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollFrameWithIconsInMemory(benchmark::State& state)
{
    Bench& bench = Bench::shared();
    QScrollBar* bar = bench.tab().list()->verticalScrollBar();
    bar->setValue(0);
    // Twice the rows of the span, so that rows showing below the hundredth are warm too.
    bench.warm(200);
    // Up and down over the first hundred rows, whose icons the cache keeps in memory.
    const int step = bar->singleStep();
    const int span = 100 * AppRowDelegate::kRowHeight;
    int value = 0;
    int direction = 1;
    timeFrames(state, [&] {
        // Turns round before a step would leave 0 to `span`. With a step of 30 and a span of 4000,
        // 3990 is followed by 3960, not 4020.
        if (value + direction * step > span || value + direction * step < 0)
            direction = -direction;
        value += direction * step;
        bar->setValue(value);
        bench.tab().list()->viewport()->repaint();
    });
}
BENCHMARK(BM_ScrollFrameWithIconsInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

}
