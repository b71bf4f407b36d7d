// A board of 35 tiles at 1920 × 1080 as the launcher shows it: labels on, icons of 256 pixels
// from memory. The paint of the page without any kept picture (cold) and from the tiles' kept
// pictures, at pixel ratios 1 and 2; and a page turn stepped at 60 Hz, each frame a tick of
// the animator and a paint, with its slowest and median frame.
#include "BenchLibrary.h"

#include "library/IconVault.h"
#include "library/Library.h"
#include "platform/ManualClock.h"
#include "support/TestIcon.h"
#include "view/Animator.h"
#include "view/Board.h"
#include "view/TileLabel.h"
#include "view/TileView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tessera;

namespace {

const char* const kNames[] = {
    "Notes", "Mail", "Maps", "Music", "Photos", "Weather", "Podcasts", "Books", "Stocks", "Chess", "Reminders",
    "Contacts", "Preview", "Safari Technology Preview", "Numbers", "Keynote", "Pages", "GarageBand", "iMovie",
    "Xcode", "Terminal", "Calculator", "Dictionary", "TextEdit", "Font Book", "Home", "Freeform", "Shortcuts",
    "Voice Memos", "Translate", "Image Capture", "Stickies", "Tips", "News", "Passwords",
};

// A ready library of two full pages and a board showing the first, every icon in the vault's memory.
class Launcher {
public:
    Launcher()
    {
        Catalog catalog;
        Grid grid;
        for (int page = 0; page < 2; ++page) {
            QList<Tile> tiles;
            for (const char* name : kNames) {
                const QString title = page == 0 ? QString(name) : QString("%1 %2").arg(name).arg(page + 1);
                AppEntry entry;
                entry.id = "com.example." + title.toLower().remove(' ');
                entry.name = title;
                entry.copies = {AppCopy{QUrl::fromLocalFile("/Applications/" + title + ".app"), "1.0", 1'700'000'000}};
                catalog.insert(entry.id, entry);
                tiles.append(Tile::app(entry.id));
            }
            grid.pages.append(tiles);
        }
        LibraryFile file;
        file.initialized = true;
        file.settings.language = Language::english;
        file.layout.grid = grid;
        library = bench::readyLibrary(folder.path(), clock, catalog, file);

        // The first vault renders the icons and writes them to its cache folder; it waits for the
        // writes as it goes. The second reads them from there, as at a later start, and writes nothing.
        for (int round = 0; round < 2; ++round) {
            IconVault::Options options;
            options.cacheDirectory = folder.path() + "/Icons";
            options.render = [](const QString& path) { return std::optional(test::testIcon(path)); };
            vault = std::make_unique<IconVault>(std::move(options));
            for (const AppEntry& entry : catalog) {
                bool delivered = false;
                vault->icon(entry, IconVault::Visibility::onScreen, [&delivered](const QImage&) { delivered = true; });
                while (!delivered)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
        }

        scene.setSceneRect(0, 0, 1920, 1080);
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        board = new Board(*library, *vault, Board::Nesting::main, animator);
        scene.addItem(board);
        board->setFrame({0, 75, 1920, 946});
        show();
    }

    ~Launcher()
    {
        scene.clear();
    }

    void show() { board->display(library->file().layout.grid.pages, 0, std::nullopt, QString()); }
    // Drops every view, so that the next paint makes every picture and label anew.
    void forget() { board->display({}, 0, std::nullopt, QString()); }

    QImage target(double ratio) const
    {
        QImage image(QSize(1920, 1080) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        return image;
    }

    void paint(QImage& image)
    {
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 1920, 1080), scene.sceneRect());
    }

    QTemporaryDir folder;
    ManualClock clock{100.0};
    Animator animator{clock};
    std::unique_ptr<Library> library;
    std::unique_ptr<IconVault> vault;
    QGraphicsScene scene;
    Board* board = nullptr;
};

void BM_PageCold(benchmark::State& state)
{
    const double ratio = double(state.range(0));
    Launcher launcher;
    QImage image = launcher.target(ratio);
    for (auto _ : state) {
        state.PauseTiming();
        launcher.forget();
        launcher.show();
        state.ResumeTiming();
        launcher.paint(image);
    }
    for (const TileView* view : launcher.board->views())
        if (view->frame().x() < 1920 && !view->hasPicture())
            state.SkipWithError("a tile was not painted");
}

void BM_PageCached(benchmark::State& state)
{
    const double ratio = double(state.range(0));
    Launcher launcher;
    QImage image = launcher.target(ratio);
    launcher.paint(image);
    for (auto _ : state)
        launcher.paint(image);
}

void BM_TurnAt60Hz(benchmark::State& state)
{
    Launcher launcher;
    QImage image = launcher.target(1);
    launcher.paint(image);
    // Both pages' pictures are made once; a turn moves them.
    launcher.board->turn(1, std::nullopt, Board::Pace::immediate);
    launcher.paint(image);
    launcher.board->turn(0, std::nullopt, Board::Pace::immediate);
    std::vector<double> frames;
    int page = 0;
    for (auto _ : state) {
        page = 1 - page;
        launcher.board->turn(page, std::nullopt, Board::Pace::animated);
        while (launcher.board->strip().hasAnimations()) {
            QElapsedTimer timer;
            timer.start();
            launcher.clock.advance(1.0 / 60);
            launcher.paint(image);
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    if (frames.empty())
        return;
    std::sort(frames.begin(), frames.end());
    state.counters["slowest_ms"] = frames.back();
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["frames"] = double(frames.size());
}

// One label with its shadow, as a cold tile makes it.
void BM_Label(benchmark::State& state)
{
    const double ratio = double(state.range(0));
    for (auto _ : state) {
        TileLabel::Picture picture = TileLabel::render("Safari Technology Preview", 15, {232, 22}, ratio);
        benchmark::DoNotOptimize(picture);
        state.counters["w"] = picture.image.width();
        state.counters["h"] = picture.image.height();
    }
}

}

BENCHMARK(BM_Label)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageCold)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCached)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnAt60Hz)->Unit(benchmark::kMillisecond)->Iterations(20);
