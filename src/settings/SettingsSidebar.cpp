/*
 * Builds the sidebar once, in the language the view has at that moment; SettingsView makes a new
 * one when the language changes. A click on a row only writes to the navigation, and the mark
 * moves when SettingsView answers the navigation's signal with refreshSelection. The footer
 * likewise holds no numbers of its own: refreshFooter reads them from the library whenever
 * SettingsView calls it.
 */
#include "SettingsSidebar.h"

#include "library/Library.h"
#include "settings/BusyIndicator.h"
#include "settings/ProductIconView.h"
#include "settings/ProductInfo.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsStyle.h"
#include "settings/SettingsView.h"
#include "settings/SidebarRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessera {

namespace {
constexpr int kIconSide = 42;
}

SettingsSidebar::SettingsSidebar(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_busy(new BusyIndicator(view.clock()))
    , m_stats(new QLabel)
{
    setFixedWidth(kWidth);
    const Language language = view.language();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 18, 12, 18);
    layout->setSpacing(6);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(6, 0, 6, 17);
    headerLayout->setSpacing(9);
    headerLayout->addWidget(new ProductIconView(kIconSide, header));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new QLabel(ProductInfo::main().name, header);
    // Plain text, so that a name with characters that look like markup is shown as it is.
    name->setTextFormat(Qt::PlainText);
    name->setFont(SettingsStyle::headline());
    auto* version = new QLabel(ProductInfo::main().version, header);
    version->setTextFormat(Qt::PlainText);
    version->setFont(SettingsStyle::caption());
    SettingsStyle::makeSecondary(version);
    // Equal stretches above and below centre the two labels beside the taller icon.
    names->addStretch(1);
    names->addWidget(name);
    names->addWidget(version);
    names->addStretch(1);
    headerLayout->addLayout(names, 1);
    layout->addWidget(header);

    for (const PreferenceTab tab : PreferenceTab::all()) {
        auto* row = new SidebarRow(tab, tab.name(language), this);
        // The name does not depend on the language, so SettingsView::rebuild can find the same row
        // again in a new sidebar and return the focus to it.
        row->setObjectName(QStringLiteral("tab-") + tab.rawValue());
        connect(row, &SidebarRow::clicked, this, [this, tab] { m_view.navigation().setSelected(tab); });
        m_rows.append(row);
        layout->addWidget(row);
    }
    layout->addStretch(1);

    auto* footer = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer);
    // The leading padding of 12 points. Layouts mirror their items but not their margins.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // Left-to-right gives 12 left and 0 right, right-to-left the reverse. The direction is read
    // only here, so the view has to set its own before it makes the sidebar.
    footerLayout->setContentsMargins(rightToLeft ? 0 : 12, 0, rightToLeft ? 12 : 0, 0);
    footerLayout->setSpacing(6);
    // The indicator and the label were made before the footer existed; setParent hands them to it.
    m_busy->setParent(footer);
    footerLayout->addWidget(m_busy);
    m_stats->setParent(footer);
    m_stats->setTextFormat(Qt::PlainText);
    m_stats->setFont(SettingsStyle::caption());
    SettingsStyle::makeSecondary(m_stats);
    footerLayout->addWidget(m_stats, 1);
    layout->addWidget(footer);

    // No signal announces the initial state, so both refreshes run once by hand.
    refreshSelection();
    refreshFooter();
}

SidebarRow* SettingsSidebar::row(PreferenceTab tab) const
{
    for (SidebarRow* row : m_rows)
        if (row->tab() == tab)
            return row;
    return nullptr;
}

void SettingsSidebar::refreshSelection()
{
    const PreferenceTab selected = m_view.navigation().selected();
    // Every row is set, which also clears the mark of the row selected before.
    for (SidebarRow* row : m_rows)
        row->setSelected(row->tab() == selected);
}

void SettingsSidebar::refreshFooter()
{
    const Library& library = m_view.library();
    m_busy->setRunning(library.scanning());
    const qint64 apps = library.catalog().size();
    const qint64 pages = library.file().layout.grid.pages.size();
    m_stats->setText(m_view.language()(Message::libraryStats, apps, pages));
}

void SettingsSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The material is nearly transparent, so this only tints the window background behind it.
    painter.fillRect(rect(), SettingsStyle::material(palette()));
}

}
