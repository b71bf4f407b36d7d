// Reads arbitrary bytes as a ".strings" table. Any crash, hang or sanitizer report is a fault, and
// so is a table that holds a NUL character, which the reader promises never to let through.
#include "platform/StringsFile.h"

#include <cstdint>
#include <cstdlib>

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parsed = StringsFile::parse(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (const auto* table = std::get_if<StringsTable>(&parsed)) {
        for (auto entry = table->cbegin(); entry != table->cend(); ++entry) {
            if (entry.key().contains(QChar(0)) || entry.value().contains(QChar(0)))
                std::abort();
        }
    }
    return 0;
}
