#include "library/SearchIndex.h"

#include "library/MandarinLatin.h"
#include "model/SearchText.h"

#include <QVarLengthArray>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstring>
#include <memory>
#include <vector>

namespace tessera {
namespace {

constexpr int kWordEqual = 0;
constexpr int kInitialsEqual = 1;
constexpr int kWordPrefix = 2;
constexpr int kInitialsPrefix = 3;
constexpr int kWordPart = 4;
constexpr int kInitialsPart = 5;
constexpr int kIdentifierPart = 6;
constexpr int kInOrder = 7;
constexpr int kLevels = 8;

// Levels 6 and 7 are loose; shorter queries would find nearly everything through them.
constexpr qsizetype kLooseLength = 3;

// Names with a scalar in this range (CJK Unified Ideographs and Extension A) are transliterated.
constexpr char32_t kIdeographStart = 0x3400;
constexpr char32_t kIdeographEnd = 0x9FFF;

char32_t scalarAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

// Every code unit is a character of its own, so the text can be compared unit by unit: no
// surrogates, and nothing that joins a neighbour into one cluster (marks, joiners, jamo).
bool isPlain(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            continue;
        if (c.isSurrogate() || u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_OTHER)
            return false;
    }
    return true;
}

icu::BreakIterator* characterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return iterator.get();
}

// The characters (grapheme clusters) of a text. A plain text needs no break iterator: its
// characters are its code units.
class Characters {
public:
    explicit Characters(QStringView text) : Characters(text, isPlain(text)) {}
    Characters(QStringView text, bool plain) : m_text(text), m_plain(plain)
    {
        if (!m_plain)
            findStarts();
    }

    bool plain() const { return m_plain; }
    QStringView text() const { return m_text; }
    qsizetype size() const { return m_plain ? m_text.size() : m_starts.size() - 1; }
    qsizetype offset(qsizetype index) const { return m_plain ? index : m_starts[index]; }
    QStringView operator[](qsizetype index) const { return span(index, index + 1); }
    // Characters `first` up to, not including, `end`.
    QStringView span(qsizetype first, qsizetype end) const { return m_text.mid(offset(first), offset(end) - offset(first)); }

private:
    void findStarts()
    {
        icu::BreakIterator* iterator = characterIterator();
        if (!iterator) {
            // Without cluster boundaries, scalars stand for characters.
            for (qsizetype i = 0; i < m_text.size(); i += scalarAt(m_text, i) > 0xFFFF ? 2 : 1)
                m_starts.append(i);
            m_starts.append(m_text.size());
            return;
        }
        const icu::UnicodeString storage(false, reinterpret_cast<const UChar*>(m_text.utf16()), static_cast<int32_t>(m_text.size()));
        iterator->setText(storage);
        for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next())
            m_starts.append(at);
        if (m_starts.isEmpty())
            m_starts.append(0);
    }

    QStringView m_text;
    bool m_plain;
    QVarLengthArray<qsizetype, 32> m_starts; // with the end of the text last
};

bool isLetterOrNumber(QStringView character)
{
    const char16_t u = character[0].unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    return SearchText::isLetterOrNumber(scalarAt(character, 0));
}

bool isUpper(QStringView character)
{
    const char16_t u = character[0].unicode();
    if (u < 0x80)
        return u >= 'A' && u <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(scalarAt(character, 0)), UCHAR_UPPERCASE);
}

bool isLower(QStringView character)
{
    const char16_t u = character[0].unicode();
    if (u < 0x80)
        return u >= 'a' && u <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(scalarAt(character, 0)), UCHAR_LOWERCASE);
}

qsizetype characterCount(QStringView text)
{
    return Characters(text).size();
}

QString initialsOf(const Characters& characters)
{
    QString taken;
    QStringView previous;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QStringView character = characters[i];
        if (!isLetterOrNumber(character)) {
            previous = {};
            continue;
        }
        if (previous.isEmpty() || (isLower(previous) && isUpper(character)))
            taken.append(character);
        previous = character;
    }
    return SearchText::normalize(taken);
}

