// The whole launcher view at 1920 × 1080 over the blurred photograph: 500 applications in pages
// of 35 tiles, every icon in the vault's memory. A frame is a step of the animator and a
// synchronous repaint of the stage's window. A page turn stepped at 60 Hz (median and slowest
// frame); a keystroke from its key event to the repainted results (a first letter, then three
// more); and `show` to its first frame, with the page's tile views kept from the last
// presentation and with them dropped by a search the last time.
#include "BenchLibrary.h"

#include "library/IconVault.h"
#include "library/Library.h"
#include "platform/ManualClock.h"
#include "support/Photo.h"
#include "support/TestIcon.h"
#include "view/Backdrop.h"
#include "view/Board.h"
#include "view/QueryBar.h"
#include "view/Stage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tessera;

namespace {

const char* const kFirst[] = {"Studio", "Notes", "Maps", "Photo", "Sound", "Code", "Book", "Mail", "Chess", "Cloud",
                              "Draw", "Film", "Game", "Home", "Link", "Music", "Paint", "Radio", "Shop", "Task",
                              "Timer", "Voice", "Weather", "Write", "Zip"};
const char* const kSecond[] = {"Pro", "Lite", "Plus", "Max", "One", "Go", "Hub", "Box", "Lab", "Desk",
                               "Mini", "Air", "Kit", "Flow", "Book", "Deck", "Pad", "Star", "Wave", "Works"};
constexpr int kApplications = 500;

// Runs the event loop until `done`.
template <typename Done>
void spin(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double slowest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

class Launcher {
public:
    Launcher()
    {
        Catalog catalog;
        QList<Tile> tiles;
        for (int i = 0; i < kApplications; ++i) {
            const QString name = QString("%1 %2").arg(kFirst[i % 25], kSecond[i / 25]);
            AppEntry entry;
            entry.id = "com.example." + name.toLower().remove(' ');
            entry.name = name;
            entry.copies = {AppCopy{QUrl::fromLocalFile("/Applications/" + name + ".app"), "1.0", 1'700'000'000}};
            catalog.insert(entry.id, entry);
            tiles.append(Tile::app(entry.id));
        }
        LibraryFile file;
        file.initialized = true;
        file.settings.language = Language::english;
        file.layout.grid.pages = groups(tiles, 35);
        library = bench::readyLibrary(folder.path(), clock, catalog, file);
        const QString photo = folder.path() + "/photo.jpg";
        if (!test::photo({2560, 1440}).save(photo, "JPEG", 92))
            std::abort();

        Stage::Setup stageSetup;
        stageSetup.icons.cacheDirectory = folder.path() + "/Icons";
        stageSetup.icons.appearance = [] { return QStringLiteral("dark"); };
        stageSetup.icons.render = [](const QString& path) { return std::optional(test::testIcon(path)); };
        stageSetup.desktopPicture = [photo](const QPointer<QScreen>&) { return std::optional(photo); };
        stageSetup.clock = &clock;
        stage = std::make_unique<Stage>(*library, std::move(stageSetup));
        stage->resize(1920, 1080);
        stage->QGraphicsView::show();
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(stage->scene(), &activation);
        for (const AppEntry& entry : catalog) {
            bool delivered = false;
            stage->icons().icon(entry, IconVault::Visibility::onScreen, [&delivered](const QImage&) { delivered = true; });
            spin([&] { return delivered; });
        }
        screen = QGuiApplication::primaryScreen();
        stage->show(screen);
        spin([&] { return stage->backdrop()->pendingRenders() == 0; });
        // Deliveries of the views' own requests.
        QCoreApplication::processEvents();
        repaint();
    }

    ~Launcher() { stage.reset(); }

    void repaint() { stage->viewport()->repaint(); }

    void press(Qt::Key key, const QString& text)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(stage.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(stage.get(), &up);
    }

    QTemporaryDir folder;
    ManualClock clock{100.0};
    std::unique_ptr<Library> library;
    std::unique_ptr<Stage> stage;
    QScreen* screen = nullptr;
};

void BM_StageTurnAt60Hz(benchmark::State& state)
{
    Launcher launcher;
    if (launcher.screen->geometry().size() != QSize(1920, 1080))
        state.SkipWithError("the screen is not 1920 × 1080");
    // Both pages' pictures are made once; a turn moves them.
    launcher.stage->pageTo(1, Stage::Input::pointer);
    launcher.clock.advance(0.5);
    launcher.repaint();
    launcher.stage->pageTo(0, Stage::Input::pointer);
    launcher.clock.advance(0.5);
    launcher.repaint();
    std::vector<double> frames;
    int page = 0;
    for (auto _ : state) {
        page = 1 - page;
        launcher.stage->pageTo(page, Stage::Input::pointer);
        while (launcher.stage->board()->strip().hasAnimations()) {
            QElapsedTimer timer;
            timer.start();
            launcher.clock.advance(1.0 / 60);
            launcher.repaint();
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["median_ms"] = median(frames);
    state.counters["slowest_ms"] = slowest(frames);
    state.counters["frames"] = double(frames.size());
}

void BM_Keystroke(benchmark::State& state)
{
    Launcher launcher;
    const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_S, "S"}, {Qt::Key_T, "t"}, {Qt::Key_U, "u"}, {Qt::Key_D, "d"}};
    std::vector<double> first;
    std::vector<double> more;
    for (auto _ : state) {
        state.PauseTiming();
        launcher.stage->search()->reset(true);
        launcher.stage->reload();
        launcher.repaint();
        state.ResumeTiming();
        for (const auto& [key, text] : keys) {
            QElapsedTimer timer;
            timer.start();
            launcher.press(key, text);
            launcher.repaint();
            (text == keys[0].second ? first : more).push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    if (launcher.stage->search()->text() != "Stud" || launcher.stage->board()->current().isEmpty())
        state.SkipWithError("the keys did not reach the search field");
    state.counters["first_median_ms"] = median(first);
    state.counters["first_slowest_ms"] = slowest(first);
    state.counters["more_median_ms"] = median(more);
    state.counters["more_slowest_ms"] = slowest(more);
    state.counters["results"] = double(launcher.stage->board()->current().size());
}

// Arg 0: the views of the page are kept from the last presentation; 1: a search that found
// nothing dropped them.
void BM_ShowToFirstFrame(benchmark::State& state)
{
    Launcher launcher;
    const bool dropped = state.range(0) == 1;
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        if (dropped) {
            launcher.press(Qt::Key_Q, "q");
            launcher.press(Qt::Key_Z, "z");
            launcher.repaint();
        }
        launcher.stage->disappear();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        launcher.stage->show(launcher.screen);
        launcher.repaint();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["median_ms"] = median(frames);
    state.counters["slowest_ms"] = slowest(frames);
}

}

BENCHMARK(BM_StageTurnAt60Hz)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ShowToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
