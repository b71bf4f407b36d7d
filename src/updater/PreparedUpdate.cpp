#include "updater/PreparedUpdate.h"

#include "updater/FileTree.h"

namespace tessera {

PreparedUpdate::PreparedUpdate(UpdateRelease release, QString image, std::optional<QString> scratch)
    : release(std::move(release))
    , image(std::move(image))
    , scratch(std::move(scratch))
{
}

PreparedUpdate::~PreparedUpdate()
{
    if (scratch)
        // What cannot be removed stays; nothing else depends on it, and a destructor has no one to tell.
        static_cast<void>(FileTree::remove(*scratch));
}

QString PreparedUpdate::staged() const
{
    return scratch ? *scratch + QStringLiteral("/Tessera.app") : QString();
}

}
