/*
 * Parses and prints release versions, lists the versions to probe for and builds release-notes
 * addresses. The strict text form is the single gate: `candidates` also sends its computed numbers
 * through `description` and `parse`, so out-of-range ones drop out.
 */
#include "updater/UpdateVersion.h"

#include <QByteArray>
#include <QByteArrayList>

#include <charconv>
#include <limits>

namespace tessera {

namespace {

constexpr qsizetype kLongestPiece = 6;

// Gives none for a number past six digits, such as patch 1000000.
std::optional<UpdateVersion> fromNumbers(qint64 major, qint64 minor, qint64 patch)
{
    // Going through the text keeps every built version inside the strict form.
    return UpdateVersion::parse(UpdateVersion{major, minor, patch}.description());
}

// `step` must not be negative, or the subtraction itself would overflow.
bool addWithoutOverflow(qint64 value, qint64 step, qint64& sum)
{
    if (value > std::numeric_limits<qint64>::max() - step)
        return false;
    sum = value + step;
    return true;
}

}

std::optional<UpdateVersion> UpdateVersion::parse(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    const QByteArrayList pieces = bytes.split('.');
    if (pieces.size() != 3)
        return std::nullopt;
    qint64 numbers[3] = {};
    for (int index = 0; index < 3; ++index) {
        const QByteArray& piece = pieces[index];
        if (piece.isEmpty() || piece.size() > kLongestPiece)
            return std::nullopt;
        const char* end = piece.constData() + piece.size();
        const auto [stop, error] = std::from_chars(piece.constData(), end, numbers[index]);
        // A `stop` short of the end catches trailing characters such as the "a" in "12a".
        if (error != std::errc() || stop != end || numbers[index] < 0)
            return std::nullopt;
    }
    const UpdateVersion version{numbers[0], numbers[1], numbers[2]};
    // Printing the numbers again rejects spellings the conversion accepts, such as "01" or "-0".
    if (version.description().toUtf8() != bytes)
        return std::nullopt;
    return version;
}

QString UpdateVersion::description() const
{
    return QString::number(major) + u'.' + QString::number(minor) + u'.' + QString::number(patch);
}

QList<UpdateVersion> UpdateVersion::candidates() const
{
    QList<UpdateVersion> result;
    // Highest first: 1.2.7 gives 1.2.10, 1.2.9, 1.2.8.
    for (const qint64 step : {3, 2, 1}) {
        qint64 next = 0;
        if (!addWithoutOverflow(patch, step, next))
            continue;
        if (const auto candidate = fromNumbers(major, minor, next))
            result.append(*candidate);
    }
    qint64 nextMinor = 0;
    // From patch 100 on, the next minor version leads the list: 1.2.100 gives 1.3.0, 1.2.103,
    // 1.2.102, 1.2.101.
    if (patch >= 100 && addWithoutOverflow(minor, 1, nextMinor)) {
        if (const auto candidate = fromNumbers(major, nextMinor, 0))
            result.prepend(*candidate);
    }
    return result;
}

QUrl UpdateVersion::siteRoot()
{
    static const QUrl root(QStringLiteral(TESSERA_SITE_ROOT));
    return root;
}

QUrl UpdateVersion::releaseNotesURL(const QString& language, const QUrl& root) const
{
    // An empty reference resolves to the root page itself, which is used for language identifiers
    // beginning with "zh".
    const QString page = language.startsWith(u"zh") ? QString() : QStringLiteral("en.html");
    QUrl address = root.resolved(QUrl(page));
    address.setFragment(QStringLiteral("release-notes-v") + description());
    return address;
}

}