// A token: the characters `first` up to `end` of a maximal run of letters and numbers.
struct Token {
    qsizetype first = 0;
    qsizetype end = 0;
};
using Tokens = QVarLengthArray<Token, 8>;

Tokens tokensOf(const Characters& characters)
{
    Tokens tokens;
    qsizetype start = -1;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (isLetterOrNumber(characters[i])) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            tokens.append({start, i});
            start = -1;
        }
    }
    if (start >= 0)
        tokens.append({start, characters.size()});
    return tokens;
}

// For each split point, the first characters of the tokens before it and the tokens after it
// written out: "Visual Studio Code" gives "vstudiocode" and "vscode".
void appendJoinedTails(const Characters& characters, const Tokens& tokens, QStringList& tails)
{
    for (qsizetype split = 1; split < tokens.size(); ++split) {
        QString tail;
        tail.reserve(characters.text().size());
        for (qsizetype t = 0; t < split; ++t)
            tail.append(characters[tokens[t].first]);
        for (qsizetype t = split; t < tokens.size(); ++t)
            tail.append(characters.span(tokens[t].first, tokens[t].end));
        tails.append(SearchText::normalize(tail));
    }
}

bool hasIdeograph(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = scalarAt(text, i);
        if (c >= kIdeographStart && c <= kIdeographEnd)
            return true;
    }
    return false;
}

void appendDistinct(QStringList& list, const QString& text)
{
    if (!text.isEmpty() && !list.contains(text))
        list.append(text);
}

// The sketch's bit of a code unit: letters and digits have their own, others share the rest.
int letterBit(char16_t u)
{
    if (u >= 'a' && u <= 'z')
        return u - 'a';
    if (u >= '0' && u <= '9')
        return 26 + (u - '0');
    return 36 + static_cast<int>(((static_cast<quint32>(u) * 2654435761u) >> 16) % 28);
}

// Pairs of neighbouring ASCII letters and digits have a bit each; other pairs share the rest.
constexpr int kSymbols = 36;
constexpr int kExactPairs = kSymbols * kSymbols;

int symbolOf(char16_t u)
{
    if (u >= 'a' && u <= 'z')
        return u - 'a';
    if (u >= '0' && u <= '9')
        return 26 + (u - '0');
    return -1;
}

int hashedPair(char16_t a, char16_t b, int bits)
{
    return static_cast<int>((((static_cast<quint32>(a) * 65599u + b) * 2654435761u) >> 16) % static_cast<quint32>(bits));
}

int pairBit(char16_t a, char16_t b)
{
    const int x = symbolOf(a);
    const int y = symbolOf(b);
    if (x >= 0 && y >= 0)
        return x * kSymbols + y;
    return kExactPairs + hashedPair(a, b, static_cast<int>(SearchIndex::Sketch::kPairWords * 64) - kExactPairs);
}

int identifierPairBit(char16_t a, char16_t b)
{
    return hashedPair(a, b, static_cast<int>(SearchIndex::Sketch::kIdentifierPairWords * 64));
}

template <size_t N>
void setBit(std::array<quint64, N>& set, int bit)
{
    set[static_cast<size_t>(bit / 64)] |= quint64(1) << (bit % 64);
}

template <size_t N>
bool hasBit(const std::array<quint64, N>& set, int bit)
{
    return (set[static_cast<size_t>(bit / 64)] >> (bit % 64)) & 1;
}

void addPairs(QStringView text, SearchIndex::Sketch::Pairs& pairs)
{
    for (qsizetype i = 1; i < text.size(); ++i)
        setBit(pairs, pairBit(text[i - 1].unicode(), text[i].unicode()));
}

