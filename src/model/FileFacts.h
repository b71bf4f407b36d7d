#pragma once

#include <QString>

namespace tessera {

// What the removal test asks of the file system. Tests state the facts with a subclass.
class FileFacts {
public:
    virtual ~FileFacts() = default;

    // The current user's home folder.
    virtual QString homePath() const;
    // Whether the current user may delete the item at the path: it exists and its folder lets
    // the user remove entries (the sticky bit also asks for ownership).
    virtual bool isDeletable(const QString& path) const;
    // The path with every symbolic link resolved; the path itself when it cannot be resolved.
    virtual QString resolvingSymlinks(const QString& path) const;

    // The facts of the real disk.
    static const FileFacts& disk();
};

}
