// Reads arbitrary bytes as a property list, XML or binary, through the one entry point that every
// information list of a bundle goes through. Any crash, hang or sanitizer report is a fault.
#include "platform/PropertyList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)tessera::PropertyList::parse(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
