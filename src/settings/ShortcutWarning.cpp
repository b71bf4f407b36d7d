/*
 * Lays out a message with a button beside it and a hint below, and fills them from a HotKeyIssue.
 * The constructor fixes the layout, fonts and colours and leaves the texts empty, so setIssue has
 * to run before the widget has anything to say. A click on the button is only passed on as
 * checkAgainClicked.
 */
#include "ShortcutWarning.h"

#include "settings/GlassButton.h"
#include "settings/SettingsStyle.h"
#include "settings/TextBlock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessera {
namespace {
constexpr int kSpacing = 6;
constexpr int kButtonSpacing = 12;
}

ShortcutWarning::ShortcutWarning(QWidget* parent)
    : QWidget(parent)
    , m_message(new TextBlock({}, this))
    , m_checkAgain(new GlassButton({}, this))
    , m_hint(new TextBlock({}, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    auto* row = new QHBoxLayout;
    row->setSpacing(kButtonSpacing);
    QPalette orange = m_message->palette();
    orange.setColor(QPalette::WindowText, SettingsStyle::warning(orange));
    m_message->setPalette(orange);
    m_message->setObjectName(QStringLiteral("issueMessage"));
    // The message's first line sits on the button's baseline: both are in the body font, and
    // the button centres its text in its height.
    const int lineHeight = QFontMetrics(m_message->font()).height();
    m_message->setContentsMargins(0, std::max(0, (m_checkAgain->sizeHint().height() - lineHeight) / 2), 0, 0);
    row->addWidget(m_message, 1, Qt::AlignTop);
    m_checkAgain->setObjectName(QStringLiteral("checkAgain"));
    row->addWidget(m_checkAgain, 0, Qt::AlignTop);
    layout->addLayout(row);
    m_hint->setObjectName(QStringLiteral("issueHint"));
    m_hint->setFont(SettingsStyle::callout());
    SettingsStyle::makeSecondary(m_hint);
    layout->addWidget(m_hint);
    connect(m_checkAgain, &GlassButton::clicked, this, &ShortcutWarning::checkAgainClicked);
}

void ShortcutWarning::setIssue(const HotKeyIssue& issue, Language language)
{
    m_message->setText(issue.message(language));
    const QString again = language(Message::checkAgain);
    // A new label can need another width, so the layout is told to ask again; an unchanged label
    // skips that work.
    if (m_checkAgain->text() != again) {
        m_checkAgain->setText(again);
        m_checkAgain->updateGeometry();
    }
    const std::optional<StyledText> hint = issue.recoveryHint(language);
    if (hint)
        m_hint->setText(*hint);
    // Without a hint the block keeps its earlier text but is hidden, and a hidden widget takes no
    // room in the layout.
    m_hint->setVisible(hint.has_value());
}

}
