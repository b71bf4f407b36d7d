#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessera {

// The text of an XDG autostart entry in the freedesktop desktop-entry format:
// the keys of its "[Desktop Entry]" group and the quoting rules of its Exec key. The login item
// writes its own entry and reads it back here. GIO's reader (DesktopEntries), the way in for
// the desktop's applications, gives no Exec words and refuses an entry whose program path holds
// a "%", which that format writes as "%%".
class AutostartEntry {
public:
    // The group's keys with their string values unescaped ("\s", "\n", "\t", "\r", "\\").
    // Nothing for bytes that are not UTF-8 or hold no such group. Comments and other groups are
    // skipped; of a key given twice the last value counts.
    static std::optional<AutostartEntry> parse(QByteArrayView bytes);

    std::optional<QString> value(const QString& key) const;
    // Whether the key holds the boolean "true".
    bool isTrue(const QString& key) const;
    // Whether the key holds the boolean "false".
    bool isFalse(const QString& key) const;

    // The arguments of an (unescaped) Exec value: split at blanks, double-quoted arguments with
    // their backslash escapes, "%%" as "%". Nothing for an unterminated quote or an empty line.
    static std::optional<QStringList> arguments(const QString& exec);

    // One argument quoted for an Exec value; nothing when it holds a control character, which
    // no desktop entry can carry safely.
    static std::optional<QString> quoted(const QString& argument);

    // A value written into the file: backslashes, newlines, tabs and returns escaped.
    static QString escaped(const QString& value);

private:
    QHash<QString, QString> m_values;
};

}
