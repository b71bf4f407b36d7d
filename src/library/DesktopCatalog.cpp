#include "library/DesktopCatalog.h"

#include "library/DesktopMemory.h"
#include "library/StagedWork.h"
#include "platform/ConfinedFolder.h"
#include "platform/DesktopEntries.h"
#include "platform/FolderListing.h"
#include "platform/ProgramLookup.h"

#include <QFile>
#include <QUrl>

#include <sys/stat.h>

#include <vector>

namespace tessera {
namespace {

using EntryRead = std::variant<DesktopEntries::Entry, DesktopEntries::Failure>;

// An entry of a scan that the memory does not know, by its place in the walk's files, on its way
// through the two steps of its reading. The stamp is there once taken.
struct Pending {
    qsizetype index = 0;
    std::optional<DesktopMemory::Stamp> stamp;
    std::optional<DesktopEntries::Parsed> parsed;
    EntryRead read = DesktopEntries::Failure::unreadable;
};

constexpr int kMaxDepth = 9;
// Three threads read and prepare entries faster than GIO takes them on a fourth; more would
// only slow that one down, contending with it for the memory allocators.
constexpr int kReadingThreads = 4;
const QLatin1String kSuffix(".desktop");

bool exists(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

class Walker {
public:
    explicit Walker(qsizetype limit)
        : m_limit(limit)
    {
    }

    void visit(const QString& folder, const QString& prefix, int depth)
    {
        if (depth > kMaxDepth || m_walk.listed.size() >= m_limit)
            return;
        const std::optional<QList<FolderListing::Entry>> entries = FolderListing::list(folder);
        if (!entries) {
            // A data folder without applications is no error.
            if (exists(folder))
                m_walk.inaccessible.insert(folder);
            return;
        }
        if (m_walk.listed.contains(folder))
            return;
        m_walk.listed.insert(folder);
        for (const FolderListing::Entry& entry : *entries) {
            const QString path = folder + u'/' + entry.name;
            if (entry.kind == FolderListing::Kind::folder) {
                visit(path, prefix + entry.name + u'/', depth + 1);
                continue;
            }
            if (!entry.name.endsWith(kSuffix))
                continue;
            const QString id = DesktopEntries::fileId(QString(prefix + entry.name));
            if (m_taken.contains(id))
                continue;
            m_taken.insert(id);
            m_walk.files.append({path, id});
        }
    }

    DesktopCatalog::Walk take() { return std::move(m_walk); }

private:
    qsizetype m_limit;
    QSet<QString> m_taken;
    DesktopCatalog::Walk m_walk;
};

// The languages whose names a scan reads: Chinese, English and the scan's own, each once.
QList<Language> namedLanguages(Language language)
{
    QList<Language> languages = {Language::chinese, Language::english};
    if (const Language scan = language.resolved(); !languages.contains(scan))
        languages.append(scan);
    return languages;
}

QStringList localesOf(const QList<Language>& languages)
{
    QStringList result;
    for (const Language each : languages)
        result.append(DesktopCatalog::locale(each));
    return result;
}

// The candidate that GIO's reading of an entry makes, or nothing for an entry refused.
std::optional<AppCatalog::Candidate> candidateOf(const DesktopCatalog::File& file, const EntryRead& read, AppCatalog::Reading reading,
                                                 const QList<Language>& languages, const DesktopMemory::Stamp& stamp)
{
    const auto* entry = std::get_if<DesktopEntries::Entry>(&read);
    if (!entry || entry->hidden)
        return std::nullopt;
    if (reading == AppCatalog::Reading::scanned && !entry->shown)
        return std::nullopt;

    AppCatalog::Candidate candidate;
    candidate.id = DesktopCatalog::identifier(file.id);
    candidate.name = entry->name.isEmpty() ? file.id.chopped(kSuffix.size()) : entry->name;
    for (const Language each : languages)
        if (const auto name = entry->localizedNames.constFind(DesktopCatalog::locale(each)); name != entry->localizedNames.constEnd())
            candidate.localizedNames.insert(each, *name);
    // The first layout gathers games and utilities in folders of their own.
    if (entry->categories.contains(QLatin1String("Game"))) {
        candidate.category = QStringLiteral("games");
        candidate.storeGame = true;
    }
    candidate.utility = entry->categories.contains(QLatin1String("Utility"))
        || entry->categories.contains(QLatin1String("System")) || entry->categories.contains(QLatin1String("Settings"));
    // The dates of the entry that is read, through a link to it: a flatpak export stays the same
    // link while the application behind it changes. Linux keeps no date of addition to a
    // folder; the birth time is the nearest to it.
    candidate.added = stamp.born > 0 ? stamp.born : stamp.modified;
    candidate.copy = AppCopy{QUrl::fromLocalFile(file.path), QString(), stamp.modified};
    return candidate;
}

}

DesktopCatalog::Walk DesktopCatalog::walk(const QStringList& folders, qsizetype folderLimit)
{
    Walker walker(folderLimit);
    for (const QString& folder : folders)
        walker.visit(folder, QString(), 0);
    return walker.take();
}

std::optional<AppCatalog::Candidate> DesktopCatalog::candidate(const File& file, AppCatalog::Reading reading,
                                                               Language language, DesktopMemory* memory)
{
    language = language.resolved();
    // The stamp is taken before the read: a change during the read gives a new stamp next time.
    const std::optional<DesktopMemory::Stamp> stamp = DesktopMemory::stamp(file.path);
    if (!stamp)
        return std::nullopt;
    if (memory)
        if (auto known = memory->recall(file.path, file.id, *stamp, language))
            return *known;
    std::optional<AppCatalog::Candidate> candidate = read(file, reading, language, *stamp);
    if (memory)
        memory->remember(file.path, file.id, *stamp, language, candidate);
    return candidate;
}

std::optional<AppCatalog::Candidate> DesktopCatalog::read(const File& file, AppCatalog::Reading reading, Language language,
                                                          const DesktopMemory::Stamp& stamp)
{
    const QList<Language> languages = namedLanguages(language);
    return candidateOf(file, DesktopEntries::read(file.path, localesOf(languages)), reading, languages, stamp);
}

QList<std::optional<AppCatalog::Candidate>> DesktopCatalog::candidates(const QList<File>& files, Language language,
                                                                        QThreadPool& pool, DesktopMemory* memory)
{
    // The memory knows an entry by the language it was read for; "system" is no such language.
    language = language.resolved();
    // What the memory knows costs a stat; only the rest is worth handing to other threads.
    QList<std::optional<AppCatalog::Candidate>> result(files.size());
    std::vector<Pending> unknown;
    QSet<QString> met;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const File& file = files[i];
        if (!memory) {
            unknown.push_back({i, std::nullopt, std::nullopt});
            continue;
        }
        met.insert(file.path);
        const std::optional<DesktopMemory::Stamp> stamp = DesktopMemory::stamp(file.path);
        if (!stamp)
            continue;
        if (auto known = memory->recall(file.path, file.id, *stamp, language))
            result[i] = std::move(*known);
        else
            unknown.push_back({i, stamp, std::nullopt});
    }
    // The files are read and prepared on the pool's threads. What is left of an entry is GIO's,
    // which reads one entry at a time in the whole process under a lock of its own: one thread at
    // a time hands the prepared entries to it, so that no thread waits for that lock.
    const QList<Language> languages = namedLanguages(language);
    const DesktopEntries::NameKeys names(localesOf(languages));
    ProgramLookup programs;
    const auto prepare = [&](qsizetype at) {
        Pending& each = unknown[static_cast<std::size_t>(at)];
        // The stamp is taken before the read: a change during the read gives a new stamp next time.
        if (!each.stamp)
            each.stamp = DesktopMemory::stamp(files[each.index].path);
        if (!each.stamp)
            return false;
        auto parsed = DesktopEntries::prepareFile(files[each.index].path, names, programs);
        if (auto* failure = std::get_if<DesktopEntries::Failure>(&parsed)) {
            each.read = *failure;
            return false;
        }
        each.parsed.emplace(std::get<DesktopEntries::Parsed>(std::move(parsed)));
        return true;
    };
    const auto finish = [&](qsizetype at) {
        Pending& each = unknown[static_cast<std::size_t>(at)];
        each.read = DesktopEntries::finish(*each.parsed);
    };
    const auto release = [&](qsizetype at) { unknown[static_cast<std::size_t>(at)].parsed.reset(); };
    StagedWork(static_cast<qsizetype>(unknown.size()), prepare, finish, release).run(pool, kReadingThreads);
    for (const Pending& each : unknown) {
        if (!each.stamp)
            continue;
        const File& file = files[each.index];
        result[each.index] = candidateOf(file, each.read, AppCatalog::Reading::scanned, languages, *each.stamp);
        if (memory)
            memory->remember(file.path, file.id, *each.stamp, language, result[each.index]);
    }
    if (memory)
        memory->keepOnly(met);
    return result;
}

std::optional<DesktopCatalog::File> DesktopCatalog::locate(const QString& path, const QStringList& folders)
{
    if (!path.endsWith(kSuffix))
        return std::nullopt;
    for (const QString& folder : folders) {
        if (!path.startsWith(folder + u'/'))
            continue;
        const QString relative = path.mid(folder.size() + 1);
        if (!ConfinedFolder::isConfinedPath(relative))
            return std::nullopt;
        return File{path, DesktopEntries::fileId(relative)};
    }
    return std::nullopt;
}

std::optional<AppCatalog::Candidate> DesktopCatalog::metadata(const QString& path, AppCatalog::Reading reading,
                                                              Language language, const QStringList& folders)
{
    const std::optional<File> file = locate(path, folders);
    if (!file)
        return std::nullopt;
    return candidate(*file, reading, language);
}

std::optional<QString> DesktopCatalog::launchable(const QString& path, const QStringList& folders)
{
    const std::optional<File> file = locate(path, folders);
    if (!file)
        return std::nullopt;
    const auto read = DesktopEntries::read(path, {});
    if (const auto* entry = std::get_if<DesktopEntries::Entry>(&read)) {
        if (entry->hidden)
            return std::nullopt;
    } else if (std::get<DesktopEntries::Failure>(read) != DesktopEntries::Failure::missingProgram) {
        return std::nullopt;
    }
    return identifier(file->id);
}

QString DesktopCatalog::identifier(const QString& fileId)
{
    return fileId.toLower();
}

QString DesktopCatalog::locale(Language language)
{
    if (language.resolved() == Language::chinese)
        return QStringLiteral("zh_CN");
    return language.resolved().identifier().replace(u'-', u'_');
}

}
