/*
 * Reads desktop entries and converts the command lines they hold, which carry two layers of
 * escaping. Parsing undoes the string escapes of each value, and the result can then be split into
 * arguments by the Exec quoting rules. Writing runs the other way: quote each argument first, then
 * escape the finished value.
 */
#include "AutostartEntry.h"

#include <QStringDecoder>

namespace tessera {
namespace {

// Goes through the value once, so an escaped backslash followed by "n" gives a backslash and "n",
// not a line break. A lone backslash at the end is kept.
QString unescaped(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            text.append(c);
            continue;
        }
        const QChar next = value[i + 1];
        switch (next.unicode()) {
        case u's': text.append(u' '); break;
        case u'n': text.append(u'\n'); break;
        case u't': text.append(u'\t'); break;
        case u'r': text.append(u'\r'); break;
        case u'\\': text.append(u'\\'); break;
        default:
            // Not a string escape: it may be one of the Exec key's, which its own rules read.
            text.append(c);
            text.append(next);
            break;
        }
        ++i;
    }
    return text;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// The characters a backslash escapes inside a quoted Exec argument.
bool isQuotedEscape(QChar c)
{
    return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

// Turns "%%" into "%" and leaves field codes such as "%u" as written. Pairs are taken from the
// left, so "%%%" gives "%%".
QString withPercentsRead(const QString& argument)
{
    QString text;
    text.reserve(argument.size());
    for (qsizetype i = 0; i < argument.size(); ++i) {
        text.append(argument[i]);
        if (argument[i] == u'%' && i + 1 < argument.size() && argument[i + 1] == u'%')
            ++i;
    }
    return text;
}

}

std::optional<AutostartEntry> AutostartEntry::parse(QByteArrayView bytes)
{
    // Stateless decoding reports a sequence cut off at the end as an error, and one bad byte
    // refuses the whole entry.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    AutostartEntry entry;
    bool inGroup = false;
    bool found = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Only the first group of this name counts; a later one switches reading off like any
            // other group.
            inGroup = !found && line == u"[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // A line without "=" or with nothing before it is skipped, not treated as a failure.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        // Trimmed before unescaping, so a leading "\s" survives as a space. A repeated key keeps
        // its last value.
        entry.m_values.insert(key, unescaped(line.mid(equals + 1).trimmed()));
    }
    if (!found)
        return std::nullopt;
    return entry;
}

std::optional<QString> AutostartEntry::value(const QString& key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

bool AutostartEntry::isTrue(const QString& key) const
{
    // The match is exact: "True", "1" or a missing key is neither true nor false.
    return value(key) == QStringLiteral("true");
}

bool AutostartEntry::isFalse(const QString& key) const
{
    return value(key) == QStringLiteral("false");
}

// Splits at blanks outside quotes. Quoted and bare pieces that touch form one argument, so a"b c"d
// gives "ab cd". An open quote or a line without arguments gives nothing.
std::optional<QStringList> AutostartEntry::arguments(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (isBlank(c)) {
            if (inArgument)
                arguments.append(withPercentsRead(current));
            current.clear();
            inArgument = false;
            continue;
        }
        // Set before the quote is looked at, so that "" yields an empty argument instead of
        // vanishing.
        inArgument = true;
        if (c != u'"') {
            current.append(c);
            continue;
        }
        bool closed = false;
        // Starts after the opening quote and stops on the closing one, which the outer loop steps
        // over.
        for (++i; i < exec.size(); ++i) {
            const QChar q = exec[i];
            if (q == u'"') {
                closed = true;
                break;
            }
            // Before any other character the backslash is kept as text.
            if (q == u'\\' && i + 1 < exec.size() && isQuotedEscape(exec[i + 1]))
                current.append(exec[++i]);
            else
                current.append(q);
        }
        if (!closed)
            return std::nullopt;
    }
    if (inArgument)
        arguments.append(withPercentsRead(current));
    if (arguments.isEmpty())
        return std::nullopt;
    return arguments;
}

// Produces what `arguments` reads back as the same single argument: 50% $x becomes "50%% \$x".
// Control characters are refused, so no argument can break the line.
std::optional<QString> AutostartEntry::quoted(const QString& argument)
{
    QString text = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        if (isQuotedEscape(c))
            text.append(u'\\');
        text.append(c);
        // A lone "%" would start a field code.
        if (c == u'%')
            text.append(u'%');
    }
    text.append(u'"');
    return text;
}

// Reverses the reading of string escapes. Backslashes added by `quoted` are doubled here, so \$ is
// stored as \\$ and survives parsing. Spaces stay as they are, so leading or trailing ones would
// be trimmed on reading.
QString AutostartEntry::escaped(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': text.append(QStringLiteral("\\\\")); break;
        case u'\n': text.append(QStringLiteral("\\n")); break;
        case u'\t': text.append(QStringLiteral("\\t")); break;
        case u'\r': text.append(QStringLiteral("\\r")); break;
        default: text.append(c); break;
        }
    }
    return text;
}

}
