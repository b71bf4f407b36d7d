// Reads arbitrary bytes as the release feed: the document codec, and the checks of a release read
// from it. Any crash, hang or sanitizer report is a fault.
#include "updater/UpdateManifestCodec.h"
#include "updater/UpdateRelease.h"

#include <cstdint>

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView document(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)UpdateManifestCodec::decode(document);
    (void)UpdateRelease::fromManifest(document);
    return 0;
}
