#include "model/NameCollator.h"

#include <QLocale>

#include <unicode/coll.h>
#include <unicode/ustring.h>

#include <map>
#include <mutex>
#include <string>

namespace tessera {
namespace {

const UChar* units(QStringView text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

int32_t length(QStringView text)
{
    return static_cast<int32_t>(text.size());
}

std::unique_ptr<icu::Collator> createCollator(const std::string& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(localeName.c_str()), status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (!collator)
        return nullptr;
    // Secondary strength ignores case and width but keeps accents.
    collator->setStrength(icu::Collator::SECONDARY);
    status = U_ZERO_ERROR;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

// The one collator built per locale; threads take clones of it.
std::unique_ptr<icu::Collator> cloneFor(const std::string& localeName)
{
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<icu::Collator>> prototypes;
    const std::lock_guard<std::mutex> guard(lock);
    auto found = prototypes.find(localeName);
    if (found == prototypes.end())
        found = prototypes.emplace(localeName, createCollator(localeName)).first;
    return found->second ? std::unique_ptr<icu::Collator>(found->second->clone()) : nullptr;
}

}

NameCollator::NameCollator(std::unique_ptr<icu::Collator> collator) : m_collator(std::move(collator)) {}

NameCollator::~NameCollator() = default;

const NameCollator& NameCollator::current()
{
    thread_local std::map<std::string, std::unique_ptr<NameCollator>> collators;
    const std::string localeName = QLocale().name().toStdString();
    auto found = collators.find(localeName);
    if (found == collators.end())
        found = collators.emplace(localeName, std::make_unique<NameCollator>(cloneFor(localeName))).first;
    return *found->second;
}

int NameCollator::compare(QStringView a, QStringView b) const
{
    // Without ICU data names fall back to their code units, as their keys do.
    if (!m_collator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = m_collator->compare(units(a), length(a), units(b), length(b), status);
    return U_SUCCESS(status) ? static_cast<int>(result) : a.compare(b);
}

QByteArray NameCollator::sortKey(QStringView text) const
{
    if (!m_collator) {
        // The code units, most significant byte first.
        QByteArray key;
        key.reserve(text.size() * 2);
        for (QChar c : text) {
            key.append(static_cast<char>(c.unicode() >> 8));
            key.append(static_cast<char>(c.unicode() & 0xff));
        }
        return key;
    }
    QByteArray key(64, Qt::Uninitialized);
    int32_t needed = m_collator->getSortKey(units(text), length(text), reinterpret_cast<uint8_t*>(key.data()), 64);
    if (needed > 64) {
        key.resize(needed);
        needed = m_collator->getSortKey(units(text), length(text), reinterpret_cast<uint8_t*>(key.data()), needed);
    }
    // The key ends with a zero byte that takes no part in the order.
    key.resize(std::max<int32_t>(needed - 1, 0));
    return key;
}

int NameCollator::compareCodePoints(QStringView a, QStringView b)
{
    return u_strCompare(units(a), length(a), units(b), length(b), true);
}

}