void addIdentifierPairs(QStringView text, SearchIndex::Sketch::IdentifierPairs& pairs)
{
    for (qsizetype i = 1; i < text.size(); ++i)
        setBit(pairs, identifierPairBit(text[i - 1].unicode(), text[i].unicode()));
}

quint64 lettersOf(QStringView text)
{
    quint64 letters = 0;
    for (const QChar c : text)
        letters |= quint64(1) << letterBit(c.unicode());
    return letters;
}

// A few of the query's pairs are enough to pass over nearly every application that cannot match.
constexpr qsizetype kTestedPairs = 12;
using PairBits = QVarLengthArray<int, kTestedPairs>;

template <typename Bit>
PairBits pairBitsOf(QStringView text, Bit bit)
{
    PairBits bits;
    for (qsizetype i = 1; i < text.size() && bits.size() < kTestedPairs; ++i) {
        const int b = bit(text[i - 1].unicode(), text[i].unicode());
        if (!bits.contains(b))
            bits.append(b);
    }
    return bits;
}

template <size_t N>
bool holdsAll(const std::array<quint64, N>& set, const PairBits& bits)
{
    for (const int bit : bits)
        if (!hasBit(set, bit))
            return false;
    return true;
}

// A normalised query with what ranking needs of it, worked out once per search.
class Query {
public:
    explicit Query(QString normalized)
        : m_text(std::move(normalized))
        , m_characters(m_text)
    {
        letters = lettersOf(m_text);
        if (!m_text.isEmpty())
            first = quint64(1) << letterBit(m_text[0].unicode());
        pairs = pairBitsOf(m_text, pairBit);
        identifierPairs = pairBitsOf(m_text, identifierPairBit);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& text() const { return m_text; }
    const Characters& characters() const { return m_characters; }
    qsizetype length() const { return m_characters.size(); }
    bool plain() const { return m_characters.plain(); }

    quint64 letters = 0;
    quint64 first = 0;
    PairBits pairs;
    PairBits identifierPairs;

private:
    QString m_text;
    Characters m_characters; // views into m_text
};

// Where a run of characters first starts inside another; -1 when it does not.
qsizetype indexOfRun(const Characters& haystack, const Characters& needle)
{
    for (qsizetype start = 0; start + needle.size() <= haystack.size(); ++start) {
        qsizetype matched = 0;
        while (matched < needle.size() && haystack[start + matched] == needle[matched])
            ++matched;
        if (matched == needle.size())
            return start;
    }
    return -1;
}

// Where a query first occurs in a text, unit by unit. Names and queries are short, and a plain
// loop beats the general string search on them.
qsizetype indexOfUnits(QStringView text, QStringView query)
{
    const qsizetype length = query.size();
    if (length == 0 || length > text.size())
        return length == 0 ? 0 : -1;
    const char16_t* units = text.utf16();
    const char16_t* wanted = query.utf16();
    const char16_t first = wanted[0];
    const qsizetype last = text.size() - length;
    for (qsizetype at = 0; at <= last; ++at) {
        if (units[at] != first)
            continue;
        qsizetype matched = 1;
        while (matched < length && units[at + matched] == wanted[matched])
            ++matched;
        if (matched == length)
            return at;
    }
    return -1;
}

bool sameUnits(const char16_t* a, const char16_t* b, qsizetype length)
{
    return std::memcmp(a, b, static_cast<size_t>(length) * sizeof(char16_t)) == 0;
}

bool startsWith(QStringView text, bool plainText, const Query& query)
{
    const qsizetype length = query.text().size();
    if (length > text.size() || !sameUnits(text.utf16(), QStringView(query.text()).utf16(), length))
        return false;
    if (plainText || text.size() == query.text().size())
        return true;
    // The same units, but the query's last character must not be the start of a longer one.
    const Characters characters(text, false);
    const qsizetype end = query.text().size();
    for (qsizetype i = 0; i <= characters.size(); ++i)
        if (characters.offset(i) == end)
            return true;
    return false;
}

bool contains(QStringView text, bool plainText, const Query& query)
{
    if (plainText && query.plain())
        return indexOfUnits(text, query.text()) >= 0;
    return indexOfRun(Characters(text, plainText), query.characters()) >= 0;
}

// Level 7: a word at least as long as the query that starts with the query's first character
// and holds all of its characters in their order.
bool holdsInOrder(QStringView word, bool plainWord, const Query& query)
{
    if (plainWord && query.plain()) {
        const QStringView q(query.text());
        if (word.size() < q.size() || word[0] != q[0])
            return false;
        qsizetype matched = 0;
        for (const QChar c : word)
            if (c == q[matched] && ++matched == q.size())
                return true;
        return false;
    }
    const Characters characters(word, plainWord);
    const Characters& needle = query.characters();
    if (characters.size() < needle.size() || characters[0] != needle[0])
        return false;
    qsizetype matched = 0;
    for (qsizetype i = 0; i < characters.size(); ++i)
        if (characters[i] == needle[matched] && ++matched == needle.size())
            return true;
    return false;
}

// The level of the query against the names; `plain` tells, when known, that all texts are
// plain. The levels are tried in order, so that a match stops the work early.
std::optional<int> rankNames(const SearchIndex::Names& names, const Query& query, bool plain)
{
    const QString& q = query.text();
    if (q.isEmpty())
        return std::nullopt;
    const auto plainText = [plain](QStringView text) { return plain || isPlain(text); };
    // Equal code units make equal characters, whatever the texts hold.
    for (const QString& word : names.words)
        if (word == q)
            return kWordEqual;
    for (const QString& initial : names.initials)
        if (initial == q)
            return kInitialsEqual;
    for (const QString& word : names.words)
        if (startsWith(word, plainText(word), query))
            return kWordPrefix;
    for (const QString& initial : names.initials)
        if (startsWith(initial, plainText(initial), query))
            return kInitialsPrefix;
    for (const QString& word : names.words)
        if (contains(word, plainText(word), query))
            return kWordPart;
    for (const QString& initial : names.initials)
        if (contains(initial, plainText(initial), query))
            return kInitialsPart;
    if (query.length() < kLooseLength)
        return std::nullopt;
    if (!names.identifier.isEmpty() && contains(names.identifier, plainText(names.identifier), query))
        return kIdentifierPart;
    for (const QString& word : names.words)
        if (holdsInOrder(word, plainText(word), query))
            return kInOrder;
    return std::nullopt;
}

SearchIndex::Sketch sketchOf(const SearchIndex::Names& names)
{
    SearchIndex::Sketch sketch;
    for (const QString& word : names.words) {
        sketch.letters |= lettersOf(word);
        sketch.firsts |= quint64(1) << letterBit(word[0].unicode());
        addPairs(word, sketch.pairs);
        sketch.plain = sketch.plain && isPlain(word);
    }
    for (const QString& initial : names.initials) {
        sketch.letters |= lettersOf(initial);
        addPairs(initial, sketch.pairs);
        sketch.plain = sketch.plain && isPlain(initial);
    }
    sketch.identifierLetters = lettersOf(names.identifier);
    addIdentifierPairs(names.identifier, sketch.identifierPairs);
    sketch.plain = sketch.plain && isPlain(names.identifier);
    return sketch;
}

// False only when no level can hold. Every level needs all code units of the query in one of
// the texts; levels 0 to 5 need every pair of neighbouring code units in the words or initials,
// level 7 a word that starts with the query's first one, level 6 the identifier.
bool mayMatch(const SearchIndex::Sketch& sketch, const Query& query)
{
    if ((sketch.letters & query.letters) == query.letters) {
        if (holdsAll(sketch.pairs, query.pairs))
            return true;
        if (query.length() >= kLooseLength && (sketch.firsts & query.first))
            return true;
    }
    return query.length() >= kLooseLength && (sketch.identifierLetters & query.letters) == query.letters
        && holdsAll(sketch.identifierPairs, query.identifierPairs);
}

// More folder names and custom names than any layout holds; past it the memo starts afresh.
constexpr qsizetype kLoneLimit = 4096;

}

