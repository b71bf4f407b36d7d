#pragma once

#include "model/AppEntry.h"
#include "model/Grid.h"
#include "model/Language.h"
#include "model/Tile.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace tessera {

// The names under which the search field finds applications, and the ranking of a query against
// them on eight levels, from an exact name (0) to a loose in-order match (7).
//
// An index is a value built from one catalog, off the main thread, and never changed afterwards.
// Folder names and custom names are not indexed: `find` ranks them on each query, in the
// language and with the texts of that query. It remembers, for the last grid it searched, which
// entry each application has (and the names records of the folder names and custom names it
// met), so that the queries typed one after another over the same layout look nothing up again.
class SearchIndex {
public:
    // The searchable names of one application, folder name or custom name.
    struct Names {
        QStringList words;    // normalised full names and transliterations
        QStringList initials; // initials, joined tails and initials of transliterations
        QString identifier;   // the normalised application id; empty for folders and aliases

        Names() = default;
        // The names record of these names; `id` is empty for a folder name or an alias.
        Names(const QStringList& names, const QString& id);

        // The level, 0 to 7, of an already normalised query; nothing when it does not match.
        [[nodiscard]] std::optional<int> rank(const QString& query) const;

        bool operator==(const Names&) const = default;
    };

    // The empty index, held before the first scan.
    SearchIndex();
    explicit SearchIndex(const Catalog& catalog);
    SearchIndex(const SearchIndex& other);
    SearchIndex(SearchIndex&& other) noexcept;
    SearchIndex& operator=(const SearchIndex& other);
    SearchIndex& operator=(SearchIndex&& other) noexcept;
    ~SearchIndex();

    // The names of an indexed application; nothing when it is not in the index.
    const Names* names(const QString& id) const;
    qsizetype size() const { return m_entries.size(); }

    // The tiles that match the query, best first: folders and applications of the grid, members
    // of folders as application tiles of their own. Hidden applications are not in the grid and
    // so are never found. A query without letters or numbers finds nothing.
    QList<Tile> find(const QString& query, const Grid& grid, const QMap<QString, QString>& aliases, Language language) const;

    // Case, diacritics and width folded; only letters and numbers kept.
    static QString normalize(QStringView text);
    // The characters that start a word or a lower-to-upper change inside one, normalised.
    static QString initials(QStringView text);
    // Extra names of some applications, by application id (lower case).
    static const QHash<QString, QStringList>& synonyms();

    // Which code units and pairs of neighbouring code units an application's texts hold, as
    // bit sets, so that a search passes over most applications without a look at their texts.
    struct Sketch {
        // Pairs of ASCII letters and digits exactly, 1,296 of them, and others hashed.
        static constexpr size_t kPairWords = 25;
        static constexpr size_t kIdentifierPairWords = 4;
        using Pairs = std::array<quint64, kPairWords>;
        using IdentifierPairs = std::array<quint64, kIdentifierPairWords>;

        quint64 letters = 0; // of the words and initials
        quint64 firsts = 0;  // the first code unit of every word
        Pairs pairs{};       // of the words and initials
        quint64 identifierLetters = 0;
        IdentifierPairs identifierPairs{};
        bool plain = true; // every code unit of every text is a character of its own

        bool operator==(const Sketch&) const = default;
    };

    bool operator==(const SearchIndex& other) const;

private:
    struct Entry {
        Names names;
        Sketch sketch;
        bool operator==(const Entry&) const = default;
    };

    struct Plan;
    // The plan for this grid: the last one while the grid still shares its data with the one it
    // was made for, as it does while the user types one query after another. Called locked.
    Plan& planFor(const Grid& grid) const;

    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_slots; // index in m_entries by application id

    // A memo of the last search's plan, never copied; searches hold the lock while they run.
    mutable std::mutex m_planMutex;
    mutable std::unique_ptr<Plan> m_plan;
};

}
