/*
 * Builds the help page from a table of symbol and text pairs, followed by a section with a button
 * that leads to another tab. The texts are looked up once, in the constructor, in the view's
 * language at that time. The button changes the selected tab first and then asks the host to show
 * the settings.
 */
#include "HelpTab.h"

#include "settings/FormSection.h"
#include "settings/GlassButton.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsStyle.h"
#include "settings/SettingsView.h"
#include "settings/SymbolIcon.h"
#include "settings/TextBlock.h"

#include <QHBoxLayout>

#include <array>

namespace tessera {

namespace {

constexpr int kSymbolColumn = 24;
constexpr int kSpacing = 12;

// Holds a message key and not a text, so the table can be constexpr and the language is chosen
// when the row is built.
struct Hint {
    QStringView symbol;
    Message text;
};

constexpr std::array<Hint, 5> kHints = {{
    {u"magnifyingglass", Message::searchHelp},
    {u"rectangle.on.rectangle", Message::navigationHelp},
    {u"hand.draw", Message::dragHelp},
    {u"folder", Message::folderHelp},
    {u"eye.slash", Message::editHelp},
}};

}

QWidget* HelpTab::hint(const QString& symbol, const QString& text)
{
    // Made without a parent, so the caller has to put the row into a widget that will own it.
    auto* hint = new QWidget;
    auto* layout = new QHBoxLayout(hint);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    auto* picture = new SymbolIcon(symbol, SettingsStyle::title3().pixelSize(), QFont::Normal, SettingsStyle::accent, hint);
    // The column is as wide as the frame; its height follows the first line of text.
    picture->setFixedSize(kSymbolColumn, QFontMetrics(SettingsStyle::body()).lineSpacing() + 4);
    layout->addWidget(picture, 0, Qt::AlignTop);
    TextBlock* words = FormSection::text(text, hint);
    // The stretch of 1 gives the words all the width the fixed symbol column leaves, which is
    // where they wrap.
    layout->addWidget(words, 1, Qt::AlignTop);
    return hint;
}

HelpTab::HelpTab(SettingsView& view, QWidget* parent)
    : GroupedForm(parent)
    , m_view(view)
    , m_about(new GlassButton({}))
{
    const Language language = view.language();
    FormSection* basics = addSection(language(Message::basics));
    for (const Hint& entry : kHints)
        basics->addRow(hint(entry.symbol.toString(), language(entry.text)));

    FormSection* more = addSection();
    more->addRow(FormSection::text(language(Message::freeLocal)));
    m_about->setObjectName(QStringLiteral("aboutProduct"));
    m_about->setText(language(Message::aboutProduct));
    QWidget* row = more->addRow(m_about);
    // Without an alignment the layout could place the button elsewhere in the row; this holds it
    // at the leading side, which is the right in a right-to-left layout.
    row->layout()->setAlignment(m_about, Qt::AlignLeading | Qt::AlignVCenter);
    // Selecting the About tab replaces this one, button and all, from inside the click.
    connect(m_about, &GlassButton::clicked, this, [this] {
        // Fetched before the selection changes: m_view is read through `this`, which may be gone
        // once setSelected returns, while the local reference does not depend on the tab.
        SettingsHost& host = m_view.host();
        m_view.navigation().setSelected(PreferenceTab::about);
        host.showSettings();
    });
}

}
