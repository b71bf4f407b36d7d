#pragma once

namespace tessera {

// What a signature check is about: an application bundle or a disk image.
enum class CodeKind { application, diskImage };

}
