#pragma once

#include "platform/FileDescriptor.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tessera {

// Tells when something changes in the folders where applications live: an entry added, removed
// or renamed, or a watched folder itself deleted, moved or unmounted. Each watched folder keeps
// the callback of the call that began watching it; callbacks run on the thread of the event
// loop, once per folder in each delivery of events. It filters nothing: the owner debounces.
class DirectoryChanges {
public:
    static constexpr qsizetype kMaxFolders = 128;
    // How long the owner waits after the last change before it scans again.
    static constexpr std::chrono::milliseconds kSettleDelay{750};

    DirectoryChanges();
    ~DirectoryChanges();
    DirectoryChanges(const DirectoryChanges&) = delete;
    DirectoryChanges& operator=(const DirectoryChanges&) = delete;

    // Watches the 128 of `directories` with the shortest paths, keeping the watches of folders
    // that stay; the others are dropped. A folder that cannot be opened is left out silently.
    void watch(const QSet<QUrl>& directories, std::function<void()> changed);

    QSet<QUrl> watched() const;

private:
    using Callback = std::shared_ptr<const std::function<void()>>;

    struct Source {
        int descriptor;
        Callback changed;
    };

    void readEvents();
    void unwatch(const QUrl& folder);

    FileDescriptor m_inotify;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<QUrl, Source> m_sources;
    // One kernel watch serves every path of one folder (a source reached through a link).
    QHash<int, QList<QUrl>> m_folders;
    // Lets a delivery notice that a callback destroyed the watcher.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>();
};

}
