/*
 * Builds a modal dialog from its content and turns the ways of answering it into one response
 * number. Clicks, Return and Escape end in done() with kFirstButton plus the index of a button,
 * and exec() returns that number. The buttons are created in the order of the content, so
 * m_buttons and m_content.buttons share their indices; only the placement in the row is reversed.
 * Without a cancel button, Escape and closing the window leave the alert open.
 */
#include "Alert.h"

#include "library/BundleIcon.h"
#include "platform/Bundle.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace tessera {
namespace {

constexpr int kIconSide = 64;
constexpr int kMargin = 20;
constexpr int kRowSpacing = 16;
constexpr int kColumnSpacing = 8;
// The text column's width; the texts wrap within it.
constexpr int kTextWidth = 300;

// A button's title shown as it is: "&" would otherwise mark a shortcut letter.
QString plainTitle(const QString& title)
{
    QString text = title;
    // "Save & Quit" becomes "Save && Quit", which the button draws with a single sign.
    return text.replace(u'&', QStringLiteral("&&"));
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Set before the text, since a label otherwise guesses the format and would render tags found
    // in it.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFixedWidth(kTextWidth);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

// The alert's icon, else the running application's, else the desktop's generic one.
QPixmap iconPixmap(const QImage& icon, qreal ratio)
{
    // Device pixels: a side of 64 at a ratio of 1.5 needs 96. Setting the ratio on the pixmap
    // below brings it back to 64 in the layout.
    const int pixels = int(std::ceil(kIconSide * ratio));
    QImage image = icon;
    if (image.isNull()) {
        const Bundle& bundle = Bundle::main();
        const std::optional<QImage> own = bundle.path().isEmpty() ? std::nullopt : BundleIcon::read(bundle.path(), pixels);
        image = own ? *own : BundleIcon::generic(pixels);
    }
    QPixmap pixmap = QPixmap::fromImage(image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}

Alert::Alert(Content content, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_content(std::move(content))
{
    // Modality has to be set before the dialog is shown; on a visible window it takes no effect
    // until the next show.
    setWindowModality(Qt::ApplicationModal);
    setLayoutDirection(m_content.direction);
    setWindowTitle(QString());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(kRowSpacing);
    // The dialog keeps to the size its layout asks for, so the user cannot resize it and it fits
    // the wrapped texts.
    row->setSizeConstraint(QLayout::SetFixedSize);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setFixedSize(kIconSide, kIconSide);
    icon->setPixmap(iconPixmap(m_content.icon, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(kColumnSpacing);
    row->addLayout(column);

    QLabel* message = plainLabel(m_content.message, this);
    message->setObjectName(QStringLiteral("message"));
    QFont bold = message->font();
    bold.setWeight(QFont::Bold);
    message->setFont(bold);
    column->addWidget(message);

    if (!m_content.informative.isEmpty()) {
        QLabel* informative = plainLabel(m_content.informative, this);
        informative->setObjectName(QStringLiteral("informative"));
        QFont smaller = informative->font();
        smaller.setPointSizeF(smaller.pointSizeF() * 0.92);
        informative->setFont(smaller);
        column->addWidget(informative);
    }

    if (m_content.field) {
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("field"));
        m_field->setFixedSize(kFieldWidth, kFieldHeight);
        m_field->setText(m_content.field->text);
        m_field->setPlaceholderText(m_content.field->placeholder);
        column->addSpacing(4);
        column->addWidget(m_field, 0, Qt::AlignLeading);
    }

    // The first button stands at the trailing end, where the eye ends, the second before it, and
    // a third apart at the leading end, so that it is not pressed for one of the others.
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(kColumnSpacing);
    column->addSpacing(kColumnSpacing);
    column->addLayout(buttons);
    for (qsizetype i = 0; i < m_content.buttons.size(); ++i) {
        const Button& item = m_content.buttons.at(i);
        auto* button = new QPushButton(plainTitle(item.title), this);
        button->setObjectName(QStringLiteral("button%1").arg(kFirstButton + i));
        // Return belongs to the alert, not to whichever button has the keyboard.
        button->setAutoDefault(false);
        // The same condition as for Return in keyPressEvent(), so the button that looks like the
        // default is the one the key chooses. Change both together.
        button->setDefault(i == 0 && item.role != Role::destructive);
        if (item.role == Role::destructive) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::ButtonText, QColor(0xd7, 0x26, 0x1e));
            button->setPalette(palette);
        }
        // Computed for each button and captured by value, so every click reports its own number:
        // the second button gives 1001.
        const int response = kFirstButton + int(i);
        connect(button, &QPushButton::clicked, this, [this, response] { done(response); });
        m_buttons.append(button);
    }
    if (m_buttons.size() < 3)
        buttons->addStretch(1);
    // Added from last to first. Two buttons give stretch, second, first; three give third,
    // stretch, second, first. A right-to-left direction mirrors the row.
    for (qsizetype i = m_buttons.size() - 1; i >= 0; --i) {
        buttons->addWidget(m_buttons.at(i));
        if (i == 2)
            buttons->addStretch(1);
    }
}

QPushButton* Alert::button(int response) const
{
    // 1001 gives index 1, while 999 gives -1 and fails the range check.
    const qsizetype index = response - kFirstButton;
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

std::optional<int> Alert::cancelResponse() const
{
    // With several cancel buttons the first one counts.
    for (qsizetype i = 0; i < m_content.buttons.size(); ++i) {
        if (m_content.buttons.at(i).role == Role::cancel)
            return kFirstButton + int(i);
    }
    return std::nullopt;
}

void Alert::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter carries KeypadModifier, which must not make it count as a combination.
    // Keys held with another modifier go on to QDialog.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (!m_content.buttons.isEmpty() && m_content.buttons.first().role != Role::destructive)
            done(kFirstButton);
        // The key is consumed even when nothing was chosen, so that QDialog does not act on it
        // with rules of its own.
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        if (const std::optional<int> cancel = cancelResponse())
            done(*cancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

void Alert::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_field) {
        m_field->setFocus(Qt::OtherFocusReason);
        m_field->selectAll();
        return;
    }
    // The keyboard starts on the first button that does no harm, so that Space cannot destroy.
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        // If every button is destructive, the loop ends without moving the focus.
        if (m_content.buttons.at(i).role != Role::destructive) {
            m_buttons.at(i)->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// QDialog::reject() is not called on purpose: it would end the alert with 0, which is no button's
// number. Without a cancel button nothing happens and the window stays.
void Alert::reject()
{
    if (const std::optional<int> cancel = cancelResponse())
        done(*cancel);
}

}
