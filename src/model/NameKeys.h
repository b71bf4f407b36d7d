#pragma once

#include "model/NameCollator.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

namespace tessera {

// The sort keys of many names, held in one buffer. Sorting compares keys many times, so each
// key's first bytes are also kept as one number, which settles most comparisons. While every
// name is plain ASCII the keys are the collator's cheap plain keys; the first other name turns
// all of them into full keys, since the two kinds do not compare with each other.
class NameKeys {
public:
    explicit NameKeys(const NameCollator& collator, qsizetype expected = 0);

    // Adds the key of a name; returns its number, counted from 0.
    qsizetype add(const QString& name);
    // Negative, zero or positive as the name of key a sorts before, with or after that of b.
    int compare(qsizetype a, qsizetype b) const;

private:
    struct Key {
        quint64 head; // the first eight bytes, most significant first, padded with zeros
        qsizetype start;
        qsizetype length;
    };

    void append(qsizetype start);
    void becomeFull();

    const NameCollator& m_collator;
    QByteArray m_bytes;
    QList<Key> m_keys;
    bool m_plain = true;
    QList<QString> m_names; // kept while the keys are plain, to build full keys later
};

}
