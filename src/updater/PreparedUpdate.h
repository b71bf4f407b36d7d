#pragma once

#include "updater/UpdateRelease.h"

#include <QString>

#include <memory>
#include <optional>

namespace tessera {

// A verified update that waits to be installed. It owns its staging folder `scratch`: the
// destructor removes the folder with whatever it then holds, so that after the swap letting go of
// the update also discards the previous application. Shared as a pointer to const, never copied.
class PreparedUpdate {
public:
    PreparedUpdate(UpdateRelease release, QString image, std::optional<QString> scratch);
    ~PreparedUpdate();
    PreparedUpdate(const PreparedUpdate&) = delete;
    PreparedUpdate& operator=(const PreparedUpdate&) = delete;

    const UpdateRelease release;
    const QString image;                 // the cached disk image it came from
    const std::optional<QString> scratch; // absent when the update must be installed by hand

    bool inPlace() const { return scratch.has_value(); }
    // The staged "Tessera.app" inside `scratch`; empty without one.
    QString staged() const;
};

using PreparedUpdatePointer = std::shared_ptr<const PreparedUpdate>;

}
