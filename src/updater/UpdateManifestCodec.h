#pragma once

#include "updater/UpdateManifest.h"

#include <QByteArrayView>

#include <optional>

namespace tessera {

// Reads the feed document: one JSON object with "version" (string), "sha256" (string) and "size"
// (an integer token; a float such as 1.0 is refused). Other keys are ignored.
class UpdateManifestCodec {
public:
    [[nodiscard]] static std::optional<UpdateManifest> decode(QByteArrayView document);
};

}