// What a search walks, for one grid: its applications in reading order, top-level tiles and
// folder members alike, and its folders with their places among them. The first look at an
// application needs only its two letter sets, which lie side by side for a quick pass.
struct SearchIndex::Plan {
    struct Folder {
        qint32 before = 0; // the number of applications that come before the folder
        const Tile* tile = nullptr;
    };

    Grid grid; // shares its data with the grid the plan was made for, and keeps it alive
    std::vector<quint64> letters;           // by application
    std::vector<quint64> identifierLetters; // by application
    std::vector<qint32> entries;            // by application: in the index, or -1
    std::vector<Sketch> sketches;           // by application
    std::vector<const QString*> ids;        // by application: its id in `grid`
    std::vector<Folder> folders;

    // The names records of folder names and custom names met so far, by text. They are what a
    // fresh record of the same text would be, only not built again for every keystroke.
    QHash<QString, Entry> lone;
    const Entry& loneNames(const QString& text)
    {
        if (const auto found = lone.constFind(text); found != lone.cend())
            return *found;
        if (lone.size() >= kLoneLimit)
            lone.clear();
        Names names({text}, QString());
        const Sketch sketch = sketchOf(names);
        return *lone.insert(text, Entry{std::move(names), sketch});
    }
};

SearchIndex::Names::Names(const QStringList& names, const QString& id)
{
    QStringList distinct;
    for (const QString& name : names)
        appendDistinct(distinct, name);
    for (const QString& name : distinct) {
        appendDistinct(words, SearchText::normalize(name));
        const Characters characters(name);
        const QString abbreviation = initialsOf(characters);
        if (characterCount(abbreviation) > 1)
            appendDistinct(initials, abbreviation);
        const Tokens tokens = tokensOf(characters);
        if (tokens.size() >= 2) {
            QStringList tails;
            appendJoinedTails(characters, tokens, tails);
            for (const QString& tail : tails)
                appendDistinct(initials, tail);
        }
        if (hasIdeograph(name)) {
            const QString latin = MandarinLatin::transliterate(name);
            if (!latin.isEmpty()) {
                appendDistinct(words, SearchText::normalize(latin));
                appendDistinct(initials, initialsOf(Characters(latin)));
            }
        }
    }
    identifier = SearchText::normalize(id);
}

