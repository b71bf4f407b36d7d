// Reads arbitrary bytes as a desktop entry through the one way in that every entry of the catalog
// takes: the bounded text checks and GIO's key-file load. Any crash, hang or sanitizer report is
// a fault.
#include "platform/DesktopEntries.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList locales{QStringLiteral("de"), QStringLiteral("zh_CN"), QStringLiteral("pt_BR"), QStringLiteral("sr@latin")};
    (void)tessera::DesktopEntries::parse(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), locales);
    return 0;
}
