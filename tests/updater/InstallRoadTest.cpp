/*
 * These tests follow an update from the moment it is ready to its end: swapped in place, opened
 * for the user to install by hand, cancelled, failed, or installed at quit. The fixture offers one
 * image, and prepare runs a check until the controller holds a pending update. A test then calls
 * install, cancel or finish and moves events with spin and time with m_clock. What happened is
 * read from the recorded stages and requests, the stored settings, the cached image and the
 * installed bundle. Both records are cleared between phases, so a comparison covers just the steps
 * since then.
 */
#include "RoadFixture.h"

#include "updater/FileTree.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessera;
using tessera::test::describe;
using tessera::test::ReleaseFixture;
using tessera::test::RoadTest;

namespace {

class InstallRoadTest : public RoadTest {
protected:
    // The base class is set up first, because makeImage and offer work with what it has prepared.
    void SetUp() override
    {
        RoadTest::SetUp();
        m_image = makeImage();
        offer(m_image);
    }

    // A fresh installed 1.2.3, the update's image out of the cache, a new controller.
    void reinstall()
    {
        // A failed ASSERT in this helper returns from the helper alone, and the calling test runs
        // on with the failure recorded.
        ASSERT_TRUE(FileTree::remove(m_target).ok());
        ReleaseFixture::Bundle installed;
        installed.version = kInstalled.description();
        ASSERT_TRUE(m_release->makeBundle(m_target, installed));
        // Without the cached image the next check has to fetch it again, so every round of a loop
        // takes the same road as the first.
        QFile::remove(cachedImage());
        m_requests.clear();
        // The controller comes last, so that it starts from the bundle and cache put in place
        // above.
        makeController();
    }

    // A check road to `ready`, the window shown or not.
    void prepare()
    {
        // The stages of the check are dropped at the end, which is why the lists expected after
        // install begin with "waiting" and not with "checking".
        m_controller->begin();
        ASSERT_TRUE(waitForStage(Kind::ready));
        ASSERT_NE(m_controller->pending(), nullptr);
        m_stages.clear();
    }

    // A key that was removed or never written gives an invalid QVariant, and the tests take
    // isValid() as "is stored".
    QVariant stored(const char* key) const { return QSettings(m_settings, QSettings::IniFormat).value(QLatin1String(key)); }

    // The swap happened: the new version is installed, its image and the deferral are gone, and
    // the relaunch and the quit were asked for once each.
    void expectSwapped()
    {
        EXPECT_EQ(installedVersion(), kNext.description());
        // The order counts: the relaunch has to be asked for before the quit. Comparing the whole
        // list also rules out a second request of either kind.
        EXPECT_EQ(m_requests, (QStringList{"relaunch " + m_target, "quit"}));
        EXPECT_FALSE(QFileInfo::exists(cachedImage()));
        EXPECT_FALSE(stored(UpdateController::kDeferredUntilKey).isValid());
        EXPECT_EQ(m_controller->pending(), nullptr);
        EXPECT_EQ(m_controller->work(), nullptr);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
    }

    QString m_image;
};

}

TEST_F(InstallRoadTest, WaitingIsHeldByADragButNotByAVisiblePanel)
{
    enum class Hold { drag, panel };
    for (const Hold hold : {Hold::drag, Hold::panel}) {
        SCOPED_TRACE(hold == Hold::drag ? "drag" : "panel");
        reinstall();
        m_host->editing = false;
        m_host->launcherVisible = m_host->panelShown = false;
        prepare();
        // This deferral ran out ten seconds ago. It is written so that expectSwapped can see the
        // swap remove it; without it the check for a missing key would pass for no reason.
        QSettings(m_settings, QSettings::IniFormat).setValue(QLatin1String(UpdateController::kDeferredUntilKey), kNow - 10);
        if (hold == Hold::drag)
            m_host->editing = true;
        else
            m_host->launcherVisible = m_host->panelShown = true;
        const QByteArray before = installedDigest();
        m_controller->install();
        // install returns with the stage at waiting in both rounds. The swap itself needs the
        // event loop, which spin runs next.
        EXPECT_EQ(m_controller->stage().kind, Kind::waiting);
        spin();
        if (hold == Hold::drag) {
            // The clock moves three times by one second and the drag holds the swap each time.
            // After the drag ends, one more second is enough. The panel round needs no tick at
            // all, since spin already brings it to the swap.
            for (int second = 0; second < 3; ++second) {
                m_clock.advance(1);
                EXPECT_EQ(m_controller->stage().kind, Kind::waiting);
            }
            EXPECT_EQ(installedDigest(), before);
            EXPECT_TRUE(m_requests.isEmpty());
            m_host->editing = false;
            m_clock.advance(1);
        }
        EXPECT_EQ(describe(m_stages), (QStringList{"waiting", "installing"}));
        expectSwapped();
    }
}

