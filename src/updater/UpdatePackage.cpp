/*
 * Takes a downloaded disk image to an installed application in two stages that may lie far apart
 * in time. Preparation verifies the image, mounts it, checks the application inside and, where the
 * target can be replaced, copies it to a replacement folder and checks the copy again.
 * Installation repeats the checks on what is on disk by then and exchanges the two bundles. The
 * first step that fails ends the sequence and its failure is passed on. A prepared update without
 * a replacement folder is a valid result, but installing it in place is refused.
 */
#include "updater/UpdatePackage.h"

#include "platform/PropertyList.h"
#include "updater/CodeSignature.h"
#include "updater/ConfinedPath.h"
#include "updater/FileTree.h"
#include "updater/ImageMount.h"
#include "updater/ReplacementFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tessera {

namespace {

constexpr auto kInformation = "Contents/Info.plist";
constexpr auto kTeamKey = "TesseraUpdateTeam";

// A bundle's information list, read below the bundle without following a link. Read errors pass
// through; a list that does not parse is the package's fault.
UpdateResult<QVariantMap> information(const QString& bundle)
{
    const auto folder = ConfinedPath::openFolder(bundle);
    if (!folder)
        return folder.error();
    const auto bytes = ConfinedPath::read(folder.value(), QLatin1String(kInformation), PropertyList::kMaxBytes);
    if (!bytes)
        return bytes.error();
    auto parsed = PropertyList::parse(bytes.value());
    if (!parsed)
        return UpdateError::invalidPackage;
    return std::move(*parsed);
}

// A missing key and a value of another type both give nullopt, which differs from every string, so
// the comparisons below refuse them without a test of their own.
std::optional<QString> text(const QVariantMap& values, const char* key)
{
    const QVariant value = values.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Also removes "." and ".." by text alone, without resolving links: "/opt/a/../T.app" becomes
// "/opt/T.app". The prefix tests and the walk up to "/" depend on this form.
QString absolute(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// A folder above the application holds a CMake cache: the application was built there.
bool insideBuildTree(const QString& application)
{
    // Starts at the application's parent and needs an absolute path to end at "/". For
    // "/home/u/build/bin/T.app" it looks in bin, build, u, home and the root. The root is treated
    // apart because appending to it would double the slash.
    for (QString folder = QFileInfo(application).absolutePath();; folder = QFileInfo(folder).absolutePath()) {
        struct stat status {};
        const QString cache = folder == u"/" ? QStringLiteral("/CMakeCache.txt") : folder + QStringLiteral("/CMakeCache.txt");
        if (lstat(QFile::encodeName(cache).constData(), &status) == 0)
            return true;
        if (folder == u"/")
            return false;
    }
}

bool readOnlyMount(const QString& path)
{
    struct statvfs status {};
    // A failed query counts as read-only, so doubt leads to no replacement.
    return statvfs(QFile::encodeName(path).constData(), &status) != 0 || (status.f_flag & ST_RDONLY) != 0;
}

}

// Blocks the calling thread until the tool ends, with no time limit. The null devices give the
// tool an immediate end of input and spare this process from draining its output.
UpdateResult<void> UpdatePackage::run(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(tool);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // A tool that could not start tells nothing about the package, so QProcess's own error is
    // passed on instead of invalidPackage.
    if (!process.waitForStarted(-1))
        return UpdateFailure::process(process.error());
    process.waitForFinished(-1);
    // A tool that crashed said nothing good about the package.
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return UpdateError::invalidPackage;
    return {};
}

UpdateResult<void> UpdatePackage::verify(const QString& path, CodeKind kind, const PackageContext& context)
{
    return CodeSignature(context.anchors).verify(path, kind, context.information);
}

UpdateResult<void> UpdatePackage::verifyImage(const QString& image, const UpdateRelease& release, const PackageContext& context)
{
    // The order matters: the signature check and the assessment tool run only on an image that has
    // passed the release's own check of its bytes.
    if (auto bytes = release.checkBytes(image); !bytes)
        return bytes;
    if (auto signature = verify(image, CodeKind::diskImage, context); !signature)
        return signature;
    return run(context.assessmentTool, {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("open"), QStringLiteral("--context"),
                                        QStringLiteral("context:primary-signature"), image});
}

UpdateResult<PreparedUpdatePointer> UpdatePackage::prepare(const QString& image, const UpdateRelease& release, const UpdateVersion& current,
                                                           const QString& target, const PackageContext& context)
{
    // Strictly newer: an equal version is refused too, so a release cannot be prepared over
    // itself.
    if (!(release.version > current))
        return UpdateError::invalidPackage;
    if (auto checked = verifyImage(image, release, context); !checked)
        return checked.error();
    // A new name for each attempt keeps a mount folder left by an earlier one out of the way.
    const QString folder = QDir(context.temporary).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const auto mount = ImageMount::attach(image, folder, context);
    if (!mount)
        return mount.error();
    // The staging outcome is what counts; the mount goes when this returns, and a detach or
    // removal that fails leaves only our own temporary folder behind.
    return stage(mount.value()->bundle(), image, release, target, context);
}

UpdateResult<void> UpdatePackage::attach(const QString& image, const QString& mount, const PackageContext& context)
{
    // The caller picks the mount point, so it knows the path to read from and later to detach
    // without parsing the tool's output. The other options keep the volume read-only and stop it
    // from showing up or opening in front of the user.
    return run(context.imageTool, {QStringLiteral("attach"), QStringLiteral("-nobrowse"), QStringLiteral("-readonly"),
                                   QStringLiteral("-noautoopen"), QStringLiteral("-mountpoint"), mount, image});
}

void UpdatePackage::detach(const QString& mount, const QString& tool)
{
    // The result is dropped because this is cleanup and the caller could do nothing with it;
    // -force detaches even while files on the volume are open.
    static_cast<void>(run(tool, {QStringLiteral("detach"), mount, QStringLiteral("-force")}));
}

UpdateResult<PreparedUpdatePointer> UpdatePackage::stage(const QString& source, const QString& image, const UpdateRelease& release,
                                                         const QString& target, const PackageContext& context)
{
    if (auto checked = checkBundle(source, release.version); !checked)
        return checked.error();
    if (auto signature = verify(source, CodeKind::application, context); !signature)
        return signature.error();
    const auto values = information(source);
    if (!values)
        return values.error();
    const auto runningTeam = text(context.information, kTeamKey);
    // Two empty optionals compare equal, so without the first test a running application lacking
    // the key would accept a package that lacks it as well.
    if (!runningTeam || text(values.value(), kTeamKey) != runningTeam)
        return UpdateError::invalidPackage;
    if (text(values.value(), "CFBundleExecutable") != QLatin1String(kExecutable))
        return UpdateError::invalidPackage;
    // Neither a target that cannot be replaced nor a folder that cannot be created is a failure:
    // both fall through to the result without a folder at the end. Once the folder exists,
    // however, a failed copy or check fails the whole preparation.
    if (canReplace(target)) {
        if (const auto folder = ReplacementFolder::create(target, context.cache)) {
            // Owned from the start, so that any failure below removes the folder.
            auto prepared = std::make_shared<const PreparedUpdate>(release, image, *folder);
            if (auto copied = FileTree::copy(source, prepared->staged()); !copied)
                return copied.error();
            // The copy is what gets installed, and the mounted source is gone once preparation
            // returns, so the checks made on the source are repeated on the copy.
            if (auto checked = checkBundle(prepared->staged(), release.version); !checked)
                return checked.error();
            if (auto signature = verify(prepared->staged(), CodeKind::application, context); !signature)
                return signature.error();
            return PreparedUpdatePointer(std::move(prepared));
        }
    }
    return PreparedUpdatePointer(std::make_shared<const PreparedUpdate>(release, image, std::nullopt));
}

UpdateResult<void> UpdatePackage::checkBundle(const QString& bundle, const UpdateVersion& version)
{
    struct stat status {};
    // lstat does not follow a link, so a symbolic link to a proper bundle is refused as not being
    // a folder.
    if (lstat(QFile::encodeName(bundle).constData(), &status) != 0)
        return UpdateFailure::file(errno);
    if (!S_ISDIR(status.st_mode))
        return UpdateError::invalidPackage;
    const auto values = information(bundle);
    if (!values)
        return values.error();
    if (text(values.value(), "CFBundleIdentifier") != QLatin1String(kIdentifier))
        return UpdateError::invalidPackage;
    if (text(values.value(), "CFBundleShortVersionString") != version.description())
        return UpdateError::invalidPackage;
    return {};
}

bool UpdatePackage::excludedPath(const QString& path)
{
    // The slashes on both sides make these match whole folder names: "/DerivedData/" does not
    // match "/DerivedDataOld/".
    static constexpr const char* kInside[] = {"/AppTranslocation/", "/DerivedData/", "/.Trash/"};
    static constexpr const char* kBeginning[] = {"/Volumes/", "/media/", "/run/media/"};
    for (const char* part : kInside) {
        if (path.contains(QLatin1String(part)))
            return true;
    }
    for (const char* part : kBeginning) {
        if (path.startsWith(QLatin1String(part)))
            return true;
    }
    // The Trash folders of removable volumes, ".Trash-<uid>", and the user's own one.
    for (const QStringView component : QStringView(path).split(u'/')) {
        if (component == u".Trash" || component.startsWith(u".Trash-"))
            return true;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With a data folder of "/home/u/.local/share" this matches what lies below
    // "/home/u/.local/share/Trash/"; the closing slash keeps a sibling such as "Trash2" out.
    return !data.isEmpty() && path.startsWith(QDir::cleanPath(data) + QStringLiteral("/Trash/"));
}

bool UpdatePackage::canReplace(const QString& application)
{
    if (application.isEmpty())
        return false;
    const QString path = absolute(application);
    if (excludedPath(path) || insideBuildTree(path))
        return false;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat status {};
    struct stat parent {};
    // The application itself must be a real folder; a link in its place is refused, since the
    // exchange would move the link and not the bundle behind it.
    if (lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || lstat(folder.constData(), &parent) != 0)
        return false;
    // Renaming rewrites entries of the parent folder, which takes write and search permission
    // there.
    if (readOnlyMount(path) || access(folder.constData(), W_OK | X_OK) != 0)
        return false;
    // A folder moves to another parent only when its own ".." entry may be rewritten, and it
    // can be emptied only when it is writable.
    if (access(name.constData(), W_OK | X_OK) != 0)
        return false;
    const uid_t user = geteuid();
    // In a sticky folder an entry may be renamed only by its owner, the folder's owner or root.
    // With a parent of mode 1777 owned by 0, user 501 may replace its own bundle but not one owned
    // by 502.
    if ((parent.st_mode & S_ISVTX) && user != 0 && status.st_uid != user && parent.st_uid != user)
        return false;
    return true;
}

UpdateResult<void> UpdatePackage::install(const PreparedUpdate& update, const UpdateVersion& current, const QString& target,
                                          const PackageContext& context)
{
    if (!update.scratch)
        return UpdateError::installation;
    // Asked again although preparation asked before, because permissions, mounts or the target may
    // have changed since.
    if (!(current < update.release.version) || !canReplace(target))
        return UpdateError::installation;
    // The target must still hold the running version. If another version has been put there
    // meanwhile, the installation stops before it overwrites that one.
    if (auto installed = checkBundle(target, current); !installed)
        return installed;
    const QString staged = update.staged();
    if (auto checked = checkBundle(staged, update.release.version); !checked)
        return checked;
    // Last check before the exchange, so that the staged copy is judged as it is now and not as it
    // was when prepared.
    if (auto signature = verify(staged, CodeKind::application, context); !signature)
        return signature;
    // Exchanges both paths in one atomic step, so there is no moment without an application at the
    // target. Both must exist and lie on the same file system. Afterwards the old application is
    // at the staged path; when the call fails, both stay where they were.
    if (renameat2(AT_FDCWD, QFile::encodeName(staged).constData(), AT_FDCWD, QFile::encodeName(target).constData(), RENAME_EXCHANGE) != 0)
        return UpdateError::installation;
    return {};
}

}
