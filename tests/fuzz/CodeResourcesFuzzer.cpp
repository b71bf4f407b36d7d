// Reads arbitrary bytes as a bundle's code-resources document, and checks that what decodes
// writes back to a document that reads as the same value. Any crash, hang, sanitizer report or
// broken round trip is a fault.
#include "updater/CodeResourcesCodec.h"

#include <cstdint>
#include <cstdlib>

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto resources = CodeResourcesCodec::decode(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!resources)
        return 0;
    const QByteArray written = CodeResourcesCodec::encode(*resources);
    const auto again = CodeResourcesCodec::decode(written);
    if (!again || *again != *resources || CodeResourcesCodec::encode(*again) != written)
        std::abort();
    return 0;
}
