#include "model/NameKeys.h"

#include <cstring>

namespace tessera {

NameKeys::NameKeys(const NameCollator& collator, qsizetype expected) : m_collator(collator)
{
    m_keys.reserve(expected);
    m_bytes.reserve(expected * 24);
}

qsizetype NameKeys::add(QStringView name)
{
    const qsizetype start = m_bytes.size();
    const qsizetype length = m_collator.appendSortKey(name, m_bytes);
    quint64 head = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_bytes.constData() + start);
    for (qsizetype i = 0; i < 8; ++i)
        head = (head << 8) | (i < length ? bytes[i] : 0);
    m_keys.append(Key{head, start, length});
    return m_keys.size() - 1;
}

int NameKeys::compare(qsizetype a, qsizetype b) const
{
    const Key& left = m_keys[a];
    const Key& right = m_keys[b];
    if (left.head != right.head)
        return left.head < right.head ? -1 : 1;
    if (left.length <= 8 && right.length <= 8)
        return left.length == right.length ? 0 : (left.length < right.length ? -1 : 1);
    const int order = std::memcmp(m_bytes.constData() + left.start, m_bytes.constData() + right.start,
        static_cast<size_t>(std::min(left.length, right.length)));
    if (order != 0)
        return order;
    return left.length == right.length ? 0 : (left.length < right.length ? -1 : 1);
}

}
