#include "library/AppCatalog.h"
#include "library/DesktopCatalog.h"
#include "platform/FolderListing.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace tessera {
namespace {

using Candidate = AppCatalog::Candidate;
using Reading = AppCatalog::Reading;

constexpr int kMaxDepth = 9;
constexpr qsizetype kMaxFolders = 8000;
// How long the reading threads made ahead wait for one another.
constexpr std::chrono::milliseconds kReadersGathering{20};

// Build products and dependency trees hold copies of applications that nobody launches.
const QSet<QString>& skippedNames()
{
    static const QSet<QString> names = {"DerivedData", "node_modules", "Contents", "build", "dist", "Pods", "Carthage"};
    return names;
}

const QSet<QString>& skippedExtensions()
{
    static const QSet<QString> extensions = {"xcarchive", "xcodeproj", "framework", "bundle", "plugin", "appex"};
    return extensions;
}

// Folders that the Finder shows as one file, known by their extension (compared in lower case).
const QSet<QString>& packageExtensions()
{
    static const QSet<QString> extensions = {
        "app", "bundle", "plugin", "appex", "xpc", "kext", "pkg", "mpkg", "rtfd", "xcarchive",
        "xcodeproj", "xcworkspace", "playground", "photoslibrary", "prefpane", "qlgenerator",
        "mdimporter", "saver", "component",
    };
    return extensions;
}

QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool exists(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

struct Request {
    QUrl url;
    Reading reading;
    std::optional<QString> resolved; // known to the walk for bundles that are no links
};

std::optional<QString> resolvedPath(const QString& path)
{
    char buffer[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), buffer))
        return std::nullopt;
    return QFile::decodeName(buffer);
}

// The walk lists folders and notes, in order, the bundles to read; the reads come afterwards.
class Walk {
public:
    explicit Walk(QSet<QString> sources)
        : m_sources(std::move(sources))
    {
    }

    void visit(const QString& folder, int depth) { visit(folder, resolvedPath(folder).value_or(folder), depth); }

    // `resolved` is the folder's path with every link resolved: below it the walk follows no
    // link, so the paths of what it meets resolve by appending their names.
    void visit(const QString& folder, const QString& resolved, int depth)
    {
        if (depth > kMaxDepth || m_listed.size() >= kMaxFolders)
            return;
        const std::optional<QList<FolderListing::Entry>> entries = FolderListing::list(folder);
        if (!entries) {
            // A missing base folder, or one that vanished during the walk, is no error.
            if (exists(folder) || m_sources.contains(folder))
                m_inaccessible.insert(folder);
            return;
        }
        if (m_listed.contains(folder))
            return;
        m_listed.insert(folder);

        QList<QString> linked;
        for (const FolderListing::Entry& entry : *entries) {
            if (entry.name.startsWith(u'.'))
                continue;
            const QString path = folder + u'/' + entry.name;
            const QString extension = extensionOf(entry.name);
            if (extension.compare(u"app", Qt::CaseInsensitive) == 0) {
                if (entry.kind == FolderListing::Kind::link)
                    linked.append(path);
                else
                    m_requests.append({QUrl::fromLocalFile(path), Reading::scanned, resolved + u'/' + entry.name});
                continue;
            }
            if (entry.kind != FolderListing::Kind::folder || packageExtensions().contains(extension.toLower())
                || skippedNames().contains(entry.name) || skippedExtensions().contains(extension))
                continue;
            visit(path, resolved + u'/' + entry.name, depth + 1);
        }
        // A link to a bundle comes after the folder's own bundles, so the bundle keeps its own path.
        for (const QString& path : linked)
            request(path, Reading::scanned);
    }

    void request(const QString& path, Reading reading) { m_requests.append({QUrl::fromLocalFile(path), reading, {}}); }
    void inaccessible(const QString& path) { m_inaccessible.insert(path); }

    const QList<Request>& requests() const { return m_requests; }
    const QSet<QString>& listed() const { return m_listed; }
    const QSet<QString>& unreadable() const { return m_inaccessible; }

private:
    QSet<QString> m_sources;
    QSet<QString> m_listed;
    QSet<QString> m_inaccessible;
    QList<Request> m_requests;
};

// Texts compared with runs of digits taken as numbers, so that 10.0 comes after 9.2.
int compareNumerically(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit() && a[i].unicode() < 0x80 && b[j].unicode() < 0x80) {
            const auto run = [](QStringView text, qsizetype& at) {
                while (at < text.size() && text[at] == u'0')
                    ++at;
                const qsizetype start = at;
                while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
                    ++at;
                return text.sliced(start, at - start);
            };
            const QStringView x = run(a, i);
            const QStringView y = run(b, j);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0)
                return order < 0 ? -1 : 1;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

