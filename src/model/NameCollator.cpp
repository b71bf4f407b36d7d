#include "model/NameCollator.h"

#include <QLocale>

#include <unicode/coll.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

constexpr char16_t kFirstPlain = 0x20;
constexpr char16_t kLastPlain = 0x7e;
constexpr qsizetype kLongestPlainNumber = 254;

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The key of a plain name: one byte per character, its rank; a run of digits as the rank of "0",
// the count of its digits without leading zeros (one for zero) and those digits, which orders
// runs by their value as the collator's numeric ordering does.
bool plainKey(const NameCollator::PlainRanks& ranks, QStringView text, QByteArray& keys)
{
    // No character takes more than three bytes: a lone digit is a run of one.
    const qsizetype start = keys.size();
    keys.resize(start + 3 * text.size());
    char* out = keys.data() + start;
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        if (c >= ranks.size() || ranks[c] == 0) {
            keys.truncate(start);
            return false;
        }
        if (!isDigit(c)) {
            *out++ = static_cast<char>(ranks[c]);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isDigit(text[end].unicode()))
            ++end;
        qsizetype first = i;
        while (first < end - 1 && text[first] == u'0')
            ++first;
        if (end - first > kLongestPlainNumber) {
            keys.truncate(start);
            return false;
        }
        *out++ = static_cast<char>(ranks[u'0']);
        *out++ = static_cast<char>(end - first);
        for (qsizetype k = first; k < end; ++k)
            *out++ = static_cast<char>(text[k].unicode());
        i = end;
    }
    keys.truncate(out - keys.constData());
    return true;
}

int compare(const icu::Collator& collator, const std::u16string& a, const std::u16string& b)
{
    UErrorCode status = U_ZERO_ERROR;
    return collator.compare(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), status);
}

// Names that would show where the locale orders ASCII otherwise than by single characters:
// every character alone, case, spacing and punctuation between words, digit runs with leading
// zeros, and the letter pairs that some languages treat as one letter.
std::vector<std::u16string> plainProbes()
{
    std::vector<std::u16string> probes = {u""};
    for (char16_t c = kFirstPlain; c <= kLastPlain; ++c) {
        probes.push_back(std::u16string(1, c));
        probes.push_back(std::u16string{u'a', c, u'b'});
        probes.push_back(std::u16string{c, u'1'});
    }
    const char16_t* more[] = {
        u"ab", u"a b", u"a-b", u"a_b", u"a.b", u"aB", u"Ab", u"AB", u"ba", u"a", u"A", u"b",
        u"a0", u"a00", u"a000b", u"a01", u"a1", u"a1b", u"a10", u"a9", u"a09", u"a2b", u"a2 b", u"a 2", u"a2",
        u"App 2", u"App 10", u"App 9 Pro", u"App10", u"App 1.10", u"App 1.9", u"1Password 7", u"0", u"00", u"007",
        u"ch", u"cz", u"ci", u"h", u"hz", u"ll", u"lz", u"aa", u"az", u"ae", u"oe", u"ij", u"iz", u"dz", u"dd",
        u"cs", u"gy", u"ly", u"ny", u"sz", u"ty", u"zs", u"lj", u"nj", u"ng", u"th", u"ff", u"ph", u"rh",
        u"v", u"w", u"va", u"wa", u"vb", u"wb", u"y", u"i", u"ya", u"ia", u"ja", u"z", u"zz", u"zzz", u"q", u"x",
        u"Safari", u"safari", u"Microsoft Word", u"Microsoft Excel", u"Xcode", u"x-code", u"X Code",
    };
    for (const char16_t* probe : more)
        probes.push_back(probe);
    return probes;
}

