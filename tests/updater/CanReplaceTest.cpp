/*
 * Checks when the updater agrees to replace an application: by the text of its path, by the owners
 * and modes of real folders, and below a read-only mount. Root has to prepare the folders while an
 * unprivileged user asks, and the mount needs a namespace of its own, so two tests run their body
 * again in another process through Rerun. What Rerun reports tells the body which part to play,
 * and both runs meet in the shared folder. Without the needed privileges these two tests skip.
 */
#include "ReleaseFixture.h"
#include "Rerun.h"

#include "updater/UpdatePackage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessera;
using tessera::test::ReleaseFixture;
using tessera::test::Rerun;

namespace {

constexpr uid_t kNobody = 65534;

// Makes the folders of `path` below `root` with a mode and owner for the last one; uid -1 keeps root.
void folder(const QString& root, const QString& path, mode_t mode, int owner = kNobody)
{
    const QString full = root + u'/' + path;
    // mkpath makes missing parents too, and those stay root's with the default mode until a call
    // names them. That is why prepareRows settles a parent in a call of its own.
    QDir().mkpath(full);
    const QByteArray name = QFile::encodeName(full);
    if (owner >= 0)
        chown(name.constData(), uid_t(owner), gid_t(owner));
    chmod(name.constData(), mode);
}

struct Row {
    const char* path; // below the shared folder
    bool replaceable;
};

// What root sets up; the unprivileged run only asks. Owners are "nobody" unless the row says root.
const Row kRows[] = {
    {"mine/Tessera.app", true},
    {"locked/Tessera.app", false},          // its folder is not writable
    {"passage/Tessera.app", false},         // its folder may be written but not entered
    {"rootfolder/Tessera.app", false},      // its folder belongs to root
    {"sticky-mine/Tessera.app", true},      // a sticky folder of root, the application is mine
    {"sticky-theirs/Tessera.app", false},   // a sticky folder of root, the application is root's
    {"theirs-inside/Tessera.app", false},   // my folder, but root's application cannot move out
    {"build/products/Tessera.app", false},  // a CMake build tree
    {".Trash-65534/Tessera.app", false},
    {"deep/.Trash/files/Tessera.app", false},
    {"linked/Tessera.app", false},          // a link to mine/Tessera.app
    {"missing/Tessera.app", false},
};

void prepareRows(const QString& root)
{
    folder(root, QStringLiteral("mine"), 0755);
    folder(root, QStringLiteral("mine/Tessera.app"), 0755);
    folder(root, QStringLiteral("locked/Tessera.app"), 0755);
    folder(root, QStringLiteral("locked"), 0555);
    folder(root, QStringLiteral("passage/Tessera.app"), 0755);
    // Mode 0600 grants write without the search bit: the folder can be listed, but nothing inside
    // it can be reached.
    folder(root, QStringLiteral("passage"), 0600);
    folder(root, QStringLiteral("rootfolder/Tessera.app"), 0755);
    folder(root, QStringLiteral("rootfolder"), 0755, -1);
    // Besides root, only the owner of an entry or of the sticky folder may rename the entry. Both
    // sticky folders are root's and open to all, so the owner of the application decides these two
    // rows.
    folder(root, QStringLiteral("sticky-mine/Tessera.app"), 0755);
    folder(root, QStringLiteral("sticky-mine"), 01777, -1);
    // Mode 0777 keeps the application itself writable for the asking user, which leaves the sticky
    // bit as the reason for the refusal.
    folder(root, QStringLiteral("sticky-theirs/Tessera.app"), 0777, -1);
    folder(root, QStringLiteral("sticky-theirs"), 01777, -1);
    // Moving a folder to another parent rewrites its ".." entry and needs write permission on the
    // folder itself, which mode 0755 under root denies to the asking user.
    folder(root, QStringLiteral("theirs-inside/Tessera.app"), 0755, -1);
    folder(root, QStringLiteral("theirs-inside"), 0755);
    folder(root, QStringLiteral("build/products/Tessera.app"), 0755);
    folder(root, QStringLiteral("build/products"), 0755);
    ReleaseFixture::write(root + QStringLiteral("/build/CMakeCache.txt"), "# CMake\n");
    folder(root, QStringLiteral(".Trash-65534/Tessera.app"), 0755);
    folder(root, QStringLiteral(".Trash-65534"), 0700);
    folder(root, QStringLiteral("deep/.Trash/files/Tessera.app"), 0755);
    folder(root, QStringLiteral("deep/.Trash/files"), 0700);
    folder(root, QStringLiteral("linked"), 0755);
    std::filesystem::create_directory_symlink((root + QStringLiteral("/mine/Tessera.app")).toStdString(),
                                              (root + QStringLiteral("/linked/Tessera.app")).toStdString());
    // lchown changes the link itself, where chown would follow it to mine/Tessera.app. Link and
    // folder both belong to the asking user, so ownership cannot explain the refusal.
    lchown(QFile::encodeName(root + QStringLiteral("/linked/Tessera.app")).constData(), kNobody, kNobody);
}

// Why unshare cannot give this process a mount namespace of its own; empty when it can.
QString mountNamespaceRefusal()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("true")});
    if (!probe.waitForFinished(30000))
        return QStringLiteral("unshare did not run: ") + probe.errorString();
    if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return {};
    const QString said = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
    // An empty text means success to the caller, so a failure without output gets a text of its
    // own.
    return said.isEmpty() ? QStringLiteral("unshare failed") : said;
}

}

