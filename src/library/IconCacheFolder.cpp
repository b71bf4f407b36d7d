#include "library/IconCacheFolder.h"

#include "library/StoredPng.h"
#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tessera {
namespace {

namespace fs = std::filesystem;

constexpr qsizetype kFileNameLength = 68;

// Every missing folder of the path, parents first, made with the given mode.
void makeFolders(const QString& folder, mode_t mode)
{
    const QString clean = QDir::cleanPath(folder);
    qsizetype from = 1;
    while (true) {
        const qsizetype slash = clean.indexOf(u'/', from);
        const QString part = slash < 0 ? clean : clean.left(slash);
        const QByteArray encoded = QFile::encodeName(part);
        if (!encoded.isEmpty() && ::mkdir(encoded.constData(), mode) != 0 && errno != EEXIST)
            return;
        if (slash < 0)
            return;
        from = slash + 1;
    }
}

struct Candidate {
    fs::path path;
    fs::file_time_type modified;
};

}

bool IconCacheFolder::isIconFileName(const QString& name)
{
    return name.size() == kFileNameLength && QFileInfo(name).suffix() == QLatin1String("png");
}

void IconCacheFolder::prepare(const QString& folder)
{
    makeFolders(folder, 0700);

    std::error_code error;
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

    // Our own temporary file and rename, rather than QSaveFile: a link put in the file's place is
    // replaced, never followed.
    const QFileInfo target(path);
    QByteArray temporary = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.valid())
        return false;
    qsizetype written = 0;
    while (written < encoded.size()) {
        const ssize_t count = ::write(file.get(), encoded.constData() + written, static_cast<size_t>(encoded.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += count;
    }
    const bool closed = file.close();
    if (written != encoded.size() || !closed
        || ::rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

}
