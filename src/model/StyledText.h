#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tessera {

// One stretch of text in one style.
struct TextRun {
    QString text;
    bool bold = false;
    bool italic = false;

    bool operator==(const TextRun&) const = default;
};

// Text with bold and italic stretches, for texts that carry a little emphasis. It holds no
// markup: whoever draws it sets the styles on plain text, never through rich text.
struct StyledText {
    // Adjacent runs differ in style; no run is empty.
    QList<TextRun> runs;

    // Unstyled text.
    static StyledText plain(const QString& text);

    // Inline Markdown emphasis: "**" or "__" for bold, "*" or "_" for italic, nested, with
    // backslash escapes of punctuation; delimiters follow the flanking rules of CommonMark, and a
    // delimiter that can neither open nor close stays as text. Nothing when the markup does not
    // parse: an opened style left open, a style opened inside itself, or one closed across another.
    [[nodiscard]] static std::optional<StyledText> fromInlineMarkdown(QStringView markdown);

    QString plainText() const;

    bool operator==(const StyledText&) const = default;
};

}
