#include "QueryBar.h"

#include "model/Language.h"
#include "view/Glass.h"
#include "view/GlassContent.h"
#include "view/GlyphButton.h"
#include "view/PassiveLabel.h"
#include "view/SymbolView.h"
#include "view/SystemFont.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QStyleOption>

#include <cmath>

namespace tessera {
namespace {

constexpr double kGlassRadius = 18;
constexpr double kFontSize = 14;

}

// The text field. Its caret is hidden by drawing it zero wide, so that text being composed by an
// input method still shows, with its caret, while the field itself is empty.
class QueryBar::Field final : public QLineEdit {
public:
    Field() : Field(FontHolder()) {}

    bool caretShown() const { return m_caret || m_composing; }
    void setCaretShown(bool shown)
    {
        if (m_caret == shown)
            return;
        m_caret = shown;
        update();
    }
    bool composing() const { return m_composing; }

protected:
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        m_composing = !event->preeditString().isEmpty();
        QLineEdit::inputMethodEvent(event);
        update();
    }

private:
    // A line edit lays out its text as it is made. Made inside a holder of its own font, it never
    // lays it out in the application's, whose lookup and font engine the start would pay for.
    struct FontHolder {
        QWidget widget;
        FontHolder() { widget.setFont(systemFont(kFontSize)); }
    };

    explicit Field(FontHolder&& holder) : QLineEdit(&holder.widget)
    {
        // Its own font before it is set free, or it would take up the application's.
        setFont(systemFont(kFontSize));
        setParent(nullptr);
        auto* style = new CaretStyle;
        style->setParent(this);
        setStyle(style);
        setFrame(false);
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
        setTextMargins(0, 0, 0, 0);
        setMinimumSize(1, 1);
        QPalette colours = palette();
        for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
            colours.setColor(role, Qt::transparent);
        colours.setColor(QPalette::Text, Qt::white);
        colours.setColor(QPalette::PlaceholderText, Qt::transparent);
        setPalette(colours);
    }

    class CaretStyle final : public QProxyStyle {
    public:
        int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
        {
            if (metric == PM_TextCursorWidth) {
                // The line edit asks with its panel's option only.
                const QObject* asker = widget ? widget : option ? option->styleObject : nullptr;
                if (const auto* field = dynamic_cast<const Field*>(asker); field && !field->caretShown())
                    return 0;
            }
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    };

    bool m_caret = false;
    bool m_composing = false;
};

QueryBar::QueryBar(Parent parent)
    : Flipped(parent)
    , m_glass(new Glass(Glass::Style::regular, kGlassRadius, this))
    , m_field(new QGraphicsProxyWidget(m_glass->content()))
    , m_editor(new Field)
    , m_lens(new SymbolView(m_glass->content()))
    , m_prompt(new PassiveLabel(m_glass->content()))
    , m_clear(new GlyphButton(QStringLiteral("xmark.circle.fill"), 14, m_glass->content()))
{
    m_field->setWidget(m_editor);
    m_lens->setImage(SymbolImage(QStringLiteral("magnifyingglass"), 13, QFont::DemiBold));
    m_lens->setTintAlpha(0.86);
    m_prompt->setFont(systemFont(kFontSize));
    m_prompt->setColor(QColor::fromRgbF(1, 1, 1, 0.84f));

    QObject::connect(m_editor, &QLineEdit::textEdited, this, [this] { textEdited(); });
    QObject::connect(m_editor, &QLineEdit::returnPressed, this, [this] {
        if (const auto block = submit)
            block();
    });
    m_clear->actionBlock = [this] { reset(false); };
    setNeedsLayout();
}

QLineEdit* QueryBar::editor() const
{
    return m_editor;
}

QString QueryBar::text() const
{
    return m_editor->text();
}

void QueryBar::configure(const Language& language)
{
    m_rightToLeft = language.isRTL();
    const Qt::LayoutDirection direction = m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    m_editor->setLayoutDirection(direction);
    m_editor->setAlignment((m_rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    m_prompt->setDirection(direction);
    m_prompt->setText(language(Message::search));
    m_prompt->sizeToFit();
    m_editor->setAccessibleName(language(Message::searchApps));
    m_clear->accessibilityLabel = language(Message::clearSearch);
    setNeedsLayout();
}

bool QueryBar::hasFieldEditor() const
{
    // The field is the scene's focus item, as a first responder is its window's, active or not.
    return scene() && scene()->focusItem() == m_field;
}

bool QueryBar::composing() const
{
    return m_editor->composing();
}

void QueryBar::focusField()
{
    // The proxy hands its focus on to the widget's focus child, so that comes first.
    m_editor->setFocus(Qt::OtherFocusReason);
    m_field->setFocus(Qt::OtherFocusReason);
}

void QueryBar::updateCaret()
{
    if (!hasFieldEditor())
        return;
    m_editor->setCaretShown(!m_editor->text().isEmpty());
}

void QueryBar::reset(bool silent)
{
    {
        // Text still being composed goes too, without being reported as an edit.
        QScopedValueRollback guard(m_resetting, true);
        if (m_editor->composing() && hasFieldEditor())
            QGuiApplication::inputMethod()->reset();
        m_editor->clear();
    }
    updateCaret();
    setNeedsLayout();
    if (silent)
        return;
    if (!hasFieldEditor()) {
        focusField();
        updateCaret();
    }
    if (const auto block = changed)
        block(QString());
}

void QueryBar::textEdited()
{
    if (m_resetting)
        return;
    setNeedsLayout();
    updateCaret();
    if (const auto block = changed)
        block(m_editor->text());
}

QueryBar::Frames QueryBar::arrange(const QSizeF& bar, const QSizeF& prompt, bool hasText, bool rightToLeft)
{
    const double w = bar.width();
    const double h = bar.height();
    Frames frames;
    frames.glass = QRectF(QPointF(), bar);
    frames.field = QRectF(31, std::round((h - 20) / 2), w - 62, 20);
    const double lead = hasText ? 11 : std::round((w - prompt.width() - 21) / 2);
    frames.lens = QRectF(rightToLeft ? w - lead - 16 : lead, std::round((h - 16) / 2), 16, 16);
    frames.prompt = QRectF(QPointF(rightToLeft ? lead : lead + 20, std::round((h - prompt.height()) / 2)), prompt);
    frames.promptHidden = hasText;
    frames.clear = rightToLeft ? QRectF(4, 0, 26, h) : QRectF(w - 30, 0, 26, h);
    frames.clearHidden = !hasText;
    return frames;
}

void QueryBar::layout()
{
    const Frames frames = arrange(bounds().size(), m_prompt->frame().size(), !m_editor->text().isEmpty(), m_rightToLeft);
    m_glass->setFrame(frames.glass);
    m_field->setGeometry(frames.field);
    m_lens->setFrame(frames.lens);
    m_prompt->setFrame(frames.prompt);
    m_prompt->setHidden(frames.promptHidden);
    m_clear->setFrame(frames.clear);
    m_clear->setHidden(frames.clearHidden);
}

void QueryBar::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!hasFieldEditor())
        focusField();
    updateCaret();
    event->accept();
}

}
