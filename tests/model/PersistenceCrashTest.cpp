#include "tools/CrashVersions.h"

#include "model/LibraryFileCodec.h"
#include "model/Persistence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tessera;

namespace {

constexpr int kKills = 220;

// The versions a saver may have written: every version whose save it started.
struct Started {
    qint64 first;
    qint64 count;
};

bool wasStarted(const std::vector<Started>& started, qint64 number)
{
    for (const Started& run : started)
        if (number >= run.first && number < run.first + run.count)
            return true;
    return false;
}

// A saver process and the read end of its progress pipe.
struct Saver {
    pid_t pid = -1;
    int progress = -1;
};

// Without a call, the saver runs until it is killed; with one, it kills itself at that file call.
Saver spawnSaver(const QString& folder, qint64 first, std::optional<std::pair<int, int>> call)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const QByteArray folderArgument = QFile::encodeName(folder);
    std::string firstArgument = std::to_string(first);
    std::string callArgument = call ? std::to_string(call->first) : std::string();
    std::string shareArgument = call ? std::to_string(call->second) : std::string();
    std::vector<char*> argv = {const_cast<char*>(TESSERA_CRASH_SAVER), const_cast<char*>(folderArgument.constData()),
                               firstArgument.data()};
    if (call) {
        argv.push_back(callArgument.data());
        argv.push_back(shareArgument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, TESSERA_CRASH_SAVER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return {};
    }
    return {pid, fds[0]};
}

// The number of saves the saver had started when it died: one progress byte before each.
qint64 drainProgress(int fd)
{
    qint64 count = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return count;
        count += n;
    }
}

// Checks that a file, when present, holds exactly one version that a saver started to write.
void expectWholeVersion(const QString& path, const std::vector<Started>& started)
{
    if (!QFile::exists(path))
        return;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
    const FileResult<LibraryFile> decoded = LibraryFileCodec::decode(bytes);
    ASSERT_TRUE(decoded.ok()) << path.toStdString() << ": " << decoded.error().reason.toStdString();
    EXPECT_TRUE(wasStarted(started, decoded->page)) << decoded->page;
    EXPECT_EQ(*decoded, test::crashVersion(decoded->page));
}

}

// Kills a process that keeps saving at random moments, half of the time from outside and half of
// the time inside a file write, sync or rename of the store: every time, the store still reads a
// whole version that was saved, and neither file is ever empty or cut short.
TEST(PersistenceCrash, KilledSavesLeaveOldOrNewContent)
{
    // A kill tests the atomic rename, not the syncs (the page cache survives a killed process),
    // so a memory file system serves where there is one and keeps the run short.
    QTemporaryDir root(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tessera-crash-XXXXXX") : QString());
    ASSERT_TRUE(root.isValid());
    const QString folder = root.path() + QStringLiteral("/Tessera");
    const Persistence store(folder);
    const unsigned seed = std::random_device()();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // Up to about two saves of this library, so that kills land in every step of a save.
    std::uniform_int_distribution<int> delay(0, 10000);
    // A save makes about ten file calls; the chosen one lies within the first few saves.
    std::uniform_int_distribution<int> call(1, 30);
    std::uniform_int_distribution<int> share(0, 1000);

    std::vector<Started> started;
    int changed = 0;
    qint64 lastPage = -1;
    for (int kill = 0; kill < kKills; ++kill) {
        const qint64 first = static_cast<qint64>(kill) * 1'000'000;
        const bool fromOutside = kill % 2 == 0;
        const Saver saver = spawnSaver(folder, first, fromOutside ? std::nullopt : std::optional(std::pair(call(random), share(random))));
        ASSERT_GT(saver.pid, 0);
        char ready = 0;
        ASSERT_EQ(::read(saver.progress, &ready, 1), 1) << "the saver did not start";
        if (fromOutside) {
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            ASSERT_EQ(::kill(saver.pid, SIGKILL), 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(saver.pid, &status, 0), saver.pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver ended by itself: " << status;
        started.push_back({first, 1 + drainProgress(saver.progress)});
        ::close(saver.progress);

        // "Previous.json" is checked on its own; "Library.json" by the read, which would fall back
        // to "Previous.json" and report a recovery if it were not whole.
        expectWholeVersion(store.previousPath(), started);
        const Persistence::Loaded loaded = store.read();
        if (QFile::exists(store.libraryPath())) {
            EXPECT_FALSE(QFileInfo(store.libraryPath()).size() == 0);
            EXPECT_FALSE(loaded.recovered);
            EXPECT_TRUE(wasStarted(started, loaded.file.page));
            EXPECT_EQ(loaded.file, test::crashVersion(loaded.file.page));
        } else {
            EXPECT_EQ(loaded.file, LibraryFile());
        }
        if (loaded.file.page != lastPage)
            ++changed;
        lastPage = loaded.file.page;
        if (::testing::Test::HasFailure())
            break;
    }
    const QStringList leftovers = QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Hidden | QDir::Files);
    qint64 saves = 0;
    for (const Started& run : started)
        saves += run.count;
    RecordProperty("kills", kKills);
    RecordProperty("savesStarted", static_cast<int>(saves));
    RecordProperty("contentChanges", changed);
    RecordProperty("killedMidWrite", static_cast<int>(leftovers.size()));
    // A kill inside a write leaves its temporary file behind: the count shows how many landed there.
    std::printf("%d kills, %lld saves started, content changed after %d kills, %lld kills left a temporary file\n",
                kKills, static_cast<long long>(saves), changed, static_cast<long long>(leftovers.size()));
}
