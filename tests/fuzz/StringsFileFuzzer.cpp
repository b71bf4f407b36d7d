// Reads arbitrary bytes as a ".strings" table. Any crash, hang or sanitizer report is a fault, and
// so is a table that holds a NUL character, which the reader promises never to let through, or
// more text than twice the file's bytes (a key on its own stands for its value too).
#include "platform/StringsFile.h"

#include <cstdint>
#include <cstdlib>

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parsed = StringsFile::parse(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const auto* table = std::get_if<StringsTable>(&parsed);
    if (!table)
        return 0;
    qsizetype characters = 0;
    for (auto entry = table->cbegin(); entry != table->cend(); ++entry) {
        if (entry.key().contains(QChar(0)) || entry.value().contains(QChar(0)))
            std::abort();
        characters += entry.key().size() + entry.value().size();
    }
    if (characters > 2 * static_cast<qsizetype>(size))
        std::abort();
    return 0;
}
