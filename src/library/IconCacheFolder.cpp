/*
 * Keeps cached icons as PNG files in one folder, with no state in memory between calls. prepare()
 * creates the folder and prunes it by modification time; read() and write() pass single images
 * through StoredPng, under a size limit when reading and through CacheFile when writing.
 */
#include "library/IconCacheFolder.h"

#include "library/CacheFile.h"
#include "library/StoredPng.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tessera {
namespace {

namespace fs = std::filesystem;

constexpr qsizetype kFileNameLength = 68;

struct Candidate {
    fs::path path;
    fs::file_time_type modified;
};

}

bool IconCacheFolder::isIconFileName(const QString& name)
{
    return name.size() == kFileNameLength && QFileInfo(name).suffix() == QLatin1String("png");
}

// The count that triggers pruning covers every entry, the deletion icon files alone: 401 icon
// files lose the 81 oldest, while 401 entries with 300 icon files among them lose none.
void IconCacheFolder::prepare(const QString& folder)
{
    CacheFile::makeFolders(folder);

    std::error_code error;
    // The listing is finished before anything is deleted, so no removal disturbs the iteration and
    // an error on the way ends the pruning.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), error), end; !error && it != end;
         it.increment(error))
        entries.push_back(it->path());
    if (error)
        return;
    if (entries.size() <= static_cast<size_t>(kPruneAbove))
        return;

    std::vector<Candidate> candidates;
    for (const fs::path& path : entries) {
        if (!isIconFileName(QFile::decodeName(QByteArray::fromStdString(path.filename().string()))))
            continue;
        std::error_code timeError;
        fs::file_time_type modified = fs::last_write_time(path, timeError);
        // A file whose time cannot be read counts as the oldest and sorts to the end, where files
        // are deleted.
        if (timeError)
            modified = fs::file_time_type::min();
        candidates.push_back({path, modified});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });
    for (size_t i = kKeep; i < candidates.size(); ++i) {
        std::error_code removeError;
        fs::remove(candidates[i].path, removeError);
    }
}

std::optional<QImage> IconCacheFolder::read(const QString& path, int pixels)
{
    const auto bytes = RegularFile::read(path, kMaxFileBytes);
    const QByteArray* data = std::get_if<QByteArray>(&bytes);
    if (!data)
        return std::nullopt;
    return StoredPng::decode(*data, pixels);
}

bool IconCacheFolder::write(const QString& path, const QImage& image)
{
    const QByteArray encoded = StoredPng::encode(image);
    if (encoded.isEmpty())
        return false;
    return CacheFile::replace(path, encoded);
}

}
