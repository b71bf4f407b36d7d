#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>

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

    // Plain code-point order, the tie-breaker for identifiers.
    static int compareCodePoints(QStringView a, QStringView b);

    explicit NameCollator(std::unique_ptr<icu::Collator> collator);
    ~NameCollator();
    NameCollator(const NameCollator&) = delete;
    NameCollator& operator=(const NameCollator&) = delete;

private:
    std::unique_ptr<icu::Collator> m_collator;
};

}
