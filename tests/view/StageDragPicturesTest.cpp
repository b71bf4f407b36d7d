// Pictures of tile drags for a person to look at, in the test output folder ("view/"): a pair's
// target raised under the pointer, a page part way through its re-flow, and a drag going on inside
// a folder that opened under it, in English and Arabic.
#include "DragTesting.h"
#include "SampleDesktop.h"

#include "support/Photo.h"
#include "support/TestEnvironment.h"
#include "view/Backdrop.h"
#include "view/Board.h"
#include "view/DragState.h"
#include "view/TileView.h"

#include <QDir>
#include <QTest>

using namespace tessera;

namespace {

class StageDragPictures : public test::DragStageTest {
protected:
    void SetUp() override
    {
        test::DragStageTest::SetUp();
        folder = test::outputFolder() + "/view";
        QDir().mkpath(folder);
        ASSERT_TRUE(photoFolder.isValid());
        const QString photo = photoFolder.path() + "/photo.jpg";
        ASSERT_TRUE(test::photo({2560, 1440}).save(photo, "JPEG", 92));
        desktopPicture = photo;
    }

    void present(Language language)
    {
        catalog = test::desktopCatalog();
        start(fileWith(test::desktopGrid().pages, language));
        makeStage();
        stage->show(nullptr);
        stage->backdrop()->configure(nullptr, library->file().settings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->backdrop()->pendingRenders() == 0; }, 20000));
        awaitStageIcons();
        clock.advance(0.4);
        path.target = stage->viewport();
        path.stage = stage.get();
    }

    void shoot(const QString& name)
    {
        const QString file = QString("%1/%2.png").arg(folder, name);
        EXPECT_TRUE(paint().save(file)) << file.toStdString();
    }

    QString tileAt(int index) const { return stage->board()->current().at(index).id; }

    QString folder;
    QTemporaryDir photoFolder;
};

TEST_F(StageDragPictures, PairReflowAndFolder)
{
    for (const auto& [language, suffix] : {std::pair{Language::english, "en"}, std::pair{Language::arabic, "ar"}}) {
        SCOPED_TRACE(suffix);
        present(language);
        const double forward = Language(language).isRTL() ? -1 : 1;
        const QString dragged = tileAt(0);
        const QString target = tileAt(9);
        const QString folderID = tileAt(4);
        ASSERT_TRUE(stage->board()->current().at(4).isFolder());

        // Onto an application: its plate rises, the page stays as it is.
        dragTile(dragged, {{iconCentre(9), [&] {
                                ASSERT_TRUE(std::holds_alternative<Landing::Pair>(stage->drag()->landing->value));
                                EXPECT_TRUE(stage->board()->view(target)->target());
                                clock.advance(0.3);
                                shoot(QString("drag-pair-") + suffix);
                            }}},
                 test::PathDrags::End::outside);

        // Between two cells of the third row: the tiles after the gap close up, half way there.
        const QRectF cell = cellOnStage(16);
        dragTile(dragged, {{cell.center() + QPointF(cell.width() * 0.45 * forward, 0), [&] {
                                ASSERT_TRUE(stage->drag()->preview);
                                const TileView* moving = stage->board()->view(tileAt(1));
                                const double from = moving->presentation().position.x();
                                clock.advance(Board::kPreviewDuration / 2);
                                const double halfway = moving->presentation().position.x();
                                EXPECT_NE(halfway, from);
                                EXPECT_NE(halfway, moving->frame().center().x()) << "still on its way";
                                shoot(QString("drag-reflow-half-") + suffix);
                                clock.advance(Board::kPreviewDuration);
                            }}},
                 test::PathDrags::End::outside);

        // Held on the folder, it opens; the drag goes on before its second child.
        dragTile(dragged, {{iconCentre(4), [&] {
                                clock.advance(DragState::kOpenFolder);
                                ASSERT_EQ(stage->folderID(), folderID);
                                const double side = stage->contents()->metrics().side;
                                const double lead = -forward * side / 4;
                                path.path.append({cellOnStage(1).center() + QPointF(lead, 0), [&] {
                                                      ASSERT_TRUE(stage->drag()->preview);
                                                      clock.advance(0.4);
                                                      shoot(QString("drag-in-folder-") + suffix);
                                                  }});
                            }}},
                 test::PathDrags::End::outside);
        EXPECT_EQ(stage->folderID(), std::nullopt) << "a drag nobody took closes the folder it opened";
        stage.reset();
        catalog.clear();
    }
}

}
