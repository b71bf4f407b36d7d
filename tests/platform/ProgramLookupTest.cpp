/*
 * Checks that ProgramLookup gives the same answers as GLib's own search of PATH, which is the
 * measure for whether an application's program is installed. ProgramFolder supplies a tool that
 * can be run, a file that cannot and a folder, and its searchPath() goes into a SearchPath before
 * the first question. A ProgramLookup keeps the answers it has given, so a change on disk is seen
 * by a new object and not by the old one. The last test asks one lookup from several threads.
 */
#include "platform/ProgramLookup.h"
#include "support/SearchPath.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <glib.h>

#include <thread>
#include <vector>

namespace tessera {
namespace {

using test::SearchPath;

// A folder of programs put first on PATH, with a file that cannot be run and a folder beside them.
class ProgramFolder {
public:
    ProgramFolder()
    {
        EXPECT_TRUE(m_folder.isValid());
        install("tessera-lookup-tool");
        test::writeFile(bin("tessera-lookup-plain"), "#!/bin/sh\n");
        QDir().mkpath(bin("tessera-lookup-folder"));
    }

    QString bin(const char* name) const { return m_folder.filePath(QStringLiteral("bin/") + QLatin1String(name)); }
    // The folder goes in front of the existing PATH, so that system programs such as sh are still
    // found.
    QString searchPath() const { return m_folder.filePath(QStringLiteral("bin")) + u':' + qEnvironmentVariable("PATH"); }

    void install(const char* name) const
    {
        test::writeFile(bin(name), "#!/bin/sh\n");
        // Without the owner's execute bit this would be the same as the plain file that must not
        // be found.
        EXPECT_TRUE(QFile::setPermissions(bin(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

private:
    QTemporaryDir m_folder;
};

bool foundByGlib(const QByteArray& program)
{
    // GLib returns a newly allocated path, or null when there is no such program; g_free accepts
    // both.
    gchar* found = g_find_program_in_path(program.constData());
    g_free(found);
    return found != nullptr;
}

TEST(ProgramLookup, FindsProgramsAsGioFindsThem)
{
    const ProgramFolder programs;
    const SearchPath path(programs.searchPath());
    const struct {
        QByteArray program;
        bool installed;
    } cases[] = {
        {"sh", true},
        {"/bin/sh", true},
        {"tessera-lookup-tool", true},
        {QFile::encodeName(programs.bin("tessera-lookup-tool")), true},
        {"tessera-lookup-plain", false},
        {QFile::encodeName(programs.bin("tessera-lookup-plain")), false},
        {"tessera-lookup-folder", false},
        {"tessera-no-such-program", false},
        {"/nonexistent/tessera-lookup-tool", false},
        // What a quoted empty first word of Exec leaves.
        {"", false},
    };
    ProgramLookup lookup;
    for (const auto& c : cases) {
        // GIO asks GLib's search of PATH, for TryExec and for the first word of Exec alike.
        ASSERT_EQ(foundByGlib(c.program), c.installed) << c.program.constData();
        EXPECT_EQ(lookup.installed(c.program), c.installed) << c.program.constData();
        // Asked again, from the lookup's own answers.
        EXPECT_EQ(lookup.installed(c.program), c.installed) << c.program.constData();
    }
}

TEST(ProgramLookup, EachNameIsLookedUpOnceALookup)
{
    const ProgramFolder programs;
    const SearchPath path(programs.searchPath());
    ProgramLookup before;
    // A "no" is remembered as well as a "yes": this name stays missing for `before` even after the
    // tool is installed.
    EXPECT_FALSE(before.installed("tessera-lookup-new"));
    EXPECT_TRUE(before.installed("tessera-lookup-tool"));

    // Installed and removed since: the lookup that asked keeps its answers, the next one sees
    // the programs as they are.
    programs.install("tessera-lookup-new");
    ASSERT_TRUE(QFile::remove(programs.bin("tessera-lookup-tool")));
    EXPECT_FALSE(before.installed("tessera-lookup-new"));
    EXPECT_TRUE(before.installed("tessera-lookup-tool"));
    ProgramLookup after;
    EXPECT_TRUE(after.installed("tessera-lookup-new"));
    EXPECT_FALSE(after.installed("tessera-lookup-tool"));
}

TEST(ProgramLookup, ThreadsAskingAtOnceAgree)
{
    const ProgramFolder programs;
    const SearchPath path(programs.searchPath());
    const QByteArray names[] = {"sh", "tessera-lookup-tool", "tessera-lookup-plain", "tessera-no-such-program"};
    const bool expected[] = {true, true, false, false};
    ProgramLookup lookup;
    constexpr int kThreads = 8;
    // One counter for each thread, so the threads share no element and need no lock for counting.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Adding t makes neighbouring threads start at different names: thread 0 begins
                // with sh and thread 1 with the tool. In 200 rounds each name is asked for 50
                // times by each thread.
                const std::size_t each = static_cast<std::size_t>(round + t) % std::size(names);
                // The comparison adds 1 for a wrong answer and 0 for a right one. The assertion
                // waits until the threads have been joined.
                wrong[static_cast<std::size_t>(t)] += lookup.installed(names[each]) != expected[each];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}
}
