#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <compare>
#include <optional>

namespace tessera {

// A release version major.minor.patch. Values built by `parse` hold numbers of 0 to 999,999.
struct UpdateVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;

    // The strict text form only: three decimal numbers of one to six digits without sign or
    // leading zeros, joined by dots; anything else gives none.
    [[nodiscard]] static std::optional<UpdateVersion> parse(QStringView text);

    QString description() const;

    // The versions to probe for when the release feed is missing, in probing order.
    QList<UpdateVersion> candidates() const;

    // The root page of the product web site, a build setting.
    static QUrl siteRoot();
    // This version's release notes on the product site for a language identifier.
    QUrl releaseNotesURL(const QString& language, const QUrl& root = siteRoot()) const;

    auto operator<=>(const UpdateVersion&) const = default;
};

}
