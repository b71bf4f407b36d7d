// Pictures of the stage's input states for a person to look at, in the test output folder
// ("view/"): editing mode with its badges, a folder part way through its zoom and open, a rename
// with the whole title selected, and a long title cut while it is not edited, in English and Arabic.
#include "StagePicturesTesting.h"

#include "view/Board.h"
#include "view/FolderNameField.h"
#include "view/Glass.h"

#include <QTest>

using namespace tessera;

namespace {

class StageInputPictures : public test::StagePicturesTest {
protected:
    void present(Language language) { test::StagePicturesTest::present(language, Activation::window); }
};

TEST_F(StageInputPictures, EditingFoldersAndRenaming)
{
    for (const auto& [language, suffix] : {std::pair{Language::english, "en"}, std::pair{Language::arabic, "ar"}}) {
        SCOPED_TRACE(suffix);
        present(language);
        const QString tools = "group:tools";
        const QPointF folderTile = tilePoint(tools);

        // Editing mode, caught part way through the wiggle.
        stage->setEditing(true);
        clock.advance(0.07);
        shoot(QString("stage-editing-%1").arg(suffix));
        stage->setEditing(false);
        settle();

        clickAt(folderTile);
        ASSERT_EQ(stage->folderID(), tools);
        awaitStageIcons();
        clock.advance(0.09);
        const QImage zoom = shoot(QString("folder-zoom-%1").arg(suffix));
        clock.advance(0.3);
        const QImage open = shoot(QString("folder-open-%1").arg(suffix));
        shoot(QString("folder-open-%1").arg(suffix), 2);
        // Mid-zoom the glass is still smaller and fainter than open.
        EXPECT_NE(zoom, open);

        const QRect title = stage->folderTitleView()->frame().adjusted(-20, -10, 20, 10).toAlignedRect();
        shoot(QString("folder-title-%1").arg(suffix), 2, title);
        clickAt(stage->folderTitleView()->frame().center());
        ASSERT_TRUE(stage->renaming());
        shoot(QString("folder-rename-%1").arg(suffix));
        shoot(QString("folder-rename-title-%1").arg(suffix), 2, title);
        stage->finishRename(Stage::RenameEnd::cancel);

        // 80 ideographs are wider than the title.
        library->rename(*stage->folder(), QString::fromUtf8("实用工具与系统维护").repeated(9));
        stage->reload();
        settle();
        shoot(QString("folder-long-title-%1").arg(suffix));
        shoot(QString("folder-long-title-close-%1").arg(suffix), 2, title);

        stage.reset();
        library.reset();
    }
}

}
