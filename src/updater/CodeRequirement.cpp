/*
 * Writes the requirement text for an update and compiles such text into a list of clauses.
 * Compiling first splits the whole text into tokens, then a parser reads them once from left to
 * right, one clause after each "and". Certificate fields named in the text are swapped for marker
 * OIDs on the way, so a compiled clause holds the marker and not the field it was written with.
 * The writer and the parser must change together, or the text written here no longer compiles.
 */
#include "updater/CodeRequirement.h"

#include <QHash>

namespace tessera {

namespace {

constexpr auto kIdentifier = "com.brenvale.tessera";

// The field names that the requirement text uses, and the markers they stand for here.
const QHash<QString, QString>& knownFields()
{
    // Also the list of fields accepted: clause() refuses an OID that has no entry here.
    static const QHash<QString, QString> fields{
        {QStringLiteral("1.2.840.113635.100.6.2.6"), CodeRequirement::intermediateMarker()},
        {QStringLiteral("1.2.840.113635.100.6.1.13"), CodeRequirement::leafMarker()},
    };
    return fields;
}

// A string's text is stored without quotes and escapes, so only the kind tells the word and from
// the string "and".
struct Token {
    enum class Kind { word, string, open, close, equals };
    Kind kind = Kind::word;
    QString text;
};

QString quoted(QString text)
{
    // Backslashes are doubled first; the other way round, those added before quotes would be
    // doubled too. A value a"b becomes "a\"b", which tokens() turns back into a"b.
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

// Words, double-quoted strings (a backslash escapes the next character), "[", "]" and "=".
std::optional<QList<Token>> tokens(QStringView text)
{
    QList<Token> result;
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar character = text[at];
        if (character.isSpace()) {
            ++at;
        } else if (character == u'[' || character == u']' || character == u'=') {
            result.append({character == u'[' ? Token::Kind::open
                               : character == u']' ? Token::Kind::close
                                                   : Token::Kind::equals,
                           QString(character)});
            ++at;
        } else if (character == u'"') {
            QString value;
            ++at;
            for (;;) {
                // An unclosed string is the one input that fails here; empty text gives an empty
                // list.
                if (at >= text.size())
                    return std::nullopt;
                const QChar next = text[at++];
                if (next == u'"')
                    break;
                if (next == u'\\') {
                    if (at >= text.size())
                        return std::nullopt;
                    // Taken as it stands, so an escaped quote does not close the string and \n
                    // gives the letter n.
                    value.append(text[at++]);
                } else {
                    value.append(next);
                }
            }
            result.append({Token::Kind::string, value});
        } else {
            // The first character is none of the delimiters, so a word has at least one character
            // and the outer loop always advances. For example, 1[field.1.2] gives the word 1, an
            // open, the word field.1.2 and a close.
            const qsizetype start = at;
            while (at < text.size() && !text[at].isSpace() && text[at] != u'[' && text[at] != u']'
                   && text[at] != u'=' && text[at] != u'"')
                ++at;
            result.append({Token::Kind::word, text.sliced(start, at - start).toString()});
        }
    }
    return result;
}

class Parser {
public:
    explicit Parser(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    // Needs at least one clause, and a trailing "and" fails because no clause follows it.
    std::optional<CodeRequirement> requirement()
    {
        CodeRequirement result;
        do {
            const auto clause = this->clause();
            if (!clause)
                return std::nullopt;
            result.clauses.append(*clause);
        } while (word(u"and"));
        // Tokens left over refuse the text; otherwise "anchor apple generic or ..." would compile
        // as its first clause alone.
        if (m_at != m_tokens.size())
            return std::nullopt;
        return result;
    }

private:
    // A failure may leave some tokens consumed. Nothing steps back, because any failed clause ends
    // the parse.
    std::optional<CodeRequirement::Clause> clause()
    {
        using Kind = CodeRequirement::Clause::Kind;
        if (word(u"anchor")) {
            if (word(u"apple") && word(u"generic"))
                return CodeRequirement::Clause{Kind::anchor, 0, {}};
            return std::nullopt;
        }
        if (word(u"identifier")) {
            if (const auto value = string())
                return CodeRequirement::Clause{Kind::identifier, 0, *value};
            return std::nullopt;
        }
        if (!word(u"certificate"))
            return std::nullopt;
        const auto position = certificate();
        if (!position || !expect(Token::Kind::open))
            return std::nullopt;
        const auto field = anyWord();
        if (!field || !expect(Token::Kind::close))
            return std::nullopt;
        if (*field == u"subject.OU") {
            // The team is accepted only from the leaf, written as leaf or 0; certificate
            // 1[subject.OU] is refused.
            if (*position != 0 || !expect(Token::Kind::equals))
                return std::nullopt;
            if (const auto value = string())
                return CodeRequirement::Clause{Kind::organizationalUnit, 0, *value};
            return std::nullopt;
        }
        if (!field->startsWith(u"field.") || !word(u"exists"))
            return std::nullopt;
        // The prefix "field." has six characters, so what remains is the bare OID.
        const auto marker = knownFields().constFind(field->mid(6));
        if (marker == knownFields().cend())
            return std::nullopt;
        return CodeRequirement::Clause{Kind::certificateField, *position, *marker};
    }

    // "leaf", or a position of one digit counted from the leaf.
    std::optional<int> certificate()
    {
        const auto text = anyWord();
        if (!text)
            return std::nullopt;
        if (*text == u"leaf")
            return 0;
        if (text->size() == 1 && text->front().isDigit())
            return text->front().digitValue();
        return std::nullopt;
    }

    // Moves on only when the word matches, so clause() can try one keyword after another at the
    // same token.
    bool word(QStringView text)
    {
        if (m_at < m_tokens.size() && m_tokens[m_at].kind == Token::Kind::word && m_tokens[m_at].text == text) {
            ++m_at;
            return true;
        }
        return false;
    }

    std::optional<QString> anyWord()
    {
        if (m_at < m_tokens.size() && m_tokens[m_at].kind == Token::Kind::word)
            return m_tokens[m_at++].text;
        return std::nullopt;
    }

    std::optional<QString> string()
    {
        if (m_at < m_tokens.size() && m_tokens[m_at].kind == Token::Kind::string)
            return m_tokens[m_at++].text;
        return std::nullopt;
    }

    bool expect(Token::Kind kind)
    {
        if (m_at < m_tokens.size() && m_tokens[m_at].kind == kind) {
            ++m_at;
            return true;
        }
        return false;
    }

    QList<Token> m_tokens;
    qsizetype m_at = 0;
};

}

QString CodeRequirement::text(const QString& team, CodeKind kind)
{
    // Certificate 1 is the one next to the leaf, its issuer. An application's text compiles to
    // five clauses, a disk image's to four, as it has no identifier.
    QString result = QStringLiteral(
        "anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists "
        "and certificate leaf[field.1.2.840.113635.100.6.1.13] exists");
    // Quoting keeps a quote inside the team from ending the string early and turning the rest into
    // further clauses.
    result += QStringLiteral(" and certificate leaf[subject.OU] = ") + quoted(team);
    if (kind == CodeKind::application)
        result += QStringLiteral(" and identifier ") + quoted(QString::fromLatin1(kIdentifier));
    return result;
}

std::optional<CodeRequirement> CodeRequirement::compile(QStringView text)
{
    auto list = tokens(text);
    if (!list || list->isEmpty())
        return std::nullopt;
    return Parser(std::move(*list)).requirement();
}

// Refers to a static that lives until the program ends, so callers may keep the reference.
const QString& CodeRequirement::intermediateMarker()
{
    static const QString oid = QStringLiteral("2.25.36516010153914162116618316136724696210");
    return oid;
}

const QString& CodeRequirement::leafMarker()
{
    static const QString oid = QStringLiteral("2.25.261021809789656905361565623268761441961");
    return oid;
}

}
