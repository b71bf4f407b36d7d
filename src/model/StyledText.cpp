/*
 * Turns inline Markdown emphasis into runs of styled text in a single pass. Plain characters
 * gather in a buffer, which goes to the run collector with the styles in force whenever a style
 * opens or closes. A stack of open delimiters settles which style a closing delimiter ends, and
 * the two style flags follow that stack.
 */
#include "StyledText.h"

namespace tessera {
namespace {

bool isAsciiPunctuation(QChar c)
{
    // Unicode classes "$", "+" and similar as symbols, so both tests are needed to cover ASCII
    // punctuation.
    return c.unicode() < 0x80 && (c.isPunct() || c.isSymbol());
}

bool isPunctuation(QChar c)
{
    return c.isPunct() || c.isSymbol();
}

// Collects the runs, joining text of the same style.
class Runs {
public:
    void append(const QString& text, bool bold, bool italic)
    {
        if (text.isEmpty())
            return;
        if (!m_text.runs.isEmpty() && m_text.runs.last().bold == bold && m_text.runs.last().italic == italic)
            m_text.runs.last().text += text;
        else
            m_text.runs.append(TextRun{text, bold, italic});
    }

    StyledText take() { return std::move(m_text); }

private:
    StyledText m_text;
};

}

StyledText StyledText::plain(const QString& text)
{
    StyledText styled;
    if (!text.isEmpty())
        styled.runs.append(TextRun{text, false, false});
    return styled;
}

std::optional<StyledText> StyledText::fromInlineMarkdown(QStringView markdown)
{
    Runs runs;
    QString pending;
    bool bold = false;
    bool italic = false;
    // Open delimiters, innermost last: "**", "__", "*" or "_".
    QList<QString> open;
    // Must run before a style flag changes, since the buffered text belongs to the style that held
    // until then.
    const auto flush = [&] {
        runs.append(pending, bold, italic);
        pending.clear();
    };

    const qsizetype size = markdown.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = markdown[i];
        if (c == u'\\' && i + 1 < size && isAsciiPunctuation(markdown[i + 1])) {
            pending += markdown[i + 1];
            i += 2;
            continue;
        }
        if (c != u'*' && c != u'_') {
            pending += c;
            ++i;
            continue;
        }

        qsizetype end = i;
        while (end < size && markdown[end] == c)
            ++end;
        qsizetype remaining = end - i;
        // The start and end of the text count as white space.
        const QChar before = i > 0 ? markdown[i - 1] : QChar(u' ');
        const QChar after = end < size ? markdown[end] : QChar(u' ');
        const bool leftFlanking =
            !after.isSpace() && (!isPunctuation(after) || before.isSpace() || isPunctuation(before));
        const bool rightFlanking =
            !before.isSpace() && (!isPunctuation(before) || after.isSpace() || isPunctuation(after));
        // An underscore inside a word, as in "snake_case", flanks on both sides and so neither
        // opens nor closes.
        const bool canOpen = c == u'*' ? leftFlanking : leftFlanking && (!rightFlanking || isPunctuation(before));
        const bool canClose = c == u'*' ? rightFlanking : rightFlanking && (!leftFlanking || isPunctuation(after));

        // One run can close several styles: for "***a***" the stack holds "**" and "*", so the
        // last three stars end italic first, then bold.
        while (canClose && remaining > 0) {
            qsizetype opener = open.size() - 1;
            while (opener >= 0 && open[opener][0] != c)
                --opener;
            if (opener < 0)
                break;
            // In "*a _b* c_" the star finds its opener below "_", and the whole text is refused.
            if (opener != open.size() - 1)
                return std::nullopt; // it would close across another style
            const qsizetype length = open[opener].size();
            if (remaining < length)
                break;
            flush();
            (length == 2 ? bold : italic) = false;
            open.removeLast();
            remaining -= length;
        }
        // What closing left over may open a style; runs of four or more stay as text. With three,
        // bold goes on the stack before italic.
        if (canOpen && remaining > 0 && remaining <= 3) {
            flush();
            if (remaining >= 2) {
                if (bold)
                    return std::nullopt;
                bold = true;
                open.append(QString(2, c));
                remaining -= 2;
            }
            if (remaining == 1) {
                if (italic)
                    return std::nullopt;
                italic = true;
                open.append(QString(1, c));
                remaining = 0;
            }
        }
        pending += QString(remaining, c);
        i = end;
    }
    // "**a*" ends here: one star cannot close two, so bold is still open.
    if (!open.isEmpty())
        return std::nullopt;
    flush();
    return runs.take();
}

QString StyledText::plainText() const
{
    QString text;
    for (const TextRun& run : runs)
        text += run.text;
    return text;
}

}
