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
        FileTree::remove(*scratch); // What cannot be removed stays; nothing else depends on it.
}

QString PreparedUpdate::staged() const
{
    return scratch ? *scratch + QStringLiteral("/Tessera.app") : QString();
}

}
