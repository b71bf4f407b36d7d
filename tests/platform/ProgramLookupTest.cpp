#include "platform/ProgramLookup.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(ProgramLookup, FindsProgramsAsGioDoesAndEachNameOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + path);
    const QString program = folder.filePath("tessera-lookup-tool");

    ProgramLookup first;
    EXPECT_FALSE(first.installed("tessera-lookup-tool"));
    EXPECT_TRUE(first.installed("sh"));
    EXPECT_TRUE(first.installed("/bin/sh"));
    EXPECT_FALSE(first.installed("/nonexistent/tessera-lookup-tool"));
    // Neither a folder nor a file that cannot be run is a program.
    EXPECT_FALSE(first.installed(QFile::encodeName(folder.path())));
    test::writeFile(folder.filePath("plain"), "#!/bin/sh\n");
    EXPECT_FALSE(first.installed("plain"));

    // Installed now: a lookup that asked before keeps its answer, the next one finds it.
    test::writeFile(program, "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(first.installed("tessera-lookup-tool"));
    ProgramLookup next;
    EXPECT_TRUE(next.installed("tessera-lookup-tool"));
    EXPECT_TRUE(next.installed(QFile::encodeName(program)));
    qputenv("PATH", path);
}

}
}