// The preferred copy first: the better location, the higher version, the later change, the path.
bool comesBefore(const Candidate& a, const Candidate& b)
{
    if (a.priority != b.priority)
        return a.priority < b.priority;
    if (const int order = compareNumerically(a.copy.version, b.copy.version); order != 0)
        return order > 0;
    if (a.copy.modified != b.copy.modified)
        return a.copy.modified > b.copy.modified;
    return a.copy.url.toLocalFile() < b.copy.url.toLocalFile();
}

// The workers that read bundles, as many as the global pool allows. They are the scan's own: the
// scan itself usually runs on a worker of the global pool, and a blocking map waits without
// working, so with the global pool full the reads would never start. Made once, so that each
// scan does not start its threads anew.
QThreadPool& readerPool()
{
    static QThreadPool pool;
    return pool;
}

int readerCount()
{
    return std::max(1, QThreadPool::globalInstance()->maxThreadCount());
}

QSet<QUrl> urls(const QSet<QString>& paths)
{
    QSet<QUrl> result;
    result.reserve(paths.size());
    for (const QString& path : paths)
        result.insert(QUrl::fromLocalFile(path));
    return result;
}

}

void AppCatalog::prepareReaders()
{
    QThreadPool& readers = readerPool();
    readers.setMaxThreadCount(readerCount());
    // Each task waits until all have a thread, so that none is handed a thread another has
    // finished with; never for long, should a thread not come.
    struct Gathering {
        QMutex mutex;
        QWaitCondition complete;
        int arrived = 0;
    };
    const auto gathering = std::make_shared<Gathering>();
    const int count = readers.maxThreadCount();
    for (int i = 0; i < count; ++i) {
        readers.start([gathering, count] {
            QMutexLocker lock(&gathering->mutex);
            if (++gathering->arrived == count)
                gathering->complete.wakeAll();
            else
                gathering->complete.wait(&gathering->mutex, QDeadlineTimer(kReadersGathering));
        });
    }
}

ScanResult AppCatalog::scan(const QList<QUrl>& roots, const QList<QUrl>& extra, Keychain keychain,
                            Language language, const Places& places, DesktopMemory* desktopMemory)
{
    const Language resolved = language.resolved();
    const auto pathOf = [](const QUrl& url) { return QDir::cleanPath(url.toLocalFile()); };

    QSet<QString> sources;
    for (const QUrl& source : extra)
        sources.insert(pathOf(source));
    Walk walk(sources);

    for (const QUrl& root : roots) {
        const QString path = pathOf(root);
        walk.visit(path, 0);
        // Safari lives in /Applications but may sit where the walk does not reach it.
        if (path == places.applications)
            walk.request(path + QStringLiteral("/Safari.app"), Reading::scanned);
    }
    if (keychain == Keychain::include)
        walk.request(pathOf(places.keychain), Reading::scanned);
    for (const QUrl& source : extra) {
        const QString path = pathOf(source);
        if (extensionOf(path).toLower() != u"app")
            walk.visit(path, 0);
        else if (exists(path))
            walk.request(path, Reading::explicitly);
        else
            walk.inaccessible(path);
    }

    // The desktop's own applications come after the folders of bundles, within the same limit.
    const DesktopCatalog::Walk desktop = DesktopCatalog::walk(places.desktopEntries, kMaxFolders - walk.listed().size());

    // Reading the bundles and entries is most of the work, and each read stands alone.
    QThreadPool& readers = readerPool();
    readers.setMaxThreadCount(readerCount());
    const QList<std::optional<Read>> reads = QtConcurrent::blockingMapped(&readers, walk.requests(), [&](const Request& request) {
        return read(request.url, request.reading, resolved, places, request.resolved);
    });
    const QList<std::optional<Candidate>> entries = DesktopCatalog::candidates(desktop.files, resolved, readers, desktopMemory);

    // A bundle reached by two routes counts once, under the route met first.
    QSet<QString> readPaths;
    QHash<QString, QList<Candidate>> groups;
    for (const std::optional<Read>& found : reads) {
        if (!found || readPaths.contains(found->resolvedPath))
            continue;
        readPaths.insert(found->resolvedPath);
        groups[found->candidate.id].append(found->candidate);
    }
    // Every entry has an ID of its own; the masked ones were never read.
    for (const std::optional<Candidate>& entry : entries)
        if (entry)
            groups[entry->id].append(*entry);

    ScanResult result;
    result.directories = urls(walk.listed() + desktop.listed);
    result.inaccessible = urls(walk.unreadable() + desktop.inaccessible);
    result.entries.reserve(groups.size());
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        QList<Candidate>& candidates = group.value();
        std::stable_sort(candidates.begin(), candidates.end(), comesBefore);
        const Candidate& preferred = candidates.first();
        AppEntry entry{group.key(),      preferred.name,    preferred.localizedNames, preferred.category,
                       preferred.added,  preferred.utility, preferred.storeGame,      {}};
        for (const Candidate& candidate : candidates)
            entry.copies.append(candidate.copy);
        result.entries.insert(group.key(), std::move(entry));
    }
    return result;
}

}