std::optional<int> SearchIndex::Names::rank(const QString& query) const
{
    return rankNames(*this, Query(query), false);
}

SearchIndex::SearchIndex(const Catalog& catalog)
{
    m_entries.reserve(catalog.size());
    m_slots.reserve(catalog.size());
    const QHash<QString, QStringList>& extra = synonyms();
    QList<Language> languages;
    for (const AppEntry& entry : catalog) {
        QStringList names{entry.name};
        // By language, so that the same catalog always gives the same lists.
        languages = entry.localizedNames.keys();
        std::sort(languages.begin(), languages.end());
        for (const Language language : languages)
            names.append(entry.localizedNames.value(language));
        for (const AppCopy& copy : entry.copies)
            names.append(copy.fileName());
        if (const auto synonym = extra.constFind(entry.id); synonym != extra.cend())
            names.append(*synonym);
        Names indexed(names, entry.id);
        const Sketch drawn = sketchOf(indexed);
        m_slots.insert(entry.id, m_entries.size());
        m_entries.append(Entry{std::move(indexed), drawn});
    }
}

SearchIndex::SearchIndex() = default;

SearchIndex::SearchIndex(const SearchIndex& other) : m_entries(other.m_entries), m_slots(other.m_slots) {}

SearchIndex::SearchIndex(SearchIndex&& other) noexcept : m_entries(std::move(other.m_entries)), m_slots(std::move(other.m_slots)) {}

