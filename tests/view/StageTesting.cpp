/*
 * Builds a working stage over the test library and drives it with synthetic mouse and key events.
 * A test starts the library first, then makes the stage, which is wired to the fixture's clock,
 * drag runner, desktop picture, counters and recording host. Tests then turn a tile's id into a
 * point on the stage, send events there, and read the counters, the host's calls or a painted
 * image to see what happened.
 */
#include "StageTesting.h"

#include "view/Board.h"
#include "view/TileView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTest>

namespace tessera::test {

void StageTest::SetUp()
{
    LauncherTest::SetUp();
}

void StageTest::TearDown()
{
    // Lets held renders go on before the stage is destroyed. The stage goes before the base
    // fixture's teardown because it was built on the fixture's library and clock.
    release();
    stage.reset();
    LauncherTest::TearDown();
}

QList<Tile> StageTest::addApps(int count)
{
    QList<Tile> tiles;
    for (int i = 1; i <= count; ++i) {
        const AppEntry entry = app(QStringLiteral("com.example.app%1").arg(i), QStringLiteral("App %1").arg(i),
                                   {QStringLiteral("/Applications/App %1.app").arg(i)});
        catalog.insert(entry.id, entry);
        tiles.append(Tile::app(entry.id));
    }
    return tiles;
}

QList<QList<Tile>> StageTest::pages(const QList<Tile>& tiles, int perPage)
{
    return groups(tiles, perPage);
}

void StageTest::createStage()
{
    Stage::Setup setup;
    setup.icons = iconOptions();
    // A directory apart from the one iconOptions() names, so the stage's vault finds no icons
    // stored there.
    setup.icons.cacheDirectory += QStringLiteral("-stage");
    setup.render = [this](const QString& path, double blur) {
        ++backdropRenders;
        return Backdrop::bitmap(path, blur);
    };
    // Read at each call, so a test may change the member after the stage is made.
    setup.desktopPicture = [this](const QPointer<QScreen>&) { return desktopPicture; };
    setup.beep = [this] { ++beeps; };
    setup.clock = &clock;
    // The pointer is copied here: a test that wants another runner must set `drags` before this
    // call.
    setup.drags = drags;
    stage = std::make_unique<Stage>(*library, std::move(setup));
    stage->setHost(&host);
}

void StageTest::makeStage(QSize size)
{
    createStage();
    stage->resize(size);
    // The qualified name reaches the plain widget call; the stage's own show() is a separate step
    // that the test takes later.
    stage->QGraphicsView::show();
    activate(*stage->scene());
    stage->layoutNow();
}

void StageTest::awaitStageIcons()
{
    for (Board* board : {stage->board(), stage->contents()}) {
        for (const TileView* view : board->views()) {
            const auto found = catalog.constFind(view->tile().id);
            // A folder's id, such as "group:tools", has no catalog entry, so it is passed over.
            if (found == catalog.constEnd())
                continue;
            bool delivered = false;
            stage->icons().icon(*found, IconVault::Visibility::onScreen, [&delivered](const QImage&) { delivered = true; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 20000));
        }
    }
    // Deliveries land in the views from the event loop.
    QCoreApplication::processEvents();
}

QImage StageTest::paint(double ratio)
{
    stage->animator().layoutMarked();
    // In pixels: a stage of 1920 × 1080 at ratio 2 gives 3840 × 2160, still painted in stage
    // points.
    QImage image((QSizeF(stage->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    {
        // The block ends the painter before the image is returned.
        QPainter painter(&image);
        stage->scene()->render(&painter, QRectF(QPointF(), QSizeF(stage->size())), stage->scene()->sceneRect());
    }
    return image;
}

QPointF StageTest::inStage(const Flipped* view, const QPointF& point)
{
    QPointF result = point;
    // Adds each level's offset up to the topmost item, whose own position is left out. With a view
    // at (300, 40) on a parentless board, (60, 65) becomes (360, 105).
    for (const QGraphicsItem* item = view; item && item->parentItem(); item = item->parentItem()) {
        if (const auto* flipped = dynamic_cast<const Flipped*>(item))
            result += flipped->frame().topLeft();
        else
            result += item->pos();
    }
    return result;
}

QPointF StageTest::tilePoint(const QString& id) const
{
    // While a folder is open, only its contents are searched.
    const Board* board = stage->folderID() ? stage->contents() : stage->board();
    const TileView* view = board->view(id);
    // An unknown id fails the test but still yields (0, 0), since an ASSERT cannot leave a
    // function that returns a value.
    EXPECT_NE(view, nullptr) << id.toStdString();
    return view ? inStage(view, view->iconRect().center()) : QPointF();
}

void StageTest::clickAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(stage->viewport(), button, modifiers, point.toPoint());
}

void StageTest::pressAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // The button stays down until releaseAt(); a drag is a press, moves and a release.
    QTest::mousePress(stage->viewport(), button, modifiers, point.toPoint());
}

void StageTest::releaseAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseRelease(stage->viewport(), button, modifiers, point.toPoint());
}

void StageTest::moveTo(const QPointF& point)
{
    QTest::mouseMove(stage->viewport(), point.toPoint());
}

bool StageTest::intercept(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Qt sends this event type ahead of the key press. It is handed over directly, so the answer
    // can be returned.
    const QKeyEvent event(QEvent::ShortcutOverride, key, modifiers, text);
    return stage->intercept(event);
}

void StageTest::key(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(stage.get(), Qt::Key(key), modifiers);
}

Tile LayoutStageTest::tools(const QList<QString>& children)
{
    return Tile{QStringLiteral("group:tools"), QStringLiteral("Tools"), std::nullopt, children};
}

void LayoutStageTest::startLayout(Language language, GridSize size)
{
    const QList<Tile> apps = addApps(90);
    // Page sizes are 1 + 34 = 35, then 35, then 18.
    QList<QList<Tile>> grid{{tools({apps[0].id, apps[1].id, apps[2].id})}, apps.mid(37, 35), apps.mid(72)};
    grid[0] += apps.mid(3, 34);
    // The library must be started before makeStage() builds a stage on it.
    start(fileWith(grid, language, size));
    makeStage();
    stage->show(nullptr);
}

}
