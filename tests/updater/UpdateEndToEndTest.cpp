/*
 * Runs one in-place update from the feed check to the relaunch, with a child process in the part
 * of the running application. The check brings the image through download and verification;
 * install then swaps the bundle and calls the relaunch and quit hooks, which both log into
 * m_requests so that their order and number can be compared. Tree digests taken before and after
 * show that the installed bundle equals the released one.
 */
#include "RoadFixture.h"
#include "Rerun.h"

#include "updater/UpdatePackage.h"

#include "support/QtPrinting.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tessera;
using tessera::test::describe;
using tessera::test::ReleaseFixture;
using tessera::test::RoadTest;

namespace {

using UpdateEndToEnd = RoadTest;

}

TEST_F(UpdateEndToEnd, AnInstalledVersionIsReplacedAndTheNewOneStarted)
{
    if (!test::Rerun::unprivileged())
        return;
    // The new version's program leaves a marker; the relaunch opens it with the bundle's own tool.
    const QString marker = path(QStringLiteral("marker"));
    ReleaseFixture::Bundle values = next();
    values.program = "#!/bin/sh\necho 1.3.0 > '" + QFile::encodeName(marker) + "'\n";
    values.extra = [](const QString& bundle) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSERA_OPEN_TOOL), bundle + QStringLiteral("/Contents/MacOS/tessera-open")));
    };
    const QString image = makeImage(values);
    const QByteArray released = treeDigest(path(QStringLiteral("releases/1/Tessera.app")));
    offer(image, kNext, Response::Mode::paced);

    // A child stands in for the running application: the quit ends it, and the relaunch waits
    // for its end.
    QProcess application;
    application.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(application.waitForStarted());
    makeController([&](UpdateEnvironment& environment) {
        environment.relaunch = [&](const QString& bundle) {
            m_requests.append(QStringLiteral("relaunch ") + bundle);
            // The child's process id is passed, since the test's own process lives on and a
            // relaunch waiting for it would not start anything in time.
            return UpdatePackage::scheduleRelaunch(bundle, application.processId(), 200, QStringLiteral("0.05"));
        };
        environment.quit = [&] {
            m_requests.append(QStringLiteral("quit"));
            application.kill();
            // Waiting reaps the killed child, so its process id is free and its state reads
            // NotRunning after the install.
            application.waitForFinished();
        };
    });
    // A deferral that has already run out is stored first, so the later check for the missing key
    // proves a removal.
    QSettings(m_settings, QSettings::IniFormat).setValue(QLatin1String(UpdateController::kDeferredUntilKey), kNow - 60);

    m_controller->check();
    ASSERT_TRUE(settle());
    EXPECT_EQ(steps(), (QStringList{"checking", "downloading", "verifying", "ready"}));
    const QList<double> fractions = this->fractions();
    EXPECT_GE(fractions.size(), 2);
    // The search finds a neighbouring pair whose left value is not smaller, so 0.2, 0.5, 0.5 would
    // fail as well as a fall.
    EXPECT_EQ(std::adjacent_find(fractions.begin(), fractions.end(), std::greater_equal<double>()), fractions.end()) << "rising fractions";
    ASSERT_TRUE(m_controller->pending() && m_controller->pending()->inPlace());

    m_stages.clear();
    m_controller->install();
    spin();
    EXPECT_EQ(describe(m_stages), (QStringList{"waiting", "installing"}));
    EXPECT_EQ(m_requests, (QStringList{"relaunch " + m_target, "quit"})) << "each request once";
    EXPECT_EQ(application.state(), QProcess::NotRunning);
    // The shell creates the marker empty before echo writes to it, so the size is awaited and not
    // mere existence.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(marker).size() > 0; }, 20000)) << "the new version was started";

    EXPECT_EQ(installedVersion(), kNext.description());
    EXPECT_EQ(installedDigest(), released);
    EXPECT_FALSE(QFileInfo::exists(cachedImage()));
    EXPECT_FALSE(QSettings(m_settings, QSettings::IniFormat).contains(QLatin1String(UpdateController::kDeferredUntilKey)));
    EXPECT_EQ(m_controller->pending(), nullptr);
    EXPECT_EQ(m_controller->work(), nullptr);
    EXPECT_TRUE(leftovers().isEmpty()) << "the previous version went with the staging folder";

    // The quit that follows finds nothing to swap.
    m_controller->setOnQuit(true);
    m_controller->finish();
    EXPECT_EQ(installedDigest(), released);
    EXPECT_EQ(m_requests.size(), 2);
}
