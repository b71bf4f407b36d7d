// The built Tessera as a whole program: it ends the way it quits when a signal asks.
#include "TesseraProcess.h"

#include "library/MandarinTable.h"
#include "model/LibraryFileCodec.h"
#include "samples/SampleApps.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace tessera;
using tessera::test::TesseraProcess;

namespace {

// The number also serves as the index of the application added later, which lies outside the
// samples written at the start.
constexpr int kSamples = 20;

// Reads what the program left on disk once it has ended. A missing file and one that does not
// decode both give nothing, so callers need a single check.
std::optional<LibraryFile> storedLibrary(const QString& home)
{
    QFile file(home + QStringLiteral("/.local/share/Tessera/Library.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    FileResult<LibraryFile> read = LibraryFileCodec::decode(file.readAll());
    if (!read.ok())
        return std::nullopt;
    return std::move(read).value();
}

bool holds(const LibraryFile& file, const QString& id)
{
    // An application may stand on the grid itself or inside a folder there; either counts as held.
    return file.layout.grid.location(id) || file.layout.grid.parent(id);
}

// Both runs share one home, so the second starts from what the first stored. A pending save that
// was lost at the signal would show as a missing file, or as a missing application after the
// second run.
TEST(LauncherProcess, ASignalEndsTheProgramAsAQuitWithThePendingSaveWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString home = folder.path();
    TesseraProcess::prepareHome(home);
    ASSERT_TRUE(samples::writeSamples(home + QStringLiteral("/Applications"), kSamples));

    struct Run {
        const char* name;
        int signal;
        QStringList arguments;
    };
    // The first scan's layout, and on the second run the application added since, wait for
    // their save when the first show paints; the signal comes right then.
    const Run runs[] = {{"SIGTERM on the first run", SIGTERM, {"--chinese"}}, {"SIGHUP on the second", SIGHUP, {}}};
    // Made before the loop but written to disk only at the end of a run, so the first run cannot
    // find it.
    const samples::SampleBundle added = samples::sampleApp(kSamples);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        TesseraProcess tessera(home, run.arguments, TesseraProcess::Display::offscreen);
        ASSERT_TRUE(tessera.started());
        // The first frame sets the moment for the signal. One sent earlier could arrive before the
        // program has anything to save.
        ASSERT_TRUE(tessera.nextFrame()) << tessera.output().toStdString();
        tessera.signal(run.signal);
        ASSERT_TRUE(tessera.waitForExit()) << tessera.output().toStdString();
        // A process killed by the signal's default action would be reported as a crash exit, so a
        // normal exit shows that the program handled the signal itself.
        EXPECT_EQ(tessera.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tessera.exitCode(), 0) << tessera.output().toStdString();

        const std::optional<LibraryFile> stored = storedLibrary(home);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->initialized);
        // Only the first run is given the language as an argument. That the second still finds
        // Chinese shows that the setting was stored and read back.
        EXPECT_EQ(stored->settings.language, Language::chinese);
        EXPECT_TRUE(holds(*stored, QStringLiteral("com.tessera.sample.notes")));
        // The layout holds identifiers in lower case, so the bundle's own spelling is lowered
        // before the search.
        const QString addedID = added.info.value(QStringLiteral("CFBundleIdentifier")).toString().toLower();
        // SIGHUP stands for the second run here: the added application must be absent after the
        // first and present after the second.
        EXPECT_EQ(holds(*stored, addedID), run.signal == SIGHUP);
        // The next run finds one more application.
        ASSERT_TRUE(samples::write(added, home + QStringLiteral("/Applications")));
    }
}

TEST(LauncherProcess, ASecondStartHandsOverAndEnds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString home = folder.path();
    TesseraProcess::prepareHome(home);
    ASSERT_TRUE(samples::writeSamples(home + QStringLiteral("/Applications"), 4));
    TesseraProcess first(home, {}, TesseraProcess::Display::offscreen);
    // The second start may come only when the first is up, or there would be no running program to
    // hand over to.
    ASSERT_TRUE(first.nextFrame()) << first.output().toStdString();

    TesseraProcess second(home, {}, TesseraProcess::Display::offscreen);
    ASSERT_TRUE(second.waitForExit()) << second.output().toStdString();
    EXPECT_EQ(second.exitCode(), 0);
    // The second process ends with code 0 and without drawing a frame, so it never showed a
    // launcher of its own.
    EXPECT_FALSE(second.frameWaiting());

    // The first must have outlived the handover: it still answers the signal and ends as usual.
    first.signal(SIGTERM);
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(first.exitCode(), 0);
}

// The first start stores the Mandarin table in the cache folder, and the next one reads that
// copy, leaving the very file in place.
TEST(LauncherProcess, AStartKeepsTheMandarinTableForTheNext)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString home = folder.path();
    TesseraProcess::prepareHome(home);
    ASSERT_TRUE(samples::writeSamples(home + QStringLiteral("/Applications"), 4));
    const QString copy = home + QStringLiteral("/.cache/com.brenvale.tessera/") + QLatin1String(MandarinTable::kFileName);
    // Holds the file's inode number from the previous start; it is empty in the first round, so
    // there is nothing to compare yet.
    std::optional<ino_t> stored;
    for (const char* run : {"first start", "second start"}) {
        SCOPED_TRACE(run);
        TesseraProcess tessera(home, {}, TesseraProcess::Display::offscreen);
        // The search index, and so the first show, waits for the table.
        ASSERT_TRUE(tessera.nextFrame()) << tessera.output().toStdString();
        tessera.signal(SIGTERM);
        ASSERT_TRUE(tessera.waitForExit());

        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The copy must decode as a table, so a file that is merely present, or only half written,
        // does not pass.
        EXPECT_TRUE(MandarinTable::decode(file.readAll()));
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &status), 0);
        if (stored) {
            // Writing a new file and renaming it over the old one would give another inode. The
            // same number shows that the second start did not replace the copy that way, even with
            // equal contents.
            EXPECT_EQ(status.st_ino, *stored);
        }
        stored = status.st_ino;
    }
}

}