TEST_F(InstallRoadTest, CancellingWhileWaitingTouchesNothing)
{
    prepare();
    // The path is copied now, because cancel drops the pending update that owns it.
    const QString scratch = *m_controller->pending()->scratch;
    m_host->editing = true;
    const QByteArray before = installedDigest();
    m_controller->install();
    spin();
    m_clock.advance(1);
    ASSERT_EQ(m_controller->stage().kind, Kind::waiting);
    m_controller->cancel();
    // The reason for waiting goes away and three seconds pass, so a retry still scheduled after
    // the cancel would install here and change the digest.
    m_host->editing = false;
    m_clock.advance(3);
    EXPECT_EQ(describe(m_stages), (QStringList{"waiting", "idle"}));
    EXPECT_EQ(m_controller->pending(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_TRUE(m_controller->deferred());
    // Cancelling defers the offer by 14400 seconds, which is four hours. The sum starts at kNow
    // although m_clock has moved by a second, so advancing that clock does not shift the time
    // stored here.
    EXPECT_EQ(stored(UpdateController::kDeferredUntilKey).toDouble(), kNow + 14400);
    EXPECT_EQ(installedDigest(), before);
    EXPECT_TRUE(QFileInfo::exists(cachedImage()));
    EXPECT_TRUE(m_requests.isEmpty());
}

TEST_F(InstallRoadTest, InstallDuringTheAnnouncementWaitTakesTheSameUpdate)
{
    // The visible launcher holds back the announcement, so the check's work object still exists
    // when the stage is ready and install has to take over from it.
    m_host->launcherVisible = true;
    prepare();
    const UpdateWorkPointer check = m_controller->work();
    ASSERT_NE(check, nullptr) << "the check road waits for the launcher";
    // The raw pointer serves for an identity check: install must go on with this very object and
    // not prepare a second one.
    const PreparedUpdate* pending = m_controller->pending().get();
    m_controller->install();
    EXPECT_TRUE(check->cancelled());
    EXPECT_EQ(m_controller->pending().get(), pending);
    spin();
    // Two seconds give the cancelled announcement time to appear if it were still scheduled.
    m_clock.advance(2);
    EXPECT_EQ(m_controller->window(), nullptr) << "the cancelled announcement shows nothing";
    expectSwapped();
}

TEST_F(InstallRoadTest, ClosingTheWindowWhileInstallingChangesNothing)
{
    // The handler below needs a window to close, so this test uses check and lets it settle
    // instead of calling prepare.
    m_controller->check();
    ASSERT_TRUE(settle());
    ASSERT_EQ(m_controller->stage().kind, Kind::ready);
    // The handler runs inside the stage change itself, so the close and the cancel arrive at the
    // earliest moment of installing. Neither may add a stage or stop the swap, as the list of two
    // stages shows.
    QObject::connect(m_controller.get(), &UpdateController::stageChanged, [this] {
        if (m_controller->stage().kind == Kind::installing) {
            m_controller->window()->close();
            m_controller->cancel();
        }
    });
    m_stages.clear();
    m_controller->install();
    spin();
    EXPECT_EQ(describe(m_stages), (QStringList{"waiting", "installing"}));
    EXPECT_EQ(m_controller->stage().kind, Kind::installing);
    expectSwapped();
}

TEST_F(InstallRoadTest, ARelaunchThatCannotStartLeavesTheNewBundleInstalled)
{
    // The relaunch is made to report a failure. It is asked for after the bundle was swapped, so
    // the new version stays installed and there is no way back to the old one.
    m_relaunch = UpdateFailure::process(0);
    prepare();
    m_controller->install();
    spin();
    EXPECT_EQ(describe(m_stages), (QStringList{"waiting", "installing", "failed reopenAfterInstall"}));
    EXPECT_EQ(installedVersion(), kNext.description());
    // The failed relaunch is still recorded as a request. The quit is not asked for, so the user
    // is not left without a running application.
    EXPECT_EQ(m_requests, QStringList{"relaunch " + m_target}) << "no quit";
    EXPECT_EQ(m_controller->work(), nullptr);
}

TEST_F(InstallRoadTest, TheManualWayOpensTheImageThenCheckOffersItAgain)
{
    // The application lies in a build tree, so it is not replaced in place.
    test::writeFile(QFileInfo(m_target).path() + QStringLiteral("/CMakeCache.txt"), "");
    prepare();
    // Holding the shared pointer keeps the update alive, so the later comparisons with pending()
    // test for the same object and cannot match a new one at a reused address.
    const PreparedUpdatePointer pending = m_controller->pending();
    ASSERT_FALSE(pending->inPlace());
    const QByteArray before = installedDigest();
    m_controller->install();
    ASSERT_TRUE(settle());
    EXPECT_EQ(describe(m_stages), (QStringList{"waiting", "verifying", "opened"}));
    const QString opened = m_runtime + QStringLiteral("/Tessera-v1.3.0-macos-universal");
    EXPECT_EQ(m_requests, QStringList{"reveal " + opened + "/Tessera.app"});
    struct stat status {};
    ASSERT_EQ(lstat(QFile::encodeName(opened).constData(), &status), 0);
    // Mode 0700 means that other users of the machine cannot look into the opened folder.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_TRUE(QFileInfo::exists(opened + QStringLiteral("/Tessera.app/Contents/MacOS/Tessera")));
    // Opening the image counts as a deferral of four hours, but unlike a cancel it keeps the
    // pending update, which lets the next check offer it again.
    EXPECT_TRUE(m_controller->deferred());
    EXPECT_EQ(stored(UpdateController::kDeferredUntilKey).toDouble(), kNow + 14400);
    EXPECT_EQ(m_controller->pending(), pending);
    EXPECT_TRUE(QFileInfo::exists(cachedImage()));
    EXPECT_EQ(installedDigest(), before);

    // A later check offers the same update again without a request.
    const qsizetype requests = m_server->log().size();
    m_stages.clear();
    m_controller->check();
    EXPECT_EQ(describe(m_stages), QStringList{"ready"});
    EXPECT_EQ(m_controller->pending(), pending);
    // An unchanged request count shows that the offer came from the pending update and not from
    // the server.
    EXPECT_EQ(m_server->log().size(), requests);

    // Opened again, the image gets a folder of its own beside the first.
    m_controller->install();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_requests.last(), "reveal " + opened + " 2/Tessera.app");
    // The opened images stay for the user, also past the quit.
    m_controller->finish();
    EXPECT_TRUE(QFileInfo::exists(opened + QStringLiteral("/Tessera.app")));
    EXPECT_TRUE(QFileInfo::exists(opened + QStringLiteral(" 2/Tessera.app")));
}

TEST_F(InstallRoadTest, AManualOpenThatIsRefusedFails)
{
    test::writeFile(QFileInfo(m_target).path() + QStringLiteral("/CMakeCache.txt"), "");
    // The folder for opened images does not exist, so the manual road fails after verifying. The
    // change goes in through makeController because the environment has to be altered before the
    // controller uses it.
    makeController([this](UpdateEnvironment& environment) { environment.openedImages = path(QStringLiteral("no-such-folder")); });
    prepare();
    m_controller->install();
    ASSERT_TRUE(settle());
    EXPECT_EQ(describe(m_stages), (QStringList{"waiting", "verifying", "failed installationError"}));
    // A failed open drops the pending update and stores no deferral, the reverse of a successful
    // one.
    EXPECT_EQ(m_controller->pending(), nullptr);
    EXPECT_TRUE(m_requests.isEmpty());
    EXPECT_FALSE(stored(UpdateController::kDeferredUntilKey).isValid());
    EXPECT_TRUE(QFileInfo::exists(cachedImage())) << "the image stays in the cache";
}

TEST_F(InstallRoadTest, WithInstallOnQuitTheSwapComesAtQuitWithoutARelaunch)
{
    enum class Outcome { swapped, failed };
    for (const Outcome outcome : {Outcome::swapped, Outcome::failed}) {
        SCOPED_TRACE(outcome == Outcome::swapped ? "swapped" : "failed");
        reinstall();
        m_controller->setOnQuit(true);
        prepare();
        // With installing at quit chosen, the three seconds pass without an announcement window.
        m_clock.advance(3);
        EXPECT_EQ(m_controller->window(), nullptr);
        ASSERT_TRUE(m_controller->autoInstall());
        if (outcome == Outcome::failed) {
            // The installed application changed since the check: the swap is refused.
            QFile file(m_target + QStringLiteral("/Contents/Info.plist"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Changing the version in Info.plist makes the installed bundle differ from the one
            // the check saw. The refused swap has to leave this 1.2.4 in place.
            const QByteArray text = file.readAll().replace("<string>1.2.3</string>", "<string>1.2.4</string>");
            file.close();
            ReleaseFixture::write(file.fileName(), text);
        }
        m_controller->finish();
        EXPECT_TRUE(m_requests.isEmpty()) << "neither relaunch nor quit";
        EXPECT_EQ(m_controller->pending(), nullptr);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
        EXPECT_EQ(installedVersion(), outcome == Outcome::swapped ? kNext.description() : QStringLiteral("1.2.4"));
        // The two rounds mirror each other: a swap keeps the time of the last check and deletes
        // the image, a refused one keeps the image and has no such time stored.
        EXPECT_EQ(stored(UpdateController::kLastCheckKey).isValid(), outcome == Outcome::swapped);
        EXPECT_EQ(QFileInfo::exists(cachedImage()), outcome == Outcome::failed);
    }
}

TEST_F(InstallRoadTest, QuittingDuringAnEditInstallsNothing)
{
    m_controller->setOnQuit(true);
    prepare();
    const QByteArray before = installedDigest();
    // install would wait for the edit to end, but a quit cannot, so finish drops the prepared
    // update and leaves the bundle as it is.
    m_host->editing = true;
    m_controller->finish();
    EXPECT_EQ(installedDigest(), before);
    EXPECT_EQ(m_controller->pending(), nullptr);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
    EXPECT_TRUE(stored(UpdateController::kLastCheckKey).isValid());
    EXPECT_TRUE(m_requests.isEmpty());
}

TEST_F(InstallRoadTest, QuittingWaitsForWorkUnderWayAndDropsIt)
{
    // A disk-image tool that takes its time, so that the quit comes while it works.
    const QString slow = path(QStringLiteral("tools/slow-hdiutil"));
    // The script embeds the path of the real tool, so it has to be written before imageTool is
    // pointed at the script. The exec hands over arguments and exit code unchanged, and 0755 makes
    // the file executable.
    ReleaseFixture::write(slow, "#!/bin/sh\nsleep 0.5\nexec '" + QFile::encodeName(m_context.imageTool) + "' \"$@\"\n", 0755);
    m_context.imageTool = slow;
    enum class Road { check, manual };
    for (const Road road : {Road::check, Road::manual}) {
        SCOPED_TRACE(road == Road::check ? "check" : "manual");
        makeController();
        QFile::remove(cachedImage());
        if (road == Road::manual) {
            test::writeFile(QFileInfo(m_target).path() + QStringLiteral("/CMakeCache.txt"), "");
            prepare();
            m_controller->install();
            ASSERT_TRUE(waitForStage(Kind::verifying));
        } else {
            m_controller->begin();
            ASSERT_TRUE(waitForStage(Kind::verifying));
        }
        // 300 ms is less than the script's half second of sleep, so that finish arrives while the
        // tool is still at work.
        QTest::qWait(300);
        m_stages.clear();
        m_controller->finish();
        QFile::remove(QFileInfo(m_target).path() + QStringLiteral("/CMakeCache.txt"));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
        EXPECT_EQ(m_controller->pending(), nullptr);
        EXPECT_EQ(m_controller->work(), nullptr);
        // A result that arrives late would be delivered here. No stage and no request may come of
        // it.
        spin();
        EXPECT_TRUE(m_stages.isEmpty()) << describe(m_stages).join(u',').toStdString();
        EXPECT_TRUE(m_requests.isEmpty());
        if (road == Road::check) {
            EXPECT_TRUE(QFileInfo::exists(cachedImage())) << "a cancelled road keeps its image";
        }
    }
}

TEST_F(InstallRoadTest, ACancelledPreparationIsDroppedWhenItEnds)
{
    const QString slow = path(QStringLiteral("tools/slow-hdiutil"));
    ReleaseFixture::write(slow, "#!/bin/sh\nsleep 0.5\nexec '" + QFile::encodeName(m_context.imageTool) + "' \"$@\"\n", 0755);
    m_context.imageTool = slow;
    makeController();
    m_controller->begin();
    ASSERT_TRUE(waitForStage(Kind::verifying));
    // The first leftover shows that the attach has begun, so the cancel comes in the middle of it
    // and not before.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !leftovers().isEmpty(); }, 20000)) << "the image is being attached";
    m_controller->cancel();
    // The cancel does not have to clean up at once: the half-made files may stay until the slow
    // tool ends, hence the long limit.
    EXPECT_TRUE(QTest::qWaitFor([this] { return leftovers().isEmpty(); }, 20000)) << leftovers().join(u',').toStdString();
    QTest::qWait(100);
    EXPECT_EQ(steps(), (QStringList{"checking", "downloading", "verifying", "idle"}));
    EXPECT_EQ(m_controller->pending(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(cachedImage()));
}
