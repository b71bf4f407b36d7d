/*
 * Takes the update controller through whole checks against a scripted server and compares the
 * stages it passes, the requests the server saw, the files in the cache and the state of the
 * window. A test first offers a release, then starts the road with begin() or check() and lets it
 * run with settle() or waitForStage(). Two times are moved by hand: m_now serves the stored last
 * check and the hourly schedule, m_clock the wait before the ready window appears. Event filters
 * let a test act just as a report arrives, or count shows.
 */
#include "FileSizeLimit.h"
#include "RoadFixture.h"

#include "updater/UpdateView.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using namespace tessera;
using tessera::test::describe;
using tessera::test::ReleaseFixture;
using tessera::test::RoadTest;

namespace {

using CheckRoadTest = RoadTest;

// Gives the permission bits of the path itself, or 0 when it cannot be read. lstat does not follow
// a link, so the mode of a link's target is never reported in its place.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Calls `action` once, just before the first queued call reaches `target`.
class BeforeFirstCall : public QObject {
public:
    BeforeFirstCall(QObject& target, std::function<void()> action) : m_target(target), m_action(std::move(action))
    {
        // A filter sees an event before its target does, and a call queued to an object arrives as
        // a MetaCall event. The action therefore runs after the call was posted and before it
        // takes effect.
        target.installEventFilter(this);
    }
    ~BeforeFirstCall() override { m_target.removeEventFilter(this); }
    bool fired() const { return m_fired; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_target && event->type() == QEvent::MetaCall && !m_fired) {
            // Set before the action runs: should the action let further queued calls through, they
            // do not start it again.
            m_fired = true;
            m_action();
        }
        // False passes the event on, so the target still receives the held call after the action.
        // The cancellation test depends on this.
        return false;
    }

private:
    QObject& m_target;
    std::function<void()> m_action;
    bool m_fired = false;
};

// Counts the show events of a widget.
class ShowCounter : public QObject {
public:
    // Counts from here on: earlier shows are missed, and show() on a visible widget sends no
    // event.
    explicit ShowCounter(QWidget& widget) : m_widget(widget) { widget.installEventFilter(this); }
    ~ShowCounter() override { m_widget.removeEventFilter(this); }
    int shows() const { return m_shows; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_widget && event->type() == QEvent::Show)
            ++m_shows;
        return false;
    }

private:
    QWidget& m_widget;
    int m_shows = 0;
};

}

