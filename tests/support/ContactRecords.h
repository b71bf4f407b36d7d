#pragma once

// Contact frames as a multitouch service delivers them, for tests and benchmarks.
#include "platform/Multitouch.h"

#include <QList>

#include <cstddef>
#include <cstring>
#include <vector>

namespace tessera::test {

struct Contact {
    qint32 identifier = 0;
    float x = 0;
    float y = 0;
    qint32 state = Multitouch::kTouching;

    bool operator==(const Contact&) const = default;
};

// The records of one frame, kRecordSize bytes each; the bytes the service leaves alone are 0xee.
inline std::vector<std::byte> records(const QList<Contact>& contacts)
{
    std::vector<std::byte> bytes(size_t(contacts.size() * Multitouch::kRecordSize), std::byte{0xee});
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        std::byte* record = bytes.data() + i * Multitouch::kRecordSize;
        std::memcpy(record + Multitouch::kIdentifierOffset, &contacts[i].identifier, 4);
        std::memcpy(record + Multitouch::kStateOffset, &contacts[i].state, 4);
        std::memcpy(record + Multitouch::kXOffset, &contacts[i].x, 4);
        std::memcpy(record + Multitouch::kYOffset, &contacts[i].y, 4);
    }
    return bytes;
}

// The contacts that records hold, read back.
inline QList<Contact> contacts(const std::byte* records, qint32 count)
{
    QList<Contact> made;
    for (qint32 i = 0; i < count; ++i) {
        const std::byte* record = records + qsizetype(i) * Multitouch::kRecordSize;
        Contact contact;
        std::memcpy(&contact.identifier, record + Multitouch::kIdentifierOffset, 4);
        std::memcpy(&contact.state, record + Multitouch::kStateOffset, 4);
        std::memcpy(&contact.x, record + Multitouch::kXOffset, 4);
        std::memcpy(&contact.y, record + Multitouch::kYOffset, 4);
        made.append(contact);
    }
    return made;
}

}
