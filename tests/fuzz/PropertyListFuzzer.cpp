// Reads arbitrary bytes as a property list, XML or binary, through the one entry point that every
// information list of a bundle goes through. Any crash, hang or sanitizer report is a fault, and
// so is a list that holds more text than the document has bytes: a reader that expands what it
// reads can be made to take gigabytes from a small file.
#include "platform/PropertyList.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

using namespace tessera;

namespace {

// The characters of every distinct string, so that one string shared by many keys counts once.
qsizetype textHeld(const QVariantMap& list)
{
    QSet<const QChar*> seen;
    qsizetype characters = 0;
    const auto count = [&](const QString& text) {
        if (!seen.contains(text.constData())) {
            seen.insert(text.constData());
            characters += text.size();
        }
    };
    for (auto entry = list.cbegin(); entry != list.cend(); ++entry) {
        count(entry.key());
        if (entry->typeId() == QMetaType::QString)
            count(entry->toString());
    }
    return characters;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto list = PropertyList::parse(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (list && textHeld(*list) > static_cast<qsizetype>(size))
        std::abort();
    return 0;
}
