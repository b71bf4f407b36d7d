/*
 * Builds sort keys in one shared buffer and compares them by number. Names get plain keys until
 * one is refused; then the earlier keys are rebuilt as full ones, and later names get full keys at
 * once. A key's start offset is taken before its bytes are appended, since its length is measured
 * from there.
 */
#include "model/NameKeys.h"

#include <cstring>
#include <utility>

namespace tessera {

NameKeys::NameKeys(const NameCollator& collator, qsizetype expected) : m_collator(collator)
{
    m_keys.reserve(expected);
    m_bytes.reserve(expected * 24);
}

qsizetype NameKeys::add(const QString& name)
{
    if (m_plain) {
        const qsizetype start = m_bytes.size();
        if (m_collator.appendPlainKey(name, m_bytes)) {
            m_names.append(name);
            append(start);
            return m_keys.size() - 1;
        }
        // The refused name left nothing in the buffer, and the rebuild keeps the order, so numbers
        // already returned stay valid.
        becomeFull();
    }
    const qsizetype start = m_bytes.size();
    m_collator.appendSortKey(name, m_bytes);
    append(start);
    return m_keys.size() - 1;
}

void NameKeys::append(qsizetype start)
{
    const qsizetype length = m_bytes.size() - start;
    quint64 head = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_bytes.constData() + start);
    // A key of the bytes 05 07 gives the head 0x0507000000000000.
    for (qsizetype i = 0; i < 8; ++i)
        head = (head << 8) | (i < length ? bytes[i] : 0);
    m_keys.append(Key{head, start, length});
}

void NameKeys::becomeFull()
{
    m_plain = false;
    const QList<QString> names = std::exchange(m_names, {});
    m_bytes.clear();
    m_keys.clear();
    for (const QString& name : names) {
        const qsizetype start = m_bytes.size();
        m_collator.appendSortKey(name, m_bytes);
        append(start);
    }
}

int NameKeys::compare(qsizetype a, qsizetype b) const
{
    const Key& left = m_keys[a];
    const Key& right = m_keys[b];
    if (left.head != right.head)
        return left.head < right.head ? -1 : 1;
    // Both keys lie whole in their heads, so they differ at most by trailing zero bytes, which the
    // length tells apart.
    if (left.length <= 8 && right.length <= 8)
        return left.length == right.length ? 0 : (left.length < right.length ? -1 : 1);
    const int order = std::memcmp(m_bytes.constData() + left.start, m_bytes.constData() + right.start,
        static_cast<size_t>(std::min(left.length, right.length)));
    if (order != 0)
        return order;
    return left.length == right.length ? 0 : (left.length < right.length ? -1 : 1);
}

}
