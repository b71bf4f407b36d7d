#pragma once

#include "updater/UpdateFailure.h"

#include <QString>

namespace tessera {

// Whole folder trees handled through descriptors, never through a link: the copy that stages an
// update, and the removal of staging and mount folders.
class FileTree {
public:
    // Folders deeper than this are refused by the copy.
    static constexpr int kDeepest = 64;

    // Copies the folder `source` to `destination`, which must not exist yet: folders, regular files
    // and links (as links) with their permission bits, owned by the caller. Each folder gets its
    // mode once its contents are in place. Anything else in the tree, or a source that is a link,
    // is `invalidPackage`; file errors pass through. Whatever was copied before a failure stays.
    static UpdateResult<void> copy(const QString& source, const QString& destination);

    // Removes `path` with everything below it. Folders are made accessible first, so read-only
    // trees go too; a link is removed itself, never followed. A missing path is no failure.
    // The removal goes on past a failure, and the first failure is given.
    static UpdateResult<void> remove(const QString& path);

    // Removes everything inside the folder `path`, which stays; it must not be a link.
    static UpdateResult<void> empty(const QString& path);
};

}
