#pragma once

#include "model/Language.h"
#include "model/Message.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessera {

// The components the build ships, credited in the About tab in this order, each with what it is
// used for, its licence and the licence's text.
class Credit {
public:
    enum Case : int { qt, icu, openSSL, libarchive, sqlite, nlohmannJson };

    constexpr Credit(Case value) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    // Every credit, in the order shown.
    static const QList<Credit>& all();
    // The credit whose raw value is the text exactly.
    static std::optional<Credit> fromRawValue(const QString& text);

    // The component's name, which is also how a credit is known: "Qt", "ICU", "OpenSSL",
    // "libarchive", "SQLite", "nlohmann-json".
    QString rawValue() const;
    // The component's source or licence page.
    QUrl source() const;
    // What the application uses it for.
    Message purpose() const;
    // The licence's short name; the public domain in the language's words.
    QString licence(Language language) const;
    // The bundle resource with the licence's text, for every credit but SQLite.
    std::optional<QString> licenceFile() const;

    // The licence text: SQLite's notice, else the text of the licence file in the main bundle's
    // resources with white space trimmed at both ends; `mitNotice` when the file is missing,
    // not a regular file, too large or not UTF-8. Read anew at every call.
    QString notice(Language language) const;
    // The same from another resources folder.
    QString notice(Language language, const QString& resources) const;

    static constexpr qint64 kLargestLicence = 1 << 20;

private:
    Case m_case;
};

}
