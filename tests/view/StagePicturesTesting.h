#pragma once

#include "SampleDesktop.h"
#include "StageTesting.h"

#include "support/Photo.h"
#include "support/TestEnvironment.h"
#include "view/Backdrop.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace tessera::test {

// The sample desktop's stage over a photograph, its live clock at ten past ten (the watchmakers'
// time), for pictures a person looks at in the test output folder ("view/").
class StagePicturesTest : public StageTest {
protected:
    enum class Activation { none, window };

    void SetUp() override
    {
        StageTest::SetUp();
        folder = outputFolder() + "/view";
        QDir().mkpath(folder);
        ASSERT_TRUE(photoFolder.isValid());
        const QString path = photoFolder.path() + "/photo.jpg";
        ASSERT_TRUE(photo({2560, 1440}).save(path, "JPEG", 92));
        desktopPicture = path;
        const QDateTime tenPast(QDate(2027, 1, 15), QTime(10, 9, 30));
        clock.advance(double(tenPast.toSecsSinceEpoch()) - clock.wallTime());
        catalog = desktopCatalog();
    }

    // The sample layout in a language, its backdrop's photograph rendered and every icon in.
    void present(Language language, Activation activation = Activation::none)
    {
        start(fileWith(desktopGrid().pages, language));
        makeStage();
        if (activation == Activation::window) {
            stage->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
        }
        stage->show(nullptr);
        // Without a screen the stage leaves its backdrop alone; these pictures want the photograph.
        stage->backdrop()->configure(nullptr, library->file().settings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->backdrop()->pendingRenders() == 0; }, 20000));
        settle();
    }

    // Every icon in, every animation over.
    void settle()
    {
        awaitStageIcons();
        clock.advance(0.4);
    }

    // The stage, or a close-up of a part of it.
    QImage shoot(const QString& name, double ratio = 1, const QRect& area = {})
    {
        QImage image = paint(ratio);
        if (!area.isNull())
            image = image.copy(QRect(area.topLeft() * ratio, area.size() * ratio));
        const QString path = QString("%1/%2@%3x.png").arg(folder).arg(name).arg(ratio);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return image;
    }

    QString folder;
    QTemporaryDir photoFolder;
};

}
