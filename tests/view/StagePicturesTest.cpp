// Pictures of the whole launcher view for a person to look at, in the test output folder
// ("view/"): the stage at 1920 × 1080 over the blurred photograph with a page holding a folder
// and the live clock, searching with and without results, and a notice, in English and Arabic.
#include "StagePicturesTesting.h"

#include "view/Board.h"
#include "view/Glass.h"
#include "view/PassiveLabel.h"
#include "view/QueryBar.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace tessera;

namespace {

class StagePictures : public test::StagePicturesTest {
protected:
    // Types as a keyboard of the language would, one character at a time.
    void type(const QString& text)
    {
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(stage->search()->editor(), &press);
        }
    }
};

TEST_F(StagePictures, TheStageInEnglishAndArabic)
{
    struct Shot {
        Language language;
        const char* suffix;
        const char* found;
        const char* missing;
    };
    const Shot shots[] = {
        {Language::english, "en", "S", "Zebra"},
        {Language::arabic, "ar", "ال", "زرافة"},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix);
        const QString suffix = shot.suffix;
        present(shot.language);
        const QImage page = shoot("stage-" + suffix);
        shoot("stage-" + suffix, 2);
        EXPECT_TRUE(stage->message()->isHidden());
        // The search bar's glass shows over the photograph, brighter than the sky beside it.
        const QRectF bar = stage->search()->frame();
        EXPECT_NE(page.pixelColor(bar.center().toPoint()), page.pixelColor(bar.center().toPoint() - QPoint(0, 30)));

        type(QString::fromUtf8(shot.found));
        settle();
        ASSERT_FALSE(stage->board()->current().isEmpty());
        EXPECT_EQ(stage->board()->activeID(), stage->board()->current().first().id);
        shoot("stage-search-" + suffix);
        shoot("stage-search-top-" + suffix, 2, {0, 0, 1920, 80});

        stage->search()->reset(true);
        type(QString::fromUtf8(shot.missing));
        settle();
        EXPECT_FALSE(stage->message()->isHidden());
        shoot("stage-noresults-" + suffix);
        shoot("stage-noresults-message-" + suffix, 2, {560, 480, 800, 120});

        stage->search()->reset(false);
        settle();
        stage->notice(shot.language(Message::folderDissolved));
        settle();
        EXPECT_FALSE(stage->toast()->isHidden());
        shoot("stage-toast-" + suffix);
        shoot("stage-toast-bottom-" + suffix, 2, {560, 960, 800, 120});

        stage.reset();
        library.reset();
    }
}

}
