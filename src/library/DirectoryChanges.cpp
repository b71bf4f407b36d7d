#include "library/DirectoryChanges.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace tessera {
namespace {

// An entry added, removed or renamed; the folder itself deleted, moved or unmounted.
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
    | IN_UNMOUNT | IN_ONLYDIR;
// Events after which the kernel watch no longer follows the folder at its path.
constexpr uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}

DirectoryChanges::DirectoryChanges()
    : m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (!m_inotify.valid())
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_inotify.get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

DirectoryChanges::~DirectoryChanges()
{
    m_notifier.reset();
    // Closing the instance (with m_inotify) ends every watch it holds.
}

void DirectoryChanges::watch(const QSet<QUrl>& directories, std::function<void()> changed)
{
    QList<QUrl> ordered = directories.values();
    // Equal lengths are ordered by path only so that the same set always gives the same choice.
    std::sort(ordered.begin(), ordered.end(), [](const QUrl& a, const QUrl& b) {
        const QString x = a.toLocalFile();
        const QString y = b.toLocalFile();
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    if (ordered.size() > kMaxFolders)
        ordered.resize(kMaxFolders);
    const QSet<QUrl> chosen(ordered.cbegin(), ordered.cend());

    for (const QUrl& folder : m_sources.keys())
        if (!chosen.contains(folder))
            unwatch(folder);

    if (!m_inotify.valid())
        return;
    const auto callback = std::make_shared<const std::function<void()>>(std::move(changed));
    for (const QUrl& folder : ordered) {
        if (m_sources.contains(folder))
            continue;
        const int descriptor = ::inotify_add_watch(m_inotify.get(), QFile::encodeName(folder.toLocalFile()).constData(), kEvents);
        if (descriptor < 0)
            continue;
        m_sources.insert(folder, Source{descriptor, callback});
        m_folders[descriptor].append(folder);
    }
}

QSet<QUrl> DirectoryChanges::watched() const
{
    const QList<QUrl> folders = m_sources.keys();
    return QSet<QUrl>(folders.cbegin(), folders.cend());
}

void DirectoryChanges::unwatch(const QUrl& folder)
{
    const Source source = m_sources.take(folder);
    QList<QUrl>& paths = m_folders[source.descriptor];
    paths.removeAll(folder);
    if (!paths.isEmpty())
        return;
    m_folders.remove(source.descriptor);
    // Fails harmlessly when the kernel has already ended the watch (the folder was deleted).
    ::inotify_rm_watch(m_inotify.get(), source.descriptor);
}

void DirectoryChanges::readEvents()
{
    // Everything that is queued now is one delivery: its events are gathered by watch first.
    QList<int> order;
    QHash<int, uint32_t> masks;
    bool overflow = false;
    alignas(inotify_event) char buffer[16 * 1024];
    while (true) {
        const ssize_t length = ::read(m_inotify.get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            if (!masks.contains(event->wd))
                order.append(event->wd);
            masks[event->wd] |= event->mask;
        }
    }

    const std::weak_ptr<bool> alive = m_alive;
    if (overflow) {
        // Events were lost, among them perhaps the end of some watches: every folder is given
        // up and every owner told once, so that the rescan that follows watches afresh.
        QList<Callback> callbacks;
        for (const Source& source : std::as_const(m_sources))
            if (!callbacks.contains(source.changed))
                callbacks.append(source.changed);
        for (const QUrl& folder : m_sources.keys())
            unwatch(folder);
        for (const Callback& callback : callbacks) {
            (*callback)();
            if (alive.expired())
                return;
        }
        return;
    }

    for (const int descriptor : order) {
        const uint32_t mask = masks.value(descriptor);
        for (const QUrl& folder : m_folders.value(descriptor)) {
            // A folder dropped since its events were queued, also by an earlier callback, is quiet.
            const auto source = m_sources.constFind(folder);
            if (source == m_sources.constEnd() || source->descriptor != descriptor)
                continue;
            const Callback callback = source->changed;
            if (mask & kGone)
                unwatch(folder);
            (*callback)();
            if (alive.expired())
                return;
        }
    }
}

}
