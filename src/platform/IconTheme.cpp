/*
 * Finds icon files by name and pixel size in a chain of icon themes. Loading does the disk work:
 * it reads a theme's index, lists the folders that exist, records their icon files, then does the
 * same for the themes it inherits. The hicolor theme and the loose files lying directly in the
 * base folders come after that. A lookup then works on these tables alone, asking the themes in
 * the order they were added and the loose files last, so changes on disk show only after another
 * load.
 */
#include "IconTheme.h"

#include "platform/ConfinedFolder.h"
#include "platform/DataFolders.h"
#include "platform/FolderListing.h"
#include "platform/GLibPointers.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

namespace tessera {
namespace {

// The extensions an icon file may have, in the order they are preferred.
constexpr std::array<QLatin1StringView, 3> kExtensions = {
    QLatin1StringView("png"), QLatin1StringView("svg"), QLatin1StringView("xpm")};
// Depth starts at 0 and 16 is still accepted, so a chain of parents holds at most 17 themes.
constexpr int kMaxInheritance = 16;

using glib::KeyFilePtr;
using glib::ListPtr;
using glib::TextPtr;

// The rank of a file's extension; -1 for a file that is no icon.
int extensionRank(const QString& fileName, QString* iconName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Without a dot the position is -1, and for a name such as ".png" it is 0; neither leaves an
    // icon name. Only the last dot counts, so "org.app.png" is the icon "org.app".
    if (dot <= 0)
        return -1;
    const QStringView extension = QStringView(fileName).sliced(dot + 1);
    for (int rank = 0; rank < int(kExtensions.size()); ++rank)
        if (extension == kExtensions[size_t(rank)]) {
            *iconName = fileName.left(dot);
            return rank;
        }
    return -1;
}

// The listing reports a link as a link, so only links cost a second look at what they name.
bool isIconFile(const QString& folder, const FolderListing::Entry& entry)
{
    if (entry.kind == FolderListing::Kind::regular)
        return true;
    return entry.kind == FolderListing::Kind::link && FolderListing::isRegularFile(folder + u'/' + entry.name);
}

// A missing group or key leaves the count at 0 and the list null, so the loop does not run and the
// result is empty. Empty items, as a trailing comma can give, are skipped.
QStringList stringList(GKeyFile* file, const char* group, const char* key)
{
    gsize count = 0;
    const ListPtr list(g_key_file_get_string_list(file, group, key, &count, nullptr));
    QStringList result;
    for (gsize i = 0; i < count; ++i)
        if (*list.get()[i])
            result.append(QString::fromUtf8(list.get()[i]).trimmed());
    return result;
}

// GLib returns 0 on failure, which is also a valid value, so only the error tells a missing or
// malformed number from a real 0.
std::optional<int> integer(GKeyFile* file, const char* group, const char* key)
{
    GError* error = nullptr;
    const int value = g_key_file_get_integer(file, group, key, &error);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    return value;
}

// The index of a theme: the first "index.theme" of its name among the base folders.
KeyFilePtr indexOf(const QString& name, const QStringList& baseFolders)
{
    for (const QString& base : baseFolders) {
        auto bytes = RegularFile::read(base + u'/' + name + QStringLiteral("/index.theme"), IconTheme::kMaxIndexBytes,
                                       RegularFile::Links::follow);
        const QByteArray* data = std::get_if<QByteArray>(&bytes);
        // An index that cannot be read, or further down cannot be parsed, does not end the search:
        // the next base folder gets its turn.
        if (!data)
            continue;
        KeyFilePtr file(g_key_file_new());
        // Lists in theme indexes are separated by commas.
        g_key_file_set_list_separator(file.get(), ',');
        if (g_key_file_load_from_data(file.get(), data->constData(), gsize(data->size()), G_KEY_FILE_NONE, nullptr))
            return file;
    }
    return nullptr;
}

}

// Whether icons of this folder suit the size without any scaling. A threshold folder of size 48
// and threshold 2 takes 46 to 50 pixels.
bool IconTheme::Folder::matches(int pixels) const
{
    // Folders for scaled displays are never an exact match, but they can still be chosen by
    // distance.
    if (scale != 1)
        return false;
    switch (type) {
    case Type::fixed: return size == pixels;
    case Type::scalable: return minSize <= pixels && pixels <= maxSize;
    case Type::threshold: return size - threshold <= pixels && pixels <= size + threshold;
    }
    return false;
}

// How many pixels the folder is off, for choosing among folders that do not match. Sizes count
// multiplied by the scale: a fixed folder of size 24 at scale 2 stands for 48 pixels, so it is 16
// away from 64 and 0 away from 48.
int IconTheme::Folder::distance(int pixels) const
{
    switch (type) {
    case Type::fixed: return std::abs(size * scale - pixels);
    case Type::scalable:
        if (pixels < minSize * scale)
            return minSize * scale - pixels;
        return pixels > maxSize * scale ? pixels - maxSize * scale : 0;
    case Type::threshold:
        if (pixels < (size - threshold) * scale)
            return minSize * scale - pixels;
        return pixels > (size + threshold) * scale ? pixels - maxSize * scale : 0;
    }
    return INT_MAX;
}

// The order is the precedence: earlier folders win for theme indexes and loose icons. The first
// data folder is taken unconditionally, so the list of data folders must not be empty.
QStringList IconTheme::baseFolders()
{
    const QStringList data = dataFolders();
    QStringList folders{data.first() + QStringLiteral("/icons"), QDir::cleanPath(QDir::homePath() + QStringLiteral("/.icons"))};
    for (qsizetype i = 1; i < data.size(); ++i)
        folders.append(data[i] + QStringLiteral("/icons"));
    folders.append(QStringLiteral("/usr/share/pixmaps"));
    // Keeps the first of equal paths, so a repeated folder holds its higher place and is not
    // listed twice.
    folders.removeDuplicates();
    return folders;
}

IconTheme IconTheme::load(const QString& name, const QStringList& baseFolders)
{
    IconTheme theme;
    theme.add(name, baseFolders, 0);
    // Added after the whole inheritance chain, so it serves as the fallback; where a theme already
    // inherited it, this call changes nothing and it keeps its earlier place.
    theme.add(QStringLiteral("hicolor"), baseFolders, 0);
    for (const QString& base : baseFolders) {
        const auto entries = FolderListing::list(base);
        if (!entries)
            continue;
        for (const FolderListing::Entry& entry : *entries) {
            QString icon;
            // The first base folder holding a name keeps it, and there the preferred extension.
            if (extensionRank(entry.name, &icon) >= 0 && !theme.m_loose.contains(icon) && isIconFile(base, entry))
                theme.m_loose.insert(icon, base + u'/' + entry.name);
        }
    }
    return theme;
}

void IconTheme::add(const QString& name, const QStringList& baseFolders, int depth)
{
    // A theme name becomes a folder name: one plain name, never a way out of the base folders.
    if (depth > kMaxInheritance || name.contains(u'/') || !ConfinedFolder::isConfinedPath(name))
        return;
    // Themes reached twice are taken once, which also ends circles of inheritance.
    for (const Theme& known : m_themes)
        if (known.name == name)
            return;
    const KeyFilePtr index = indexOf(name, baseFolders);
    if (!index)
        return;

    Theme theme;
    theme.name = name;
    QStringList subfolders = stringList(index.get(), "Icon Theme", "Directories");
    subfolders += stringList(index.get(), "Icon Theme", "ScaledDirectories");
    QStringList kept;
    for (const QString& subfolder : subfolders) {
        const QByteArray group = subfolder.toUtf8();
        const std::optional<int> size = integer(index.get(), group.constData(), "Size");
        // A subfolder without a positive size cannot be compared with a request, and one listed
        // under both keys must count only once.
        if (!size || *size <= 0 || !ConfinedFolder::isConfinedPath(subfolder) || kept.contains(subfolder))
            continue;
        Folder folder;
        folder.size = *size;
        folder.scale = std::max(1, integer(index.get(), group.constData(), "Scale").value_or(1));
        // The range falls back to the size itself, so a scalable folder that gives no limits
        // matches just that size.
        folder.minSize = integer(index.get(), group.constData(), "MinSize").value_or(*size);
        folder.maxSize = integer(index.get(), group.constData(), "MaxSize").value_or(*size);
        folder.threshold = integer(index.get(), group.constData(), "Threshold").value_or(2);
        const TextPtr type(g_key_file_get_string(index.get(), group.constData(), "Type", nullptr));
        if (type && g_str_equal(type.get(), "Fixed"))
            folder.type = Type::fixed;
        else if (type && g_str_equal(type.get(), "Scalable"))
            folder.type = Type::scalable;
        // Both lists grow together, so one index names a subfolder in `kept` and its sizes in
        // `theme.folders`; files store that index.
        theme.folders.append(folder);
        kept.append(subfolder);
    }

    const auto bases = int(baseFolders.size());
    for (int b = 0; b < bases; ++b) {
        const QString root = baseFolders[b] + u'/' + name;
        // Most themes list far more folders than they ship: look only below the ones that exist.
        const auto top = FolderListing::list(root);
        if (!top)
            continue;
        QSet<QString> present;
        for (const FolderListing::Entry& entry : *top)
            if (entry.kind == FolderListing::Kind::folder)
                present.insert(entry.name);
        for (int f = 0; f < int(kept.size()); ++f) {
            // Compares the first part of the path only: "48x48/apps" is tried if the theme's
            // folder holds a "48x48".
            if (!present.contains(kept[f].section(u'/', 0, 0)))
                continue;
            const QString folder = root + u'/' + kept[f];
            const auto entries = FolderListing::list(folder);
            if (!entries)
                continue;
            for (const FolderListing::Entry& entry : *entries) {
                QString icon;
                const int rank = extensionRank(entry.name, &icon);
                // The order ranks files by the index's folder order, then base folder, then
                // extension. With three bases, an svg in folder 2 of base 1 gets (2 × 3 + 1) × 3 +
                // 1 = 22. It is stored because the outer loop runs over the bases, so files are
                // not appended in this order.
                if (rank >= 0 && isIconFile(folder, entry))
                    theme.files[icon].append(File{f, (f * bases + b) * int(kExtensions.size()) + rank, folder + u'/' + entry.name});
            }
        }
    }
    const QStringList parents = stringList(index.get(), "Icon Theme", "Inherits");
    // The theme goes in before its parents: lookups then ask it first, and a parent that names it
    // again finds it known.
    m_themes.append(std::move(theme));
    for (const QString& parent : parents)
        add(parent, baseFolders, depth + 1);
}

// The first theme that has the name at all decides, even if a later one has a better size. Within
// it an exact match beats any distance.
std::optional<QString> IconTheme::find(QStringView iconName, int pixels) const
{
    const QString name = iconName.toString();
    for (const Theme& theme : m_themes) {
        const auto found = theme.files.constFind(name);
        if (found == theme.files.constEnd())
            continue;
        const File* exact = nullptr;
        const File* nearest = nullptr;
        int nearestDistance = INT_MAX;
        for (const File& file : *found) {
            const Folder& folder = theme.folders[file.folder];
            if (folder.matches(pixels)) {
                if (!exact || file.order < exact->order)
                    exact = &file;
                continue;
            }
            const int distance = folder.distance(pixels);
            // Equal distances go to the lower order: for 40 pixels, fixed folders of 32 and 48 are
            // both 8 away, and the one listed first in the index wins.
            if (!nearest || distance < nearestDistance || (distance == nearestDistance && file.order < nearest->order)) {
                nearest = &file;
                nearestDistance = distance;
            }
        }
        if (exact)
            return exact->path;
        if (nearest)
            return nearest->path;
    }
    if (const auto loose = m_loose.constFind(name); loose != m_loose.constEnd())
        return *loose;
    return std::nullopt;
}

QStringList IconTheme::themes() const
{
    QStringList names;
    for (const Theme& theme : m_themes)
        names.append(theme.name);
    return names;
}

}