// The ranks of the printable ASCII characters, when plain keys order plain names exactly as
// the collator does; nothing when the locale tailors ASCII or the probes disagree.
std::optional<NameCollator::PlainRanks> plainRanks(const icu::Collator& collator)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::UnicodeSet> tailored(collator.getTailoredSet(status));
    if (U_FAILURE(status) || !tailored)
        return std::nullopt;
    if (tailored->containsSome(kFirstPlain, kLastPlain))
        return std::nullopt;
    for (icu::UnicodeSetIterator it(*tailored); it.nextRange();) {
        if (!it.isString())
            continue;
        const icu::UnicodeString& text = it.getString();
        bool plain = true;
        for (int32_t i = 0; i < text.length() && plain; ++i)
            plain = text[i] >= kFirstPlain && text[i] <= kLastPlain;
        if (plain)
            return std::nullopt;
    }

    std::vector<std::u16string> characters;
    for (char16_t c = kFirstPlain; c <= kLastPlain; ++c)
        characters.push_back(std::u16string(1, c));
    std::stable_sort(characters.begin(), characters.end(),
        [&](const std::u16string& a, const std::u16string& b) { return compare(collator, a, b) < 0; });
    NameCollator::PlainRanks ranks{};
    unsigned char rank = 1;
    for (size_t i = 0; i < characters.size(); ++i) {
        if (i > 0 && compare(collator, characters[i - 1], characters[i]) != 0)
            ++rank;
        ranks[characters[i][0]] = rank;
    }
    // Digit runs stand in the place of "0"; no other character may stand among the digits.
    for (char16_t c = u'1'; c <= u'9'; ++c)
        if (ranks[c] != ranks[c - 1] + 1)
            return std::nullopt;
    for (char16_t c = kFirstPlain; c <= kLastPlain; ++c)
        if (!isDigit(c) && ranks[c] >= ranks[u'0'] && ranks[c] <= ranks[u'9'])
            return std::nullopt;

    // Both orders are total, so they are the same on the probes when they agree on every pair of
    // neighbours in the collator's order.
    std::vector<std::u16string> probes = plainProbes();
    std::stable_sort(probes.begin(), probes.end(),
        [&](const std::u16string& a, const std::u16string& b) { return compare(collator, a, b) < 0; });
    QByteArray previousKey;
    for (size_t i = 0; i < probes.size(); ++i) {
        QByteArray key;
        if (!plainKey(ranks, QStringView(probes[i].data(), static_cast<qsizetype>(probes[i].size())), key))
            return std::nullopt;
        if (i > 0) {
            const int expected = compare(collator, probes[i - 1], probes[i]);
            const int actual = previousKey.compare(key);
            if ((expected == 0) != (actual == 0) || (expected < 0) != (actual < 0))
                return std::nullopt;
        }
        previousKey = key;
    }
    return ranks;
}

// The one collator built per locale, with its plain ranks; threads take clones of it.
std::unique_ptr<NameCollator> collatorFor(const std::string& localeName)
{
    struct Prototype {
        std::unique_ptr<icu::Collator> collator;
        std::optional<NameCollator::PlainRanks> ranks;
    };
    static std::mutex lock;
    static std::map<std::string, Prototype> prototypes;
    const std::lock_guard<std::mutex> guard(lock);
    auto found = prototypes.find(localeName);
    if (found == prototypes.end()) {
        Prototype prototype{createCollator(localeName), std::nullopt};
        if (prototype.collator)
            prototype.ranks = plainRanks(*prototype.collator);
        found = prototypes.emplace(localeName, std::move(prototype)).first;
    }
    const Prototype& prototype = found->second;
    if (!prototype.collator)
        return std::make_unique<NameCollator>(nullptr, std::nullopt);
    return std::make_unique<NameCollator>(std::unique_ptr<icu::Collator>(prototype.collator->clone()), prototype.ranks);
}

}

NameCollator::NameCollator(std::unique_ptr<icu::Collator> collator, std::optional<PlainRanks> ranks)
    : m_collator(std::move(collator)), m_ranks(ranks)
{
}

NameCollator::~NameCollator() = default;

const NameCollator& NameCollator::current()
{
    thread_local std::map<std::string, std::unique_ptr<NameCollator>> collators;
    const std::string localeName = QLocale().name().toStdString();
    auto found = collators.find(localeName);
    if (found == collators.end())
        found = collators.emplace(localeName, collatorFor(localeName)).first;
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
    QByteArray key;
    appendSortKey(text, key);
    return key;
}

qsizetype NameCollator::appendSortKey(QStringView text, QByteArray& keys) const
{
    const qsizetype start = keys.size();
    if (!m_collator) {
        // The code units, most significant byte first.
        for (QChar c : text) {
            keys.append(static_cast<char>(c.unicode() >> 8));
            keys.append(static_cast<char>(c.unicode() & 0xff));
        }
        return keys.size() - start;
    }
    constexpr int32_t kRoom = 128;
    uint8_t buffer[kRoom];
    int32_t needed = m_collator->getSortKey(units(text), length(text), buffer, kRoom);
    if (needed <= kRoom) {
        // The key ends with a zero byte that takes no part in the order.
        keys.append(reinterpret_cast<const char*>(buffer), std::max<int32_t>(needed - 1, 0));
        return keys.size() - start;
    }
    keys.resize(start + needed);
    needed = m_collator->getSortKey(units(text), length(text), reinterpret_cast<uint8_t*>(keys.data() + start), needed);
    keys.resize(start + std::max<int32_t>(needed - 1, 0));
    return keys.size() - start;
}

bool NameCollator::appendPlainKey(QStringView text, QByteArray& keys) const
{
    return m_ranks && plainKey(*m_ranks, text, keys);
}

int NameCollator::compareCodePoints(QStringView a, QStringView b)
{
    return u_strCompare(units(a), length(a), units(b), length(b), true);
}

}