TEST_F(CheckRoadTest, ANewerReleaseIsDownloadedVerifiedAndAnnounced)
{
    offer(makeImage(), kNext, Response::Mode::paced);
    m_controller->begin();
    ASSERT_TRUE(settle());
    EXPECT_EQ(steps(), (QStringList{"checking", "downloading", "verifying", "ready"}));
    // The fractions rise; the last report may come after the download has moved on.
    const QList<double> fractions = this->fractions();
    EXPECT_GE(fractions.size(), 2);
    // Looks for neighbours where the first is not smaller than the second: 0.2, 0.5, 0.5 would
    // stop at the first 0.5. Reaching the end means that the fractions rise strictly.
    EXPECT_EQ(std::adjacent_find(fractions.begin(), fractions.end(), std::greater_equal<double>()), fractions.end());
    EXPECT_LE(fractions.last(), 1.0);
    EXPECT_EQ(m_controller->availableVersion(), kNext);
    ASSERT_NE(m_controller->pending(), nullptr);
    EXPECT_TRUE(m_controller->pending()->inPlace());
    EXPECT_EQ(m_controller->pending()->image, cachedImage());
    EXPECT_EQ(modeOf(m_cache), 0700u);
    EXPECT_EQ(modeOf(cachedImage()), 0600u);
    // The idle launcher lets the window come up at once, without activating the application.
    ASSERT_TRUE(m_controller->windowVisible());
    EXPECT_TRUE(m_controller->window()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(m_host->calls.contains(QStringLiteral("activate")));
    EXPECT_EQ(requestLines(), (QStringList{"GET /tessera/latest-macos.json", "GET " + imagePath(kNext)}));
    EXPECT_EQ(m_server->log().last().headers.value("cache-control"), QByteArray()) << "the download sends no extra header";
    EXPECT_EQ(leftovers(), QStringList{"staging " + QFileInfo(*m_controller->pending()->scratch).fileName()});
    EXPECT_TRUE(m_requests.isEmpty());
}

TEST_F(CheckRoadTest, ACachedImageGoesToVerifyingWithoutARequestForIt)
{
    const QString image = makeImage();
    offer(image);
    // The bytes are those the feed describes, and the name is the one a download would have used.
    // The file still passes through verifying: lying in the cache does not spare it the check.
    test::writeFile(cachedImage(), [&] {
        QFile file(image);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    m_controller->begin();
    ASSERT_TRUE(settle());
    EXPECT_EQ(describe(m_stages), (QStringList{"checking", "verifying", "ready"}));
    EXPECT_EQ(imageRequests(), 0);
    EXPECT_NE(m_controller->pending(), nullptr);
}

TEST_F(CheckRoadTest, AnUpToDateFeedEndsCurrentWithoutAVersionOnOffer)
{
    // The image is offered here too, so the count of 0 below shows a decision and not a missing
    // file.
    offer(makeImage(), kInstalled);
    m_controller->begin();
    ASSERT_TRUE(settle());
    EXPECT_EQ(describe(m_stages), (QStringList{"checking", "current"}));
    EXPECT_EQ(m_controller->availableVersion(), std::nullopt);
    EXPECT_EQ(imageRequests(kInstalled), 0);
}

TEST_F(CheckRoadTest, CheckDuringARoadOnlyShowsTheWindow)
{
    const QString image = makeImage();
    offer(image);
    Response slow;
    slow.mode = Response::Mode::slow;
    slow.delay = 300;
    // The feed is scripted again with a delay, which keeps the road in its first request while
    // check() is called. Its hash and size must still fit the image for the road to reach ready.
    slow.body = feed(kNext, *test::ReleaseFixture::releaseOf(image, kNext).sha256, *test::ReleaseFixture::releaseOf(image, kNext).size);
    m_server->script("GET", QStringLiteral("/tessera/latest-macos.json"), slow);
    m_controller->begin();
    const UpdateWorkPointer road = m_controller->work();
    EXPECT_FALSE(m_controller->windowVisible());
    // Moved on so that a restarted check would show: it would store kNow + 10 and not kNow.
    m_now += 10;
    m_controller->check();
    EXPECT_EQ(m_controller->work(), road);
    EXPECT_EQ(m_controller->lastCheck(), kNow);
    EXPECT_TRUE(m_controller->windowVisible());
    EXPECT_TRUE(m_host->calls.contains(QStringLiteral("activate")));
    ASSERT_TRUE(settle());
    EXPECT_EQ(requestLines().count(QStringLiteral("GET /tessera/latest-macos.json")), 1);
    EXPECT_EQ(m_controller->stage().kind, Kind::ready);
}

TEST_F(CheckRoadTest, CheckWithAPendingUpdateSendsNothing)
{
    offer(makeImage());
    m_controller->begin();
    ASSERT_TRUE(settle());
    ASSERT_NE(m_controller->pending(), nullptr);
    const PreparedUpdatePointer pending = m_controller->pending();
    const qsizetype requests = m_server->log().size();
    m_controller->window()->hide();
    // Two hours pass, more than the schedule's one, so the recent check cannot be the reason why
    // no request goes out.
    m_now += 7200;
    m_controller->check();
    spin();
    EXPECT_EQ(m_controller->stage().kind, Kind::ready);
    EXPECT_EQ(m_controller->pending(), pending);
    EXPECT_EQ(m_controller->work(), nullptr);
    EXPECT_EQ(m_server->log().size(), requests);
    EXPECT_EQ(m_controller->lastCheck(), kNow);
    EXPECT_TRUE(m_controller->windowVisible());
}

TEST_F(CheckRoadTest, AFailedCheckStillWritesTheLastCheck)
{
    Response broken;
    broken.status = 500;
    m_server->script("GET", QStringLiteral("/tessera/latest-macos.json"), broken);
    m_controller->begin();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_controller->stage(), Stage::failed(Message::networkError));
    EXPECT_EQ(QSettings(m_settings, QSettings::IniFormat).value(QLatin1String(UpdateController::kLastCheckKey)).toDouble(), kNow);
    // The next automatic check waits an hour from this one's start.
    m_controller->setStage(Stage::of(Kind::idle));
    // 3599 seconds after the last check is one too early, 3600 is due: the limit itself counts.
    m_now = kNow + 3599;
    m_controller->tick();
    EXPECT_EQ(m_controller->work(), nullptr);
    m_now = kNow + 3600;
    m_controller->tick();
    EXPECT_NE(m_controller->work(), nullptr);
    // Lets the road just started come to its end before the fixture is taken down.
    EXPECT_TRUE(settle());
}

TEST_F(CheckRoadTest, ACancelledDownloadIgnoresALateProgressReport)
{
    offer(makeImage(), kNext, Response::Mode::paced);
    m_controller->begin();
    ASSERT_TRUE(waitForStage(Kind::downloading));
    const UpdateWorkPointer road = m_controller->work();
    QStringList during;
    // The first report is on its way to the stage when the window's cancel button is pressed.
    BeforeFirstCall cancelFirst(*m_controller, [&] {
        // Listed before cancel(), which makes the file go. QDir::Hidden is needed because the name
        // of the partial file starts with a dot.
        during = QDir(m_cache).entryList(QDir::Files | QDir::Hidden);
        m_controller->cancel();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelFirst.fired(); }, 20000));
    spin();
    EXPECT_TRUE(road->cancelled());
    EXPECT_EQ(m_controller->work(), nullptr);
    EXPECT_EQ(m_controller->stage(), Stage::of(Kind::idle));
    EXPECT_EQ(describe(m_stages), (QStringList{"checking", "downloading", "idle"}));
    // The download streamed into a private file of its own, which went with the cancellation.
    ASSERT_EQ(during.size(), 1) << during.join(u',').toStdString();
    EXPECT_TRUE(during.first().startsWith(u'.' + imageName(kNext))) << during.join(u',').toStdString();
    // Real time for reports still on their way from the download: a stage set by one of them would
    // appear in the list.
    QTest::qWait(200);
    EXPECT_EQ(describe(m_stages), (QStringList{"checking", "downloading", "idle"}));
    EXPECT_TRUE(QDir(m_cache).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(CheckRoadTest, TheReadyWindowWaitsForAnIdleLauncher)
{
    enum class Hold { launcherVisible, panelShown, drag };
    const QString image = makeImage();
    for (const Hold hold : {Hold::launcherVisible, Hold::panelShown, Hold::drag}) {
        SCOPED_TRACE(int(hold));
        offer(image);
        makeController();
        m_host->calls.clear();
        // A reference into the host, so the same two assignments set and clear whichever state
        // holds the window back. The drag case is the host's editing flag.
        bool& flag = hold == Hold::launcherVisible ? m_host->launcherVisible : hold == Hold::panelShown ? m_host->panelShown : m_host->editing;
        flag = true;
        m_controller->begin();
        ASSERT_TRUE(waitForStage(Kind::ready));
        for (int second = 0; second < 3; ++second) {
            m_clock.advance(1);
            EXPECT_FALSE(m_controller->windowVisible());
        }
        EXPECT_NE(m_controller->work(), nullptr) << "the road waits";
        flag = false;
        // The wait is about one second of idle time, taken here in two halves: still hidden at
        // 0.5, shown at 1.0.
        m_clock.advance(0.5);
        EXPECT_FALSE(m_controller->windowVisible());
        m_clock.advance(0.5);
        ASSERT_TRUE(m_controller->windowVisible()) << "about a second after the launcher is idle";
        EXPECT_TRUE(m_controller->window()->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_FALSE(m_host->calls.contains(QStringLiteral("activate")));
        EXPECT_EQ(m_controller->work(), nullptr);
        m_controller->cancel();
        // With the image left in the cache, the next round would go from checking straight to
        // verifying and download nothing.
        QFile::remove(cachedImage());
    }
}

TEST_F(CheckRoadTest, CheckDuringTheWaitEndsItWithoutASecondShow)
{
    offer(makeImage());
    m_host->launcherVisible = true;
    m_controller->begin();
    ASSERT_TRUE(waitForStage(Kind::ready));
    const UpdateWorkPointer road = m_controller->work();
    m_controller->check();
    EXPECT_EQ(m_controller->work(), road) << "check only shows the window";
    EXPECT_EQ(m_host->calls.count(QStringLiteral("activate")), 1);
    // Made after check(), whose own show is expected and must not count.
    const ShowCounter counter(*m_controller->window());
    // Keeps the launcher busy, so that the visible window and not an idle launcher ends the wait.
    m_host->launcherVisible = true;
    m_clock.advance(1);
    EXPECT_EQ(m_controller->work(), nullptr) << "the visible window ends the wait";
    EXPECT_EQ(counter.shows(), 0);
    EXPECT_EQ(m_host->calls.count(QStringLiteral("activate")), 1);
}

TEST_F(CheckRoadTest, LaterWhileReadyKeepsTheImageForTheNextCheck)
{
    offer(makeImage());
    m_controller->check();
    ASSERT_TRUE(settle());
    ASSERT_EQ(m_controller->stage().kind, Kind::ready);
    const QString scratch = *m_controller->pending()->scratch;
    auto* view = static_cast<UpdateView*>(m_controller->window());
    ASSERT_NE(view->cancelButton(), nullptr);
    view->cancelButton()->click();
    EXPECT_EQ(m_controller->stage().kind, Kind::idle);
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_TRUE(QFileInfo::exists(cachedImage()));
    // The deferral runs four hours from now, 4 * 3600 = 14400 seconds. It does not hold back the
    // check() below, which comes with m_now unmoved.
    EXPECT_EQ(QSettings(m_settings, QSettings::IniFormat).value(QLatin1String(UpdateController::kDeferredUntilKey)).toDouble(), kNow + 14400);

    m_stages.clear();
    m_controller->check();
    ASSERT_TRUE(settle());
    EXPECT_EQ(describe(m_stages), (QStringList{"checking", "verifying", "ready"}));
    // One request over both checks: the second found the image in the cache.
    EXPECT_EQ(imageRequests(), 1);
}

TEST_F(CheckRoadTest, WithInstallOnQuitTheReadyWindowIsNeverShown)
{
    offer(makeImage());
    m_controller->setOnQuit(true);
    m_controller->begin();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_controller->stage().kind, Kind::ready);
    EXPECT_TRUE(m_controller->autoInstall());
    // Five seconds, well past the one after which a ready window would otherwise show. The null
    // window below means that it was not even built.
    m_clock.advance(5);
    EXPECT_EQ(m_controller->window(), nullptr);
    // The schedule starts no check while the update waits for the quit.
    m_now += 7200;
    m_controller->tick();
    EXPECT_EQ(m_controller->work(), nullptr);
}

TEST_F(CheckRoadTest, TheCacheIsUsedOnlyAsARealFolderOfTheUser)
{
    offer(makeImage());
    // A link in the cache folder's place: nothing goes through it.
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // A mode unlike the 0700 the controller gives its cache, so a change of mode through the link
    // would show.
    ASSERT_EQ(chmod(QFile::encodeName(elsewhere).constData(), 0750), 0);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_cache).path()));
    ASSERT_TRUE(QFile::link(elsewhere, m_cache));
    m_controller->begin();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_controller->stage(), Stage::failed(Message::networkError));
    EXPECT_EQ(imageRequests(), 0);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_EQ(modeOf(elsewhere), 0750u);
    // The purge does not list through it either.
    test::writeFile(elsewhere + QStringLiteral("/Tessera-v1.0.0-macos-universal.dmg"), "old");
    m_controller->start();
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/Tessera-v1.0.0-macos-universal.dmg")));
    m_controller->finish();

    // A real folder that others could read is made private before it is used.
    ASSERT_TRUE(QFile::remove(m_cache));
    ASSERT_TRUE(QDir().mkpath(m_cache));
    ASSERT_EQ(chmod(QFile::encodeName(m_cache).constData(), 0755), 0);
    makeController();
    m_controller->begin();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_controller->stage().kind, Kind::ready);
    EXPECT_EQ(modeOf(m_cache), 0700u);
}

TEST_F(CheckRoadTest, AFileErrorEndsTheDownloadAndRemovesItsFile)
{
    ReleaseFixture::Bundle large = next();
    // 1 << 20 bytes are four times the limit of 256 << 10 set below, so the download cannot be
    // written to its end.
    large.extra = [](const QString& bundle) {
        ReleaseFixture::write(bundle + QStringLiteral("/Contents/Resources/large.bin"), QByteArray(1 << 20, 'L'));
    };
    offer(makeImage(large));
    // Files may grow to 256 KiB only while the image downloads.
    const bool settled = [&] {
        // The limit lives as long as this lambda's call, so the image above is built and the
        // results below are checked without it.
        const test::FileSizeLimit limit(256 << 10);
        m_controller->begin();
        return settle();
    }();
    // ASSERT_TRUE returns without a value and so cannot stand in a lambda that returns bool.
    ASSERT_TRUE(settled);
    EXPECT_EQ(steps(), (QStringList{"checking", "downloading", "failed networkError"}));
    EXPECT_TRUE(QDir(m_cache).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
