// Reads arbitrary bytes as the tar payload of a disk image, through the checks that the disk-image
// tool makes of every header before it writes anything. Any crash, hang or sanitizer report is a
// fault.
#include "hdiutil/Extraction.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)tessera::hdiutil::Extraction::check(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
