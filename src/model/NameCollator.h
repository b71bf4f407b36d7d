#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace tessera {

// Orders names as the file manager lists them: in the current locale, ignoring case and width,
// digit runs by their numeric value. ICU collators are not shared between threads, so each
// thread works with its own clone of the locale's collator, which is built once.
class NameCollator {
public:
    // The collator of the current locale for the calling thread.
    static const NameCollator& current();

    // Negative, zero or positive as a sorts before, with or after b.
    int compare(QStringView a, QStringView b) const;
    // A key whose byte order is the order of `compare`; cheaper when one name meets many.
    QByteArray sortKey(QStringView text) const;
    // The same key appended to `keys`, so that many keys can share one buffer; returns its length.
    qsizetype appendSortKey(QStringView text, QByteArray& keys) const;
    // A key for a name of printable ASCII characters only, built from a table of the characters'
    // places instead of by the collator, which is much slower. It orders such names exactly as
    // the collator does (checked once per locale, else there is no table), but only against keys
    // of this kind. Appends the key and returns true, or appends nothing and returns false.
    bool appendPlainKey(QStringView text, QByteArray& keys) const;

    // Plain code-point order, the tie-breaker for identifiers.
    static int compareCodePoints(QStringView a, QStringView b);

    // The place of every printable ASCII character in the collation order, from 1; 0 elsewhere.
    using PlainRanks = std::array<unsigned char, 128>;

    NameCollator(std::unique_ptr<icu::Collator> collator, std::optional<PlainRanks> ranks);
    ~NameCollator();
    NameCollator(const NameCollator&) = delete;
    NameCollator& operator=(const NameCollator&) = delete;

private:
    std::unique_ptr<icu::Collator> m_collator;
    std::optional<PlainRanks> m_ranks;
};

}
