/*
 * Looks up each credit's fixed facts in one table by its enum value and reads licence texts from
 * the resources folder on demand. Empty strings in the table mark the special cases, which the
 * accessors turn into a translated message or no value. A notice is still given when reading
 * fails, since each failed step falls back to a message.
 */
#include "settings/Credit.h"

#include "platform/Bundle.h"
#include "platform/ConfinedFolder.h"

#include <QStringDecoder>

#include <variant>

namespace tessera {
namespace {

struct Entry {
    const char* name;
    const char* source;
    Message purpose;
    const char* licence; // empty: the public domain
    const char* file;    // empty: the notice is a message of its own
};

// The rows must stand in the order of Credit::Case, since the enum value is the index: sqlite is 4
// and takes the fifth row. A new case needs its row here and its place in all().
constexpr Entry kEntries[] = {
    {"Qt", "https://code.qt.io/cgit/qt/qtbase.git/", Message::interfaceToolkit, "LGPL-3.0", "Licenses/Qt.txt"},
    {"ICU", "https://github.com/unicode-org/icu", Message::textServices, "Unicode", "Licenses/ICU.txt"},
    {"OpenSSL", "https://github.com/openssl/openssl", Message::updateSignatures, "Apache-2.0", "Licenses/OpenSSL.txt"},
    {"libarchive", "https://github.com/libarchive/libarchive", Message::diskPackaging, "BSD-2-Clause", "Licenses/libarchive.txt"},
    {"SQLite", "https://www.sqlite.org/copyright.html", Message::legacyImport, "", ""},
    {"nlohmann-json", "https://github.com/nlohmann/json", Message::layoutFiles, "MIT", "Licenses/nlohmann-json.txt"},
};

const Entry& entry(Credit credit)
{
    return kEntries[int(Credit::Case(credit))];
}

}

const QList<Credit>& Credit::all()
{
    static const QList<Credit> credits = {qt, icu, openSSL, libarchive, sqlite, nlohmannJson};
    return credits;
}

std::optional<Credit> Credit::fromRawValue(const QString& text)
{
    // The comparison is case-sensitive: "Qt" finds a credit, "qt" does not.
    for (const Credit credit : all()) {
        if (credit.rawValue() == text)
            return credit;
    }
    return std::nullopt;
}

QString Credit::rawValue() const
{
    return QString::fromLatin1(entry(*this).name);
}

QUrl Credit::source() const
{
    return QUrl(QString::fromLatin1(entry(*this).source));
}

Message Credit::purpose() const
{
    return entry(*this).purpose;
}

QString Credit::licence(Language language) const
{
    const char* name = entry(*this).licence;
    return *name ? QString::fromLatin1(name) : language(Message::publicDomain);
}

std::optional<QString> Credit::licenceFile() const
{
    const char* file = entry(*this).file;
    return *file ? std::optional<QString>(QString::fromLatin1(file)) : std::nullopt;
}

QString Credit::notice(Language language) const
{
    return notice(language, Bundle::main().resourcesPath());
}

QString Credit::notice(Language language, const QString& resources) const
{
    const auto file = licenceFile();
    // Only the SQLite row has an empty file name, so for it no folder is opened.
    if (!file)
        return language(Message::sqliteNotice);
    const auto folder = ConfinedFolder::open(resources);
    if (!folder)
        return language(Message::mitNotice);
    // The limit passed is 1 << 20, or 1,048,576 bytes. The result holds either the bytes or
    // something else that means failure.
    const auto bytes = folder->read(*file, kLargestLicence);
    if (!std::holds_alternative<QByteArray>(bytes))
        return language(Message::mitNotice);
    // Stateless makes a character cut off at the end of the data an error, instead of being held
    // back for more input. The decoding happens in the conversion to QString, so hasError can be
    // asked only after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(std::get<QByteArray>(bytes));
    if (decoder.hasError())
        return language(Message::mitNotice);
    return text.trimmed();
}

}
