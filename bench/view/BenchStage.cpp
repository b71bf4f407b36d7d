/*
 * Builds the surroundings of the view benchmarks: generated applications, their arrangement on
 * pages, and a stage shown over a ready library, with statistics for the measured times. The
 * stage's constructor runs in a fixed order: library, photograph, stage, icons, presentation,
 * backdrop. It waits for the icons and the backdrop by running the event loop, so that a
 * measurement starts with that work done.
 */
#include "BenchStage.h"

#include "BenchLibrary.h"

#include "library/IconVault.h"
#include "support/Photo.h"
#include "support/TestIcon.h"
#include "view/Backdrop.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tessera::bench {
namespace {

const char* const kFirst[] = {"Studio", "Notes", "Maps", "Photo", "Sound", "Code", "Book", "Mail", "Chess", "Cloud",
                              "Draw", "Film", "Game", "Home", "Link", "Music", "Paint", "Radio", "Shop", "Task",
                              "Timer", "Voice", "Weather", "Write", "Zip"};
const char* const kSecond[] = {"Pro", "Lite", "Plus", "Max", "One", "Go", "Hub", "Box", "Lab", "Desk",
                               "Mini", "Air", "Kit", "Flow", "Book", "Deck", "Pad", "Star", "Wave", "Works"};
constexpr int kFirstNames = int(std::size(kFirst));

}

Catalog namedApplications(int count, QList<Tile>& tiles)
{
    Catalog catalog;
    for (int i = 0; i < count; ++i) {
        // The first word changes with each application and the second after every 25, which gives
        // 25 × 20 = 500 pairs. From 500 on a number keeps names and identifiers distinct: 527
        // becomes "Maps Lite 2", with the identifier `com.example.mapslite2`.
        QString name = QString("%1 %2").arg(kFirst[i % kFirstNames], kSecond[(i / kFirstNames) % int(std::size(kSecond))]);
        if (i >= kFirstNames * int(std::size(kSecond)))
            name += QString(" %1").arg(i / (kFirstNames * int(std::size(kSecond))) + 1);
        AppEntry entry;
        entry.id = "com.example." + name.toLower().remove(' ');
        entry.name = name;
        entry.copies = {AppCopy{QUrl::fromLocalFile("/Applications/" + name + ".app"), "1.0", 1'700'000'000}};
        catalog.insert(entry.id, entry);
        tiles.append(Tile::app(entry.id));
    }
    return catalog;
}

Arrangement::Arrangement(Catalog catalog, QList<QList<Tile>> pages) : catalog(std::move(catalog))
{
    file.initialized = true;
    file.settings.language = Language::english;
    file.layout.grid.pages = std::move(pages);
}

// Callers have to check for null before building a `BenchStage`, whose constructor dereferences
// the screen.
QScreen* screenOfSize(QSize size)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().size() == size)
            return screen;
    return nullptr;
}

// Takes a copy because it sorts. With an even count the upper of the two middle values is
// returned, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double slowest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Uses the nearest rank, without interpolating: of 10 values a share of 0.95 gives rank 10, the
// largest, and 0.5 gives rank 5. A share of 0 gives the smallest value.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = size_t(std::ceil(std::clamp(share, 0.0, 1.0) * double(values.size())));
    return values[rank == 0 ? 0 : rank - 1];
}

BenchStage::BenchStage(const Arrangement& arrangement, QScreen* screen, DragRunner* drags) : screen(screen)
{
    library = readyLibrary(folder.path(), clock, arrangement.catalog, arrangement.file);
    const QString photo = folder.path() + "/photo.jpg";
    if (!test::photo({2560, 1440}).save(photo, "JPEG", 92))
        std::abort();

    Stage::Setup setup;
    setup.icons.cacheDirectory = folder.path() + "/Icons";
    setup.icons.appearance = [] { return QStringLiteral("dark"); };
    setup.icons.render = [](const QString& path) { return std::optional(test::testIcon(path)); };
    setup.desktopPicture = [photo](const QPointer<QScreen>&) { return std::optional(photo); };
    setup.clock = &clock;
    setup.drags = drags;
    stage = std::make_unique<Stage>(*library, std::move(setup));
    stage->setGeometry(screen->geometry());
    // Named with its class because `Stage::show` takes a screen and is a different step, made
    // further down once the icons are there.
    stage->QGraphicsView::show();
    // The scene is told directly that its window is active, without waiting for the platform to do
    // so.
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(stage->scene(), &activation);
    for (const AppEntry& entry : arrangement.catalog) {
        bool delivered = false;
        stage->icons().icon(entry, IconVault::Visibility::onScreen, [&delivered](const QImage&) { delivered = true; });
        // Waiting inside the round also keeps `delivered` alive until the callback has written to
        // it.
        spin([&] { return delivered; });
    }
    stage->show(screen);
    spin([&] { return stage->backdrop()->pendingRenders() == 0; });
    // Deliveries of the views' own requests.
    QCoreApplication::processEvents();
    repaint();
}

BenchStage::~BenchStage()
{
    // The stage refers to the library and the clock, so it goes before them.
    stage.reset();
}

void BenchStage::repaint()
{
    stage->viewport()->repaint();
}

void BenchStage::press(Qt::Key key, const QString& text)
{
    // `sendEvent` delivers at once, so both events have been handled when this returns.
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(stage.get(), &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(stage.get(), &up);
}

}
