#pragma once

#include <QString>

#include <optional>

namespace tessera {

// The private folder where an update waits beside the application it replaces: on the same file
// system, so that the two bundles can be exchanged by one rename.
class ReplacementFolder {
public:
    // A fresh folder with permissions 0700: inside `cache` when that folder is on the mount of
    // the target's folder, else a hidden one beside the target. A candidate is taken only when two
    // empty folders inside it can be exchanged; none when no candidate passes.
    [[nodiscard]] static std::optional<QString> create(const QString& target, const QString& cache);

    // Whether two paths lie on the same mount, as far as the system tells.
    static bool sameMount(const QString& first, const QString& second);
};

}
