/*
 * Turns a refused hot-key registration into a cause, and the cause into text for the user.
 * `classify` compares the shortcut with the system's entries through helpers that check the stored
 * type before the value, so an entry with missing or oddly typed fields doesn't match by
 * conversion. `message` and `recoveryHint` then work from the stored kind alone.
 */
#include "HotKeyIssue.h"

#include "platform/HotKeys.h"

#include <QVariant>

#include <limits>

namespace tessera {
namespace {

const QString kEnabledKey = QStringLiteral("kHISymbolicHotKeyEnabled");
const QString kCodeKey = QStringLiteral("kHISymbolicHotKeyCode");
const QString kModifiersKey = QStringLiteral("kHISymbolicHotKeyModifiers");

// Only a value that holds an integer from 0 to 2^32 - 1; not a Boolean, a floating number or a text.
std::optional<quint32> unsigned32(const QVariant& value)
{
    constexpr qulonglong kLargest = std::numeric_limits<quint32>::max();
    switch (value.typeId()) {
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        // The sign is tested before the cast, because -1 would otherwise wrap to a huge unsigned
        // number.
        if (number < 0 || qulonglong(number) > kLargest)
            return std::nullopt;
        return quint32(number);
    }
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > kLargest)
            return std::nullopt;
        return quint32(number);
    }
    default: return std::nullopt;
    }
}

bool isTrue(const QVariant& value)
{
    // `toBool` alone would also accept a number such as 1 or the text "true".
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool matches(const QVariantMap& entry, const Shortcut& shortcut)
{
    return isTrue(entry.value(kEnabledKey)) && unsigned32(entry.value(kCodeKey)) == shortcut.key
        && unsigned32(entry.value(kModifiersKey)) == shortcut.flags;
}

}

HotKeyIssue HotKeyIssue::classify(qint32 status, const Shortcut& shortcut, const std::optional<QList<QVariantMap>>& system)
{
    // A taken chord can only be attributed with the list at hand; an empty list still counts as
    // one and leads to `occupied`.
    if (status != HotKeys::kEventHotKeyExistsErr || !system)
        return registration(status);
    for (const QVariantMap& entry : *system) {
        if (matches(entry, shortcut))
            return HotKeyIssue::system();
    }
    return occupied();
}

QString HotKeyIssue::message(Language language) const
{
    switch (kind) {
    case Kind::occupied: return language(Message::shortcutUnavailable);
    case Kind::system: return language(Message::systemShortcut);
    // Leaves the switch for the shared return below, the only text that uses `status`.
    case Kind::registration: break;
    }
    // The status as plain decimal text with its sign, not in the language's digits.
    return language(Message::shortcutError, QString::number(status));
}

std::optional<StyledText> HotKeyIssue::recoveryHint(Language language) const
{
    if (kind != Kind::occupied)
        return std::nullopt;
    return styledHint(language(Message::shortcutRestartHint));
}

StyledText HotKeyIssue::styledHint(const QString& markdown)
{
    if (std::optional<StyledText> styled = StyledText::fromInlineMarkdown(markdown))
        return *styled;
    // `remove` edits in place, so it works on a copy. "Press **Esc**" becomes "Press Esc".
    return StyledText::plain(QString(markdown).remove(QStringLiteral("**")));
}

}
