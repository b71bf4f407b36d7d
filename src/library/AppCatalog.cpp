/*
 * Turns the location of an application bundle into a catalog candidate, or into nothing when the
 * bundle should not be listed. The reading runs as a chain of checks, on the path, the resolved
 * path, the property list, the executable and the identifier, and the first that fails ends it;
 * names, dates and rank are gathered after that. Two paths travel side by side: the cleaned path
 * as given decides the file name, dates, rank and utility mark, while the resolved one decides
 * refusal, the anonymous identifier and the folder the files are read from. The helpers share no
 * changing state, and the fixed tables and places are built once, at first use.
 */
#include "library/AppCatalog.h"

#include "platform/ConfinedFolder.h"
#include "platform/DesktopEntries.h"
#include "platform/PropertyList.h"
#include "platform/RegularFile.h"
#include "platform/StringsFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <array>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace tessera {
namespace {

using Candidate = AppCatalog::Candidate;

// Both keys serve twice: in the property list and in the localised string tables. The display name
// is tried first in each.
const QString kDisplayNameKey = QStringLiteral("CFBundleDisplayName");
const QString kNameKey = QStringLiteral("CFBundleName");

// The last path component and the text after its last dot.
QString lastComponent(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and returns the whole text.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name that is all extension, such as ".app", still gives "app", so read checks for a
    // leading dot separately.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension goes: "Chess 2.1.app" becomes "Chess 2.1".
    return dot < 0 ? name : name.left(dot);
}

std::optional<QString> resolvedPath(const QString& path)
{
    char buffer[PATH_MAX];
    // realpath follows every link and fails when the path does not exist, so a dangling link ends
    // here as no path.
    if (!::realpath(QFile::encodeName(path).constData(), buffer))
        return std::nullopt;
    return QFile::decodeName(buffer);
}

bool isRefusedLocation(const QString& resolved)
{
    // The marks are matched anywhere in the path, with case. ".app/Contents/" refuses a bundle
    // nested in another, as in "/Applications/A.app/Contents/Helpers/B.app", but not A.app itself,
    // whose path ends before the slash.
    static const std::array<QLatin1String, 6> kMarks = {
        QLatin1String("/.Trash/"), QLatin1String("/.Trashes/"), QLatin1String("/AppTranslocation/"),
        QLatin1String(".app/Contents/"), QLatin1String("/DerivedData/"), QLatin1String(".xcarchive/"),
    };
    for (const QLatin1String mark : kMarks)
        if (resolved.contains(mark))
            return true;
    return false;
}

std::optional<QString> text(const QVariantMap& info, const QString& key)
{
    const auto found = info.constFind(key);
    // A value of another type counts as absent instead of being converted. An empty text does
    // count as present, so callers that need a real value must test for emptiness too.
    if (found == info.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

// The platform's text-to-boolean reading: after white space, an optional sign and leading
// zeros, Y, y, T, t or a digit 1 to 9 mean true.
bool textIsTrue(QStringView value)
{
    qsizetype i = 0;
    while (i < value.size() && value[i].isSpace())
        ++i;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-'))
        ++i;
    while (i < value.size() && value[i] == u'0')
        ++i;
    if (i >= value.size())
        return false;
    // Only the first character left decides: " -01" is true through its 1, "000" has run out above
    // and is false, and "NO" is false.
    const QChar c = value[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

bool flag(const QVariantMap& info, const QString& key)
{
    // A missing key gives an invalid value, which falls to the default and reads as false.
    const QVariant value = info.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong: return value.toLongLong() != 0;
    case QMetaType::ULongLong: return value.toULongLong() != 0;
    case QMetaType::Double: return value.toDouble() != 0;
    case QMetaType::QString: return textIsTrue(value.toString());
    default: return false;
    }
}

QString anonymousIdentifier(const QString& resolved)
{
    // Hashing the resolved path gives a bundle reached through different links one identifier; the
    // same bundle in another place gets a new one.
    const QByteArray digest = QCryptographicHash::hash(resolved.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("anonymous:") + QString::fromLatin1(digest.toHex());
}

// The folders that hold the string tables of one localisation, best match first: the identifier
// itself and its other spellings, its language alone, and the English names of old bundles.
QStringList localizationFolders(const QString& identifier)
{
    static const QHash<QString, QStringList> kSpellings = {{"zh-Hans", {"zh_CN", "zh-CN"}}};
    static const QHash<QString, QString> kOlderNames = {
        {"en", "English"}, {"fr", "French"}, {"de", "German"}, {"it", "Italian"}, {"es", "Spanish"}, {"ja", "Japanese"},
    };
    const QString code = identifier.section(u'-', 0, 0);
    QStringList folders = {identifier, QString(identifier).replace(u'-', u'_')};
    folders += kSpellings.value(identifier);
    folders.append(code);
    if (const QString older = kOlderNames.value(code); !older.isEmpty())
        folders.append(older);
    // For "en" the first two spellings and the language alone are the same, which leaves "en" and
    // "English". "zh-Hans" gives zh-Hans, zh_Hans, zh_CN, zh-CN and zh, in that order.
    folders.removeDuplicates();
    return folders;
}

// A string table: the text form, or a property list (binary or XML) of texts.
QHash<QString, QString> parseTable(const QByteArray& bytes)
{
    // The trimmed view serves only to recognise the format; the parsers receive the bytes whole,
    // byte order mark included.
    QByteArrayView head(bytes);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    head = head.trimmed();
    if (head.startsWith("bplist") || head.startsWith("<")) {
        QHash<QString, QString> table;
        // A list that does not parse leaves the table empty, and values that are not texts are
        // skipped one by one.
        if (const std::optional<QVariantMap> list = PropertyList::parse(bytes))
            for (auto it = list->constBegin(); it != list->constEnd(); ++it)
                if (it->typeId() == QMetaType::QString)
                    table.insert(it.key(), it->toString());
        return table;
    }
    auto parsed = StringsFile::parse(bytes);
    if (auto* table = std::get_if<StringsTable>(&parsed))
        return std::move(*table);
    return {};
}

// The "InfoPlist" string table of one localisation; empty when there is none.
QHash<QString, QString> infoTable(const ConfinedFolder& resources, const QString& identifier)
{
    for (const QString& folder : localizationFolders(identifier)) {
        auto bytes = resources.read(folder + QStringLiteral(".lproj/InfoPlist.strings"), PropertyList::kMaxBytes);
        // The first folder whose file can be read settles the matter, even if its table turns out
        // empty; later spellings are not merged in.
        if (const QByteArray* data = std::get_if<QByteArray>(&bytes))
            return parseTable(*data);
    }
    return {};
}

QString localizedName(const QHash<QString, QString>& table)
{
    for (const QString& key : {kDisplayNameKey, kNameKey}) {
        const QString value = table.value(key, QStringLiteral("-"));
        // A missing key arrives as "-" and is passed over like an empty text. So are a value that
        // merely repeats its key and one that starts with an unfilled build variable, "$(". The
        // bundle name then gets its turn.
        if (value.isEmpty() || value == u"-" || value == key || value.startsWith(u"$("))
            continue;
        return value;
    }
    return {};
}

// Seconds since 1970. An absent date stays distinct from zero, so that the reader can choose what
// replaces it.
struct Dates {
    std::optional<double> created;
    std::optional<double> modified;
};

// The bundle folder's own dates (a link is not followed, as for every resource value of a URL).
Dates datesOf(const QString& path)
{
    struct statx status {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &status) != 0)
        return {};
    const auto seconds = [](const struct statx_timestamp& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
    };
    Dates dates;
    // The mask tells which fields the kernel really filled. Not every file system records a birth
    // time, and without this test a missing one would pass for a date.
    if (status.stx_mask & STATX_BTIME)
        dates.created = seconds(status.stx_btime);
    if (status.stx_mask & STATX_MTIME)
        dates.modified = seconds(status.stx_mtime);
    return dates;
}

bool startsWithFolder(const QString& path, const QString& folder)
{
    // The added slash keeps "/Applications2/A.app" out of "/Applications". An empty folder would
    // leave just "/" and match every absolute path, hence the first test.
    return !folder.isEmpty() && path.startsWith(folder + u'/');
}

// The rank of a copy's place, lower preferred: the system, Applications, the user's, elsewhere.
qint64 priorityOf(const QString& path, const AppCatalog::Places& places)
{
    // The first match wins, so the order of the tests is the order of preference.
    if (startsWithFolder(path, places.system))
        return 0;
    if (startsWithFolder(path, places.applications))
        return 1;
    if (startsWithFolder(path, places.userApplications))
        return 2;
    return 3;
}

}

const AppCatalog::Places& AppCatalog::Places::standard()
{
    static const Places places = [] {
        const QString system = QStringLiteral("/System");
        // The home path is cleaned because read compares it as a plain prefix with paths that were
        // cleaned the same way.
        return Places{
            system,
            QStringLiteral("/Applications"),
            QDir::cleanPath(QDir::homePath() + QStringLiteral("/Applications")),
            QUrl::fromLocalFile(system + QStringLiteral("/Library/CoreServices/Applications/Keychain Access.app")),
            DesktopEntries::folders(),
        };
    }();
    return places;
}

QList<QUrl> AppCatalog::Places::baseDirectories() const
{
    // Only the Applications folder under the system one is listed here, whereas priorityOf ranks
    // anything below the system folder as 0.
    return {
        QUrl::fromLocalFile(system + QStringLiteral("/Applications")),
        QUrl::fromLocalFile(applications),
        QUrl::fromLocalFile(userApplications),
    };
}

const QSet<QString>& AppCatalog::excluded()
{
    // Entries must be in lower case, since read lowers a bundle's identifier before looking it up
    // here.
    static const QSet<QString> identifiers = {
        QStringLiteral("com.brenvale.tessera"),
        QStringLiteral("com.apple.apps.launcher"),
        QStringLiteral("com.apple.launchpad.launcher"),
        QStringLiteral("com.anthropic.claude-code-url-handler"),
    };
    return identifiers;
}

const QUrl& AppCatalog::keychain()
{
    return Places::standard().keychain;
}

const QList<QUrl>& AppCatalog::baseDirectories()
{
    // On Linux these folders rarely exist: the desktop entries are read besides them.
    static const QList<QUrl> folders = Places::standard().baseDirectories();
    return folders;
}

std::optional<AppCatalog::Candidate> AppCatalog::metadata(const QUrl& url, Reading reading, Language language,
                                                          const Places& places)
{
    // No resolved path is handed over, so read resolves the location itself.
    std::optional<Read> found = read(url, reading, language, places);
    if (!found)
        return std::nullopt;
    return std::move(found->candidate);
}

std::optional<AppCatalog::Read> AppCatalog::read(const QUrl& url, Reading reading, Language language,
                                                 const Places& places, const std::optional<QString>& knownResolved)
{
    if (!url.isLocalFile())
        return std::nullopt;
    // Cleaning drops a trailing slash, without which "/Applications/Notes.app/" would have an
    // empty last component and be refused.
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QString component = lastComponent(path);
    if (extensionOf(component).compare(u"app", Qt::CaseInsensitive) != 0 || component.startsWith(u'.'))
        return std::nullopt;

    // A caller that already resolved the location saves a second realpath. The given path is not
    // compared with the url, so it must belong to it.
    const std::optional<QString> resolved = knownResolved ? knownResolved : resolvedPath(path);
    if (!resolved || isRefusedLocation(*resolved))
        return std::nullopt;

    // Every file below is read through the bundle folder itself, following only links that stay
    // inside it, so nothing outside the bundle, and no pipe or device, is ever read.
    const std::optional<ConfinedFolder> bundle = ConfinedFolder::open(*resolved, ConfinedFolder::Links::inside);
    if (!bundle)
        return std::nullopt;
    bool wrapped = false;
    auto bytes = bundle->read(u"Contents/Info.plist", PropertyList::kMaxBytes);
    // The wrapped layout is tried only when the usual property list is missing. One that exists
    // but cannot be read ends the reading, hence the second question about its kind.
    if (bytes == decltype(bytes)(RegularFile::Failure::unreadable)
        && bundle->kind(u"Contents/Info.plist") == ConfinedFolder::Kind::missing) {
        wrapped = true;
        bytes = bundle->read(u"WrappedBundle/Info.plist", PropertyList::kMaxBytes);
    }
    const QByteArray* data = std::get_if<QByteArray>(&bytes);
    if (!data)
        return std::nullopt;
    const std::optional<QVariantMap> parsed = PropertyList::parse(*data);
    if (!parsed)
        return std::nullopt;
    const QVariantMap& info = *parsed;

    // A bundle that states no package type passes as an application; one that states another type
    // is refused.
    if (text(info, QStringLiteral("CFBundlePackageType")).value_or(QStringLiteral("APPL")) != u"APPL")
        return std::nullopt;

    // The executable must be one file name inside the bundle: it is what a launch runs.
    const QString executable = text(info, QStringLiteral("CFBundleExecutable")).value_or(QString());
    if (!ConfinedFolder::isPlainName(executable))
        return std::nullopt;
    // In a wrapped bundle the executable lies beside the property list, not in a MacOS folder.
    if (!bundle->isExecutable((wrapped ? QStringLiteral("WrappedBundle/") : QStringLiteral("Contents/MacOS/")) + executable))
        return std::nullopt;

    const QString identifier = text(info, QStringLiteral("CFBundleIdentifier")).value_or(QString());
    // Lower case makes identifiers that differ only in case one entry. An empty identifier is
    // treated like a missing one.
    const QString id = identifier.isEmpty() ? anonymousIdentifier(*resolved) : identifier.toLower();
    // Refused for every kind of reading, whereas the set of excluded identifiers is consulted only
    // for scanned bundles.
    if (id == u"com.brenvale.tessera")
        return std::nullopt;
    if (reading == Reading::scanned) {
        if (excluded().contains(id) || flag(info, QStringLiteral("LSBackgroundOnly")))
            return std::nullopt;
        // Being an interface element is not enough to be left out; the identifier must also end
        // like a helper's.
        if (flag(info, QStringLiteral("LSUIElement")) && (id.endsWith(u".helper") || id.endsWith(u".launcherhelper")))
            return std::nullopt;
    }

    Candidate candidate;
    candidate.id = id;

    // Linux has no Finder names: what the Finder shows with extensions hidden is the file name.
    const QString fileName = withoutExtension(component);
    candidate.name = fileName;

    // Without this folder the candidate merely has no localised names; the reading goes on.
    const std::optional<ConfinedFolder> resources =
        wrapped ? bundle->folder(u"WrappedBundle") : bundle->folder(u"Contents/Resources");
    if (resources) {
        QList<Language> languages = {Language::chinese, Language::english};
        // Chinese and English are read whatever the language of the scan; a third is added only
        // when the resolved language is neither.
        if (const Language scan = language.resolved(); !languages.contains(scan))
            languages.append(scan);
        for (const Language each : languages) {
            const QString name = localizedName(infoTable(*resources, each.identifier()));
            // An empty name is not stored, so that the test for an English one below sees it as
            // missing.
            if (!name.isEmpty())
                candidate.localizedNames.insert(each, name);
        }
    }
    if (!candidate.localizedNames.contains(Language::english)
        && (startsWithFolder(path, places.system) || id == u"com.apple.safari")) {
        // An empty text is no name: it would label the tile with nothing.
        QString english = text(info, kDisplayNameKey).value_or(QString());
        if (english.isEmpty())
            english = text(info, kNameKey).value_or(QString());
        // The order is display name, bundle name, file name, so this entry is empty only if the
        // file name is.
        candidate.localizedNames.insert(Language::english, english.isEmpty() ? fileName : english);
    }

    candidate.category = text(info, QStringLiteral("LSApplicationCategoryType")).value_or(QString());
    // "public.app-category.puzzle-games" becomes "puzzle-games", which still contains "games" for
    // the test below.
    candidate.category.remove(QStringLiteral("public.app-category."));

    // Taken from the path as given: for a linked bundle these are the dates of the link, not of
    // its target.
    const Dates dates = datesOf(path);
    const double modified = dates.modified.value_or(0);
    candidate.priority = priorityOf(path, places);
    // Both are needed: a category of games and a receipt that is a regular file.
    candidate.storeGame = candidate.category.contains(u"games")
        && bundle->kind(u"Contents/_MASReceipt/receipt") == ConfinedFolder::Kind::regular;
    // Linux keeps no date of addition to a folder; the birth time is the nearest to it.
    candidate.added = dates.created.value_or(modified);
    candidate.utility = path.contains(u"/Utilities/") || path == QDir::cleanPath(places.keychain.toLocalFile());
    // The copy keeps the url exactly as it was given, not the cleaned or resolved path; an unknown
    // modification time is stored as 0.
    candidate.copy = AppCopy{url, text(info, QStringLiteral("CFBundleShortVersionString")).value_or(QString()), modified};
    return Read{std::move(candidate), *resolved};
}

}
