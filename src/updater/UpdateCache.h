#pragma once

#include "platform/FileDescriptor.h"
#include "updater/UpdateFailure.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tessera {

// The folder of downloaded disk images, used only as a real folder of the user: it is opened once
// without following a link, must belong to the user, and is kept at permissions 0700. Its entries
// are then reached through that descriptor, by plain names. Copies share the descriptor.
class UpdateCache {
public:
    enum class Creation { create, existing };

    // A new file in the folder, open for writing, that only the user may read.
    struct Temporary {
        FileDescriptor file;
        QString name;
    };

    // Opens the folder at `path`. With `create`, the folder and any missing folder above it are
    // made first, each with permissions 0700. Fails with the file error: ELOOP for a link, ENOTDIR
    // for no folder, EPERM for a folder of another user, ENOENT for no path.
    [[nodiscard]] static UpdateResult<UpdateCache> open(const QString& path, Creation creation);

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const;

    // Whether anything is at `name`, a link included.
    [[nodiscard]] bool contains(const QString& name) const;
    // The names of the folder's entries, without "." and "..", in no order.
    [[nodiscard]] QStringList names() const;
    // A new empty file named after `name`, hidden, with a random tail.
    [[nodiscard]] UpdateResult<Temporary> createTemporary(const QString& name) const;
    // Renames one entry to another name, replacing what is there.
    [[nodiscard]] UpdateResult<void> rename(const QString& from, const QString& to) const;
    // Removes the file or link `name`, never a folder; a failure leaves it.
    void remove(const QString& name) const;

private:
    UpdateCache(std::shared_ptr<const FileDescriptor> folder, QString path);

    std::shared_ptr<const FileDescriptor> m_folder;
    QString m_path;
};

}