SearchIndex& SearchIndex::operator=(const SearchIndex& other)
{
    if (this != &other) {
        m_entries = other.m_entries;
        m_slots = other.m_slots;
        const std::lock_guard lock(m_planMutex);
        m_plan.reset();
    }
    return *this;
}

SearchIndex& SearchIndex::operator=(SearchIndex&& other) noexcept
{
    if (this != &other) {
        m_entries = std::move(other.m_entries);
        m_slots = std::move(other.m_slots);
        const std::lock_guard lock(m_planMutex);
        m_plan.reset();
    }
    return *this;
}

SearchIndex::~SearchIndex() = default;

bool SearchIndex::operator==(const SearchIndex& other) const
{
    return m_slots == other.m_slots && m_entries == other.m_entries;
}

const SearchIndex::Names* SearchIndex::names(const QString& id) const
{
    const auto found = m_slots.constFind(id);
    return found == m_slots.cend() ? nullptr : &m_entries[*found].names;
}

SearchIndex::Plan& SearchIndex::planFor(const Grid& grid) const
{
    if (m_plan && m_plan->grid.pages.isSharedWith(grid.pages))
        return *m_plan;
    auto plan = std::make_unique<Plan>();
    plan->grid = grid;
    const auto addApp = [&](const QString& id) {
        const auto slot = m_slots.constFind(id);
        const Sketch sketch = slot == m_slots.cend() ? Sketch() : m_entries[*slot].sketch;
        plan->letters.push_back(sketch.letters);
        plan->identifierLetters.push_back(sketch.identifierLetters);
        plan->entries.push_back(slot == m_slots.cend() ? -1 : static_cast<qint32>(*slot));
        plan->sketches.push_back(sketch);
        plan->ids.push_back(&id);
    };
    // Read through a const view: a non-const walk would detach the copy from the caller's grid.
    const Grid& walked = plan->grid;
    for (const QList<Tile>& page : walked.pages)
        for (const Tile& tile : page) {
            if (!tile.isFolder()) {
                addApp(tile.id);
                continue;
            }
            plan->folders.push_back({static_cast<qint32>(plan->ids.size()), &tile});
            for (const QString& child : tile.children)
                addApp(child);
        }
    m_plan = std::move(plan);
    return *m_plan;
}