TEST(CanReplace, PathRules)
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files/Tessera.app");
    struct Case {
        QString path;
        bool excluded;
    } cases[] = {
        {QStringLiteral("/Applications/Tessera.app"), false},
        {QStringLiteral("/opt/Tessera.app"), false},
        {QStringLiteral("/Volumes/Tessera/Tessera.app"), true},
        {QStringLiteral("/media/user/stick/Tessera.app"), true},
        {QStringLiteral("/run/media/user/stick/Tessera.app"), true},
        {QStringLiteral("/home/user/media/Tessera.app"), false},
        {QStringLiteral("/private/var/folders/x/AppTranslocation/1234/d/Tessera.app"), true},
        {QStringLiteral("/home/user/DerivedData/Tessera/Build/Tessera.app"), true},
        {QStringLiteral("/home/user/.Trash/Tessera.app"), true},
        {QStringLiteral("/mnt/disk/.Trash-1000/files/Tessera.app"), true},
        {QStringLiteral("/home/user/.Trashcan/Tessera.app"), false},
        {trash, true},
        {QStringLiteral("/home/user/Trash/Tessera.app"), false},
    };
    for (const Case& row : cases)
        EXPECT_EQ(UpdatePackage::excludedPath(row.path), row.excluded) << row.path.toStdString();
}

TEST(CanReplace, Table)
{
    // A false result ends this run. A true one with an empty Rerun::folder means that no rows were
    // prepared, and the test skips. Otherwise this is the unprivileged run and the rows stand
    // ready.
    if (!Rerun::unprivileged(prepareRows))
        return;
    if (Rerun::folder().isEmpty())
        GTEST_SKIP() << "the table needs root to set up other users' folders";
    const QString root = Rerun::folder();
    for (const Row& row : kRows)
        EXPECT_EQ(UpdatePackage::canReplace(root + u'/' + QLatin1String(row.path)), row.replaceable) << row.path;
    // The user's own Trash.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files/Tessera.app");
    // Made first, because a missing application is refused anyway and would prove nothing about
    // the Trash.
    QDir().mkpath(trash);
    EXPECT_FALSE(UpdatePackage::canReplace(trash));
    EXPECT_FALSE(UpdatePackage::canReplace(QString()));
}

TEST(CanReplace, ReadOnlyMount)
{
    // The first run has no role: it prepares the folders and starts the body again under unshare
    // with the role "mount". The second run passes this block and does the mounting.
    if (Rerun::role().isEmpty()) {
        if (geteuid() != 0)
            GTEST_SKIP() << "a private mount needs root";
        if (const QString refusal = mountNamespaceRefusal(); !refusal.isEmpty())
            GTEST_SKIP() << "no mount namespace can be made here (inside a chroot or a container): " << refusal.toStdString();
        QTemporaryDir shared;
        QDir().mkpath(shared.filePath(QStringLiteral("source/Tessera.app")));
        QDir().mkpath(shared.filePath(QStringLiteral("mounted")));
        EXPECT_EQ(Rerun::start({QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")},
                               QStringLiteral("mount"), shared.path()),
                  0);
        return;
    }
    // Root in a mount namespace of its own: the bind mount ends with this process.
    const QString root = Rerun::folder();
    const QByteArray source = QFile::encodeName(root + QStringLiteral("/source"));
    const QByteArray mounted = QFile::encodeName(root + QStringLiteral("/mounted"));
    EXPECT_TRUE(UpdatePackage::canReplace(root + QStringLiteral("/source/Tessera.app")));
    // Two calls are needed: the one that makes a bind mount ignores MS_RDONLY, and a remount of it
    // takes the flag.
    if (mount(source.constData(), mounted.constData(), nullptr, MS_BIND, nullptr) != 0
        || mount(nullptr, mounted.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here";
    EXPECT_FALSE(UpdatePackage::canReplace(root + QStringLiteral("/mounted/Tessera.app")));
    EXPECT_TRUE(UpdatePackage::canReplace(root + QStringLiteral("/source/Tessera.app")));
}
