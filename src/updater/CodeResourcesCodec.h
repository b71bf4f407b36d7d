#pragma once

#include "updater/CodeResources.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace tessera {

// CodeResources as JSON: {"identifier", "team", "files": {path: {"type", "executable", "sha256"} or
// {"type": "link", "target"} or {"type": "directory"}}}. Reading is strict: an unknown key or type,
// a path that is not plain and relative, or a malformed digest refuses the whole document.
class CodeResourcesCodec {
public:
    static QByteArray encode(const CodeResources& resources);
    [[nodiscard]] static std::optional<CodeResources> decode(QByteArrayView document);

    // A confined relative path (ConfinedFolder::isConfinedPath) that is not one of the two
    // signature files.
    [[nodiscard]] static bool isEntryPath(const QString& path);
};

}
