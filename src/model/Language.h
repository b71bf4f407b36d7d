#pragma once

#include "model/Message.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <type_traits>
#include <variant>

namespace tessera {

class StringTables;

// One argument of a localised text: a whole number, written in the language's digits, or a text.
using TextArgument = std::variant<qint64, QString>;

// The interface language: `system` follows the system's preferred languages, resolved anew at
// every use; the others are fixed. Calling a language with a message gives the finished text.
class Language {
public:
    enum Case : int {
        system, arabic, bulgarian, chinese, czech, english, french, german, hebrew, hindi,
        indonesian, italian, japanese, korean, polish, portuguese, russian, spanish, swedish,
        turkish, ukrainian,
    };

    constexpr Language(Case value = system) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    [[nodiscard]] static std::optional<Language> fromRawValue(QStringView text);
    // Every language but `system`, in declaration order.
    static const QList<Language>& supported();
    // The first of the given locale identifiers whose language code is supported; English if none.
    static Language preferred(const QStringList& identifiers);

    QString rawValue() const;
    // The language itself, or for `system` the one the system's preferences give (never `system`).
    Language resolved() const;
    QString identifier() const;
    QString nativeName() const;
    bool isRTL() const;
    bool isChinese() const;

    template <typename... Arguments>
    QString operator()(Message message, const Arguments&... arguments) const
    {
        return text(message, {argument(arguments)...});
    }

    QString text(Message message, const QList<TextArgument>& arguments) const;
    // The same, looked up in the given tables instead of the main bundle's.
    QString text(Message message, const QList<TextArgument>& arguments, const StringTables& tables) const;

private:
    template <typename T>
    static TextArgument argument(const T& value)
    {
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
            return static_cast<qint64>(value);
        else if constexpr (std::is_same_v<T, QStringView>)
            return value.toString();
        else
            return QString(value);
    }

    Case m_case;
};

inline size_t qHash(Language language, size_t seed = 0)
{
    return ::qHash(static_cast<int>(language), seed);
}

}
