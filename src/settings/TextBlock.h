#pragma once

#include <QHash>
#include <QList>
#include <QTextLayout>
#include <QWidget>

#include <memory>

namespace tessera {

struct StyledText;

// Plain text wrapped over as many lines as it needs, never cut. Unlike a label, every paragraph
// runs in the widget's direction, so a translated text that starts with a Latin name ("Tessera
// …" in Arabic) still reads right to left. Styled text gets its bold and italic stretches as
// character formats of the same plain text, never through markup.
class TextBlock : public QWidget {
    Q_OBJECT

public:
    explicit TextBlock(const QString& text = {}, QWidget* parent = nullptr);
    ~TextBlock() override;

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setText(const StyledText& text);
    // The bold and italic stretches of the text shown.
    const QList<QTextLayout::FormatRange>& formats() const { return m_formats; }
    // The horizontal alignment: the leading side unless told otherwise.
    void setAlignment(Qt::Alignment alignment);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The text laid out in lines for a width of the contents, kept for the last width asked.
    const QTextLayout& linesFor(int width) const;
    void forget();

    Qt::Alignment m_alignment = Qt::AlignLeading;
    QString m_text;
    QList<QTextLayout::FormatRange> m_formats;
    // Layouts ask for the same few heights many times over, and shaping the text is what costs.
    mutable QHash<int, int> m_heights;
    mutable int m_naturalWidth = -1;
    mutable std::unique_ptr<QTextLayout> m_lines;
    mutable int m_linesWidth = -1;
    mutable qreal m_linesHeight = 0;
};

}
