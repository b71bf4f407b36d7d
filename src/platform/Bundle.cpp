/*
 * Finds the application bundle of the running program and builds paths into it. main() gets the
 * executable's path, locateMain() looks through the folders around it for a bundle, and the
 * constructor reads Info.plist there once. The path methods join strings without checking that the
 * result exists; with no bundle found they give an empty string or nothing.
 */
#include "Bundle.h"

#include "ConfinedFolder.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace tessera {
namespace {

// A program of the build tree sits at most a few folders below build/<preset>/; looking further
// up could pick up an unrelated bundle somewhere above the tree.
constexpr int kMaxLevelsUp = 3;

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

QString executablePath()
{
    std::error_code error;
    // The kernel's link names the running binary itself, so this needs neither argv nor a
    // QCoreApplication.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return QString::fromStdString(self.string());
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return {};
}

}

Bundle::Bundle(QString bundlePath)
    : m_path(QDir::cleanPath(std::move(bundlePath)))
{
    m_info = PropertyList::read(contentsPath() + QStringLiteral("/Info.plist"));
}

const Bundle& Bundle::main()
{
    // Built at the first call and kept, so a failed search is not repeated: later calls get the
    // same empty bundle.
    static const Bundle bundle = [] {
        const std::optional<QString> path = locateMain(executablePath());
        return path ? Bundle(*path) : Bundle();
    }();
    return bundle;
}

std::optional<QString> Bundle::locateMain(const QString& executablePath)
{
    if (executablePath.isEmpty())
        return std::nullopt;
    QDir folder = QFileInfo(executablePath).absoluteDir();

    // Installed: <Name>.app/Contents/MacOS/<executable>.
    const QString macOS = folder.absolutePath();
    // For /opt/A.app/Contents/MacOS/a, `contents` is /opt/A.app/Contents and its absolutePath() is
    // /opt/A.app.
    const QFileInfo contents(QFileInfo(macOS).absolutePath());
    if (QFileInfo(macOS).fileName() == u"MacOS" && contents.fileName() == u"Contents"
        && contents.absolutePath().endsWith(u".app") && isFolder(contents.absolutePath()))
        return contents.absolutePath();

    // Build tree: build/<preset>/Tessera.app beside the folder of a test program or tool.
    for (int level = 0; level <= kMaxLevelsUp; ++level) {
        // Level 0 is the executable's own folder: from build/debug/tests/x the bundle
        // build/debug/Tessera.app is found at level 1.
        const QString candidate = folder.absoluteFilePath(QStringLiteral("Tessera.app"));
        if (isFolder(candidate + QStringLiteral("/Contents")))
            return QDir::cleanPath(candidate);
        if (!folder.cdUp())
            break;
    }
    return std::nullopt;
}

QString Bundle::contentsPath() const
{
    return m_path.isEmpty() ? QString() : m_path + QStringLiteral("/Contents");
}

QString Bundle::resourcesPath() const
{
    return m_path.isEmpty() ? QString() : m_path + QStringLiteral("/Contents/Resources");
}

std::optional<QString> Bundle::resourcePath(QStringView name) const
{
    // The name is checked before it is joined, so "images/a.png" passes and "../a.png" gives
    // nothing.
    if (m_path.isEmpty() || !ConfinedFolder::isConfinedPath(name))
        return std::nullopt;
    return resourcesPath() + u'/' + name.toString();
}

std::optional<QString> Bundle::localizationPath(QStringView identifier) const
{
    // Stricter than resourcePath(): the identifier must be a single component, so one with a "/"
    // gives nothing.
    if (m_path.isEmpty() || !ConfinedFolder::isPlainName(identifier))
        return std::nullopt;
    return resourcesPath() + u'/' + identifier.toString() + QStringLiteral(".lproj");
}

QVariant Bundle::infoValue(const QString& key) const
{
    if (!m_info)
        return {};
    return m_info->value(key);
}

std::optional<QString> Bundle::infoString(const QString& key) const
{
    const QVariant value = infoValue(key);
    // The stored type is compared because toString() would also turn a number such as 12 into
    // "12".
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

}
