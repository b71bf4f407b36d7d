// Reads arbitrary text as a release version. Any crash, hang or sanitizer report is a fault, and
// so is a version that does not read back from its own text or whose candidates are not newer.
#include "updater/UpdateVersion.h"

#include <cstdint>
#include <cstdlib>

using namespace tessera;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<UpdateVersion> version = UpdateVersion::parse(text);
    if (!version)
        return 0;
    check(version->description() == text && UpdateVersion::parse(version->description()) == version);
    for (const UpdateVersion& candidate : version->candidates())
        check(candidate > *version);
    return 0;
}