QList<Tile> SearchIndex::find(const QString& query, const Grid& grid, const QMap<QString, QString>& aliases, Language language) const
{
    const Query q(normalize(query));
    if (q.text().isEmpty())
        return {};

    const std::lock_guard lock(m_planMutex);
    Plan& plan = planFor(grid);
    const auto rankAlone = [&](const QString& text) -> std::optional<int> {
        if (text.isEmpty())
            return std::nullopt;
        const Entry& lone = plan.loneNames(text);
        if (!mayMatch(lone.sketch, q))
            return std::nullopt;
        return rankNames(lone.names, q, lone.sketch.plain);
    };

    // Custom names are ranked once each, whatever the grid holds.
    QHash<QString, int> aliasLevels;
    for (auto alias = aliases.cbegin(); alias != aliases.cend(); ++alias)
        if (const std::optional<int> level = rankAlone(alias.value()))
            aliasLevels.insert(alias.key(), *level);

    // The matches as (level, what) in the order they were met; `what` is an application's
    // place in the plan, or for a folder -1 minus its place among the folders.
    std::vector<std::pair<int, qint32>> hits;
    const auto rankFolder = [&](qint32 folder) {
        const Tile& tile = *plan.folders[static_cast<size_t>(folder)].tile;
        const QString shown = tile.automaticTitle ? language(*tile.automaticTitle) : tile.title.value_or(QString());
        if (const std::optional<int> level = rankAlone(shown))
            hits.emplace_back(*level, -1 - folder);
    };
    const qint32 apps = static_cast<qint32>(plan.ids.size());
    const qint32 folders = static_cast<qint32>(plan.folders.size());
    const quint64* letters = plan.letters.data();
    const quint64* identifierLetters = plan.identifierLetters.data();
    const quint64 wanted = q.letters;
    const bool loose = q.length() >= kLooseLength;
    qint32 folder = 0;
    for (qint32 app = 0; app < apps; ++app) {
        while (folder < folders && plan.folders[static_cast<size_t>(folder)].before == app)
            rankFolder(folder++);
        std::optional<int> level;
        const bool held = (letters[app] & wanted) == wanted || (loose && (identifierLetters[app] & wanted) == wanted);
        if (held) {
            const qint32 entry = plan.entries[static_cast<size_t>(app)];
            const Sketch& sketch = plan.sketches[static_cast<size_t>(app)];
            if (entry >= 0 && mayMatch(sketch, q))
                level = rankNames(m_entries[entry].names, q, sketch.plain);
        }
        if (!aliasLevels.isEmpty())
            if (const auto alias = aliasLevels.constFind(*plan.ids[static_cast<size_t>(app)]); alias != aliasLevels.cend())
                level = level ? std::min(*level, *alias) : *alias;
        if (level)
            hits.emplace_back(*level, app);
    }
    while (folder < folders)
        rankFolder(folder++);

    // By level, equal levels in the order met: a folder tile itself, or an application alone.
    std::array<qsizetype, kLevels + 1> starts{};
    for (const auto& [level, what] : hits)
        ++starts[static_cast<size_t>(level) + 1];
    for (size_t level = 1; level <= kLevels; ++level)
        starts[level] += starts[level - 1];
    std::vector<qint32> order(hits.size());
    for (const auto& [level, what] : hits)
        order[static_cast<size_t>(starts[static_cast<size_t>(level)]++)] = what;
    QList<Tile> ranked;
    ranked.reserve(static_cast<qsizetype>(order.size()));
    for (const qint32 what : order) {
        if (what < 0)
            ranked.append(*plan.folders[static_cast<size_t>(-1 - what)].tile);
        else
            ranked.append(Tile::app(*plan.ids[static_cast<size_t>(what)]));
    }
    return ranked;
}

QString SearchIndex::normalize(QStringView text)
{
    return SearchText::normalize(text);
}

QString SearchIndex::initials(QStringView text)
{
    return initialsOf(Characters(text));
}

const QHash<QString, QStringList>& SearchIndex::synonyms()
{
    static const QHash<QString, QStringList> table = [] {
        const std::pair<const char16_t*, QStringList> rows[] = {
            {u"com.apple.appstore", {QStringLiteral("应用商店")}},
            {u"com.apple.systempreferences", {QStringLiteral("设置"), QStringLiteral("偏好设置"), QStringLiteral("System Preferences")}},
            {u"com.apple.safari", {QStringLiteral("浏览器"), QStringLiteral("Safari 浏览器")}},
            {u"com.apple.photos", {QStringLiteral("相册")}},
            {u"com.microsoft.vscode", {QStringLiteral("vscode")}},
            {u"com.google.chrome", {QStringLiteral("谷歌浏览器"), QStringLiteral("Chrome浏览器")}},
            {u"com.apple.activitymonitor", {QStringLiteral("任务管理器")}},
            {u"com.apple.mobileSMS", {QStringLiteral("短信")}},
            {u"com.apple.quicktimeplayerx", {QStringLiteral("播放器")}},
            {u"com.apple.findmy", {QStringLiteral("FindMy")}},
            {u"com.bilibili.bilibilipc", {QStringLiteral("B站"), QStringLiteral("bilibili")}},
            {u"com.googlecode.iterm2", {QStringLiteral("iTerm2")}},
        };
        QHash<QString, QStringList> built;
        for (const auto& [key, names] : rows)
            built.insert(QString::fromUtf16(key).toLower(), names);
        return built;
    }();
    return table;
}

}
