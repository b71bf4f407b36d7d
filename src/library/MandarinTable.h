#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessera {

// The readings that ICU's "Han-Latin" transform gives ideographs by its plain rules
// "[ideographs] > reading;", one per ideograph, and the characters that its other rules touch.
//
// Reading it from the transform's rules makes ICU compile some 1,500 rules first, which takes
// 100 ms and more; a start reads the copy that an earlier start stored in the cache folder
// instead, as long as the same ICU wrote it.
struct MandarinTable {
    static constexpr char32_t kBlockStart = 0x3400; // CJK Unified Ideographs Extension A ...
    static constexpr char32_t kBlockEnd = 0x9FFF;   // ... to the end of the CJK Unified Ideographs
    static constexpr char kFileName[] = "MandarinLatin.table";

    // A reading of an ideograph outside the block.
    struct Beyond {
        char32_t character = 0;
        quint16 slot = 0; // reading index + 1
        bool operator==(const Beyond&) const = default;
    };

    std::vector<quint16> block;   // reading index + 1 for every character of the block; 0 for none
    std::vector<Beyond> beyond;   // by character
    std::vector<char32_t> marked; // characters of other rules, in order: names with them use the rules
    QStringList readings;

    // The reading index, or nothing when the character must go through the rules.
    std::optional<quint16> reading(char32_t c) const;
    // The character appears in a rule of another kind.
    bool contextual(char32_t c) const;

    // From the transform's rules; nothing when they are not of the expected shape.
    static std::optional<MandarinTable> fromRules();

    // This ICU's versions (library, Unicode and data), which the stored copy must carry.
    static QByteArray icuKey();
    // The stored form, for the ICU that `key` names.
    QByteArray encode(QByteArrayView key = icuKey()) const;
    // The table of a stored form; nothing when it is damaged, cut short, of another format or
    // written for another ICU than `key` names.
    static std::optional<MandarinTable> decode(QByteArrayView bytes, QByteArrayView key = icuKey());

    // The copy in `folder` (kFileName) when this ICU wrote it; else the table from the rules,
    // stored there (atomically) for the next start.
    static std::optional<MandarinTable> load(const QString& folder);

    bool operator==(const MandarinTable&) const = default;
};

}
