#include "StageTesting.h"

#include "view/Board.h"
#include "view/TileView.h"

#include <QPainter>
#include <QTest>

namespace tessera::test {

void StageTest::SetUp()
{
    LauncherTest::SetUp();
}

void StageTest::TearDown()
{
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
    setup.icons.cacheDirectory += QStringLiteral("-stage");
    setup.render = [this](const QString& path, double blur) {
        ++backdropRenders;
        return Backdrop::bitmap(path, blur);
    };
    setup.desktopPicture = [this](const QPointer<QScreen>&) { return desktopPicture; };
    setup.beep = [this] { ++beeps; };
    setup.clock = &clock;
    stage = std::make_unique<Stage>(*library, std::move(setup));
    stage->setHost(&host);
}

void StageTest::makeStage(QSize size)
{
    createStage();
    stage->resize(size);
    stage->QGraphicsView::show();
    activate(*stage->scene());
    stage->layoutNow();
}

void StageTest::awaitStageIcons()
{
    for (Board* board : {stage->board(), stage->contents()}) {
        for (const TileView* view : board->views()) {
            const auto found = catalog.constFind(view->tile().id);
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
    QImage image((QSizeF(stage->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        stage->scene()->render(&painter, QRectF(QPointF(), QSizeF(stage->size())), stage->scene()->sceneRect());
    }
    return image;
}

}
