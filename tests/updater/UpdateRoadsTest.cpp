/*
 * Loads the update module from a shared library by path and covers both outcomes. The built module
 * must carry a whole update through the controller, and a path that yields no module must give
 * null.
 */
#include "RoadFixture.h"

#include "updater/UpdateRoads.h"

#include "support/QtPrinting.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessera;
using tessera::test::RoadTest;

namespace {

using UpdateRoadsModule = RoadTest;

}

// The module as built into the bundle: this program exports our names as Tessera does.
TEST_F(UpdateRoadsModule, TheBuiltModuleRunsACheckToTheEnd)
{
    // The controller gets a function instead of a loaded module, so loading happens when that
    // function is called.
    makeController([](UpdateEnvironment& environment) {
        environment.roads = [] { return UpdateRoads::load(QStringLiteral(TESSERA_UPDATE_ROADS_MODULE)); };
    });
    // The image has to be on offer before begin(), or the check would find no newer version.
    offer(makeImage());
    m_controller->begin();
    ASSERT_TRUE(settle());
    EXPECT_EQ(steps(), (QStringList{"checking", "downloading", "verifying", "ready"}));
    ASSERT_NE(m_controller->pending(), nullptr);
    EXPECT_EQ(m_controller->availableVersion(), kNext);
}

TEST(UpdateRoadsLoad, AMissingFileOrOneThatIsNoModuleGivesNoRoads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString text = folder.filePath(QStringLiteral("libtessera-update-roads.so"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared object\n");
    // Closing flushes the buffered text, so load() meets a file with content.
    file.close();
    for (const QString& path : {folder.filePath(QStringLiteral("missing.so")), text, QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(UpdateRoads::load(path), nullptr);
    }
}
