// Pictures of a board as the launcher shows it, for a person to look at, in the test output
// folder ("view/"): a full page at 1920 × 1080 over the blurred photograph, in English and in
// Arabic, with a close-up of its tiles, and three frames of a page turn.
#include "LauncherTesting.h"
#include "SampleDesktop.h"

#include "model/Preferences.h"
#include "support/Photo.h"
#include "support/TestEnvironment.h"
#include "view/Backdrop.h"
#include "view/Board.h"
#include "view/Dots.h"
#include "view/Glass.h"
#include "view/GlassContent.h"
#include "view/GlyphButton.h"
#include "view/QueryBar.h"
#include "view/TileView.h"

#include <QDateTime>
#include <QDir>
#include <QGraphicsScene>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace tessera;

namespace {

class BoardPictures : public test::LauncherTest {
protected:
    void SetUp() override
    {
        test::LauncherTest::SetUp();
        folder = test::outputFolder() + "/view";
        QDir().mkpath(folder);
        ASSERT_TRUE(photoFolder.isValid());
        photoPath = photoFolder.path() + "/photo.jpg";
        ASSERT_TRUE(test::photo({2560, 1440}).save(photoPath, "JPEG", 92));
        // The live clock shows ten past ten, the watchmakers' time.
        const QDateTime tenPast(QDate(2027, 1, 15), QTime(10, 9, 30));
        clock.advance(double(tenPast.toSecsSinceEpoch()) - clock.wallTime());

        catalog = test::desktopCatalog();
    }

    void TearDown() override
    {
        scene.reset();
        test::LauncherTest::TearDown();
    }

    static Grid grid() { return test::desktopGrid(); }

    // The launcher's chrome at 1920 × 1080 without a screen, placed as the stage lays it out.
    void build(Language language)
    {
        LibraryFile file = fileWith(grid().pages, language);
        start(file);
        ASSERT_EQ(library->file().layout.grid, grid()) << "the layout survived the library's reconciliation";
        scene = std::make_unique<QGraphicsScene>();
        scene->setSceneRect(0, 0, 1920, 1080);
        const bool rtl = language.isRTL();
        auto* backdrop = new Backdrop(&Backdrop::bitmap, [this](const QPointer<QScreen>&) { return std::optional(photoPath); },
                                      animator);
        scene->addItem(backdrop);
        backdrop->setFrame(scene->sceneRect());
        backdrop->configure(nullptr, library->file().settings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return backdrop->pendingRenders() == 0; }, 20000));

        auto* search = new QueryBar(backdrop);
        search->configure(language);
        search->setFrame({800, 18, 320, 36});
        auto* disc = new Glass(Glass::Style::clear, 18, backdrop);
        disc->setFrame({rtl ? 29.0 : 1920 - 65.0, 18, 36, 36});
        auto* gear = new GlyphButton("gearshape", 16, disc->content());
        gear->setFrame(disc->content()->bounds());

        board = new Board(*library, *vault, Board::Nesting::main, backdrop);
        board->setFrame({0, 75, 1920, 946});
        dots = new Dots(backdrop);
        board->onPage = [this] {
            dots->update(*board);
            const double count = std::max<qsizetype>(board->pages().size(), 2);
            const double width = std::max(std::min(19 * count + 12, 1900.0), 80.0);
            dots->setFrame({960 - width / 2, 1025, width, 32});
        };
    }

    // Every icon asked for has arrived.
    void awaitIcons()
    {
        for (const AppEntry& entry : catalog)
            awaitIcon(entry);
    }

    QImage shoot(const QString& name, double ratio, QRectF area = {})
    {
        animator.layoutMarked();
        if (area.isNull())
            area = scene->sceneRect();
        QImage image((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            scene->render(&painter, QRectF(QPointF(), area.size()), area);
        }
        const QString path = QString("%1/%2.png").arg(folder, name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return image;
    }

    QString folder;
    QTemporaryDir photoFolder;
    QString photoPath;
    std::unique_ptr<QGraphicsScene> scene;
    Board* board = nullptr;
    Dots* dots = nullptr;
};

TEST_F(BoardPictures, AFullPageWithEveryMarkInEnglishAndArabic)
{
    for (const Language language : {Language(Language::english), Language(Language::arabic)}) {
        const QString suffix = language.isRTL() ? "ar" : "en";
        SCOPED_TRACE(suffix.toStdString());
        build(language);
        const QList<Tile> page = library->file().layout.grid.pages[0];
        board->setEditing(true);
        board->display(library->file().layout.grid.pages, 0, page[9].id, QString());
        board->setHoverID(page[12].id);
        board->setTargetID(page[4].id);
        awaitIcons();
        clock.advance(0.2); // the target's pop is over; the tiles are somewhere in their wiggle
        const QImage full = shoot("board-" + suffix + "@1x", 1);
        shoot("board-" + suffix + "@2x", 2);
        shoot("board-tiles-" + suffix + "@2x", 2, {180, 75, 900, 420});

        // Each tile's kept picture was made for this paint and is used again for the next.
        for (const TileView* view : board->views())
            EXPECT_TRUE(view->hasPicture());
        const Metrics metrics = board->metrics();
        EXPECT_EQ(metrics.side, 149);
        // A tile in the middle of the page shows its icon's colour where the icon is.
        const TileView* notes = board->view(page[0].id);
        const QPointF centre = board->frame().topLeft() + board->strip().frame().topLeft() + notes->frame().topLeft()
            + notes->iconRect().topLeft() + QPointF(0.2 * metrics.side, 0.5 * metrics.side);
        EXPECT_NEAR(full.pixelColor(centre.toPoint()).hueF(), test::iconColour("/Applications/Notes.app").hueF(), 0.03);
        scene.reset();
    }
}

TEST_F(BoardPictures, ThreeFramesOfATurn)
{
    build(Language::english);
    board->display(library->file().layout.grid.pages, 0, std::nullopt, QString());
    awaitIcons();
    board->turn(1, std::nullopt, Board::Pace::animated);
    awaitIcons();
    double previous = 0;
    // A quarter, about three fifths and most of the way: the launcher's ease is quick at first.
    const double steps[] = {0.016, 0.032, 0.064};
    for (int frame = 1; frame <= 3; ++frame) {
        clock.advance(steps[frame - 1]);
        const double x = board->strip().presentation().position.x();
        EXPECT_LT(x, previous) << frame;
        previous = x;
        shoot(QString("board-turn-%1@1x").arg(frame), 1);
    }
    clock.advance(0.3);
    EXPECT_EQ(board->strip().presentation().position.x(), -1920);
}

}
