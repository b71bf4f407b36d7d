/*
 * Maps each language to its stored name, locale identifier and native name, and builds localised
 * texts. `system` is turned into a fixed language by `resolved`, which matches the system's
 * preferences against a table of language codes. Looking up a text resolves the language once,
 * fetches the pattern, formats the arguments and substitutes them.
 */
#include "model/Language.h"

#include "model/StringTables.h"
#include "model/TextFormat.h"
#include "platform/System.h"

#include <QHash>
#include <QLocale>

#include <array>

namespace tessera {
namespace {

// `rawValue` is what `fromRawValue` reads back, `identifier` selects string tables and number
// formats, and `nativeName` is the language's name in itself.
struct LanguageFacts {
    const char* rawValue;
    const char* identifier;
    const char* nativeName;
};

// Indexed by Language::Case; `system` has no facts of its own.
constexpr std::array<LanguageFacts, 21> kFacts = {{
    {"system", "", ""},
    {"ar", "ar", "العربية"},
    {"bg", "bg", "Български"},
    {"chinese", "zh-Hans", "简体中文"},
    {"cs", "cs", "Čeština"},
    {"english", "en-US", "English (US)"},
    {"fr", "fr", "Français"},
    {"de", "de", "Deutsch"},
    {"he", "he", "עברית"},
    {"hi", "hi", "हिन्दी"},
    {"id", "id", "Bahasa Indonesia"},
    {"it", "it", "Italiano"},
    {"ja", "ja", "日本語"},
    {"ko", "ko", "한국어"},
    {"pl", "pl", "Polski"},
    {"pt-BR", "pt-BR", "Português (Brasil)"},
    {"ru", "ru", "Русский"},
    {"es", "es", "Español"},
    {"sv", "sv", "Svenska"},
    {"tr", "tr", "Türkçe"},
    {"uk", "uk", "Українська"},
}};

const LanguageFacts& facts(Language language)
{
    // Resolving first means the empty `system` row is not used here.
    return kFacts[static_cast<int>(language.resolved())];
}

// The language code of an identifier: what comes before the first "-".
QString codeOf(const QString& identifier)
{
    const qsizetype dash = identifier.indexOf(u'-');
    return dash < 0 ? identifier : identifier.left(dash);
}

const QHash<QString, Language>& byCode()
{
    static const QHash<QString, Language> table = [] {
        QHash<QString, Language> codes;
        // Only the code is the key: "zh-Hans" is entered as "zh" and "pt-BR" as "pt". A preference
        // for "pt-PT" therefore finds Brazilian Portuguese.
        for (Language language : Language::supported())
            codes.insert(codeOf(language.identifier()), language);
        return codes;
    }();
    return table;
}

// The language code as the locale parser gives it: "de-CH" and "de_CH" give "de", "C" gives none.
QString localeCode(const QString& identifier)
{
    QString normalized = identifier.trimmed();
    normalized.replace(u'_', u'-');
    const QString code = codeOf(normalized).toLower();
    // Language codes have two or three letters, so a locale name such as "C" or "POSIX" is turned
    // away.
    if (code.size() < 2 || code.size() > 3)
        return {};
    for (QChar c : code)
        if (c < u'a' || c > u'z')
            return {};
    return code;
}

}

std::optional<Language> Language::fromRawValue(QStringView text)
{
    // The row index doubles as the enum value, so the table and `Case` must keep the same order.
    for (int i = 0; i < static_cast<int>(kFacts.size()); ++i)
        if (text == QString::fromUtf8(kFacts[i].rawValue))
            return Language(static_cast<Case>(i));
    return std::nullopt;
}

const QList<Language>& Language::supported()
{
    static const QList<Language> languages = [] {
        QList<Language> list;
        // Relies on `arabic` being the first fixed language and `ukrainian` the last; a language
        // added outside that range would not be offered.
        for (int i = arabic; i <= ukrainian; ++i)
            list.append(Language(static_cast<Case>(i)));
        return list;
    }();
    return languages;
}

Language Language::preferred(const QStringList& identifiers)
{
    const auto& codes = byCode();
    // The caller's order decides. For "fil-PH" and then "de-CH", the code "fil" is not in the
    // table, so German is chosen.
    for (const QString& identifier : identifiers) {
        const QString code = localeCode(identifier);
        if (code.isEmpty())
            continue;
        const auto found = codes.constFind(code);
        if (found != codes.constEnd())
            return *found;
    }
    return english;
}

QString Language::rawValue() const
{
    // Reads the case unresolved, so `system` is written as "system" and not as the language it
    // currently stands for.
    return QString::fromUtf8(kFacts[static_cast<int>(m_case)].rawValue);
}

Language Language::resolved() const
{
    if (m_case != system)
        return *this;
    // The result is a fixed language, because the code table holds only those and the fallback is
    // English.
    return preferred(System::preferredLanguages());
}

QString Language::identifier() const
{
    return QString::fromUtf8(facts(*this).identifier);
}

QString Language::nativeName() const
{
    // The entry for `system` is labelled with a message, written in the language it resolves to
    // now.
    if (m_case == system)
        return resolved()(Message::followSystem);
    return QString::fromUtf8(facts(*this).nativeName);
}

bool Language::isRTL() const
{
    const Case value = resolved();
    return value == arabic || value == hebrew;
}

bool Language::isChinese() const
{
    return resolved() == chinese;
}

QString Language::text(Message message, const QList<TextArgument>& arguments) const
{
    return text(message, arguments, StringTables::main());
}

QString Language::text(Message message, const QList<TextArgument>& arguments, const StringTables& tables) const
{
    // Resolved once for the whole call, so that the pattern, the digits and the direction agree
    // even if the system's preferences change meanwhile.
    const Language language = resolved();
    const QString pattern = tables.lookup(language.identifier(), tessera::rawValue(message));
    // Without arguments the pattern is returned as it stands, with no substitution pass.
    if (arguments.isEmpty())
        return pattern;

    const QString localeName = language.identifier();
    QStringList texts;
    texts.reserve(arguments.size());
    for (const TextArgument& argument : arguments) {
        QString text = std::holds_alternative<qint64>(argument)
            ? TextFormat::wholeNumber(std::get<qint64>(argument), localeName)
            : std::get<QString>(argument);
        // U+2068 and U+2069 isolate the argument, so that a left-to-right name inside a
        // right-to-left sentence doesn't reorder the words around it.
        if (language.isRTL())
            text = QChar(0x2068) + text + QChar(0x2069);
        texts.append(text);
    }
    return TextFormat::substitute(pattern, texts);
}

}
