/*
 * Answers questions about a tab from one constant table, with the tab's enum value as the index. A
 * new tab therefore needs an entry in the enum, in the table and in the list that all() returns,
 * in the same order. fromRawValue reverses rawValue by searching that list.
 */
#include "PreferenceTab.h"

#include <array>

namespace tessera {
namespace {

struct TabFacts {
    QStringView rawValue;
    Message name;
    QStringView symbol;
};

// Indexed by PreferenceTab::Case.
constexpr std::array<TabFacts, 7> kFacts = {{
    {u"general", Message::general, u"gearshape"},
    {u"shortcuts", Message::shortcuts, u"hand.draw"},
    {u"appearance", Message::appearance, u"circle.lefthalf.filled"},
    {u"apps", Message::apps, u"square.grid.2x2"},
    {u"layout", Message::layout, u"rectangle.3.group"},
    {u"help", Message::help, u"questionmark.circle"},
    {u"about", Message::about, u"info.circle"},
}};

const TabFacts& facts(PreferenceTab tab)
{
    // No range check: apps is 3 and reads the fourth entry, so reordering only the enum or the
    // table would mix up the tabs.
    return kFacts[static_cast<int>(tab)];
}

}

const QList<PreferenceTab>& PreferenceTab::all()
{
    static const QList<PreferenceTab> tabs = {general, shortcuts, appearance, apps, layout, help, about};
    return tabs;
}

std::optional<PreferenceTab> PreferenceTab::fromRawValue(QStringView text)
{
    // The match is exact and case-sensitive, so "General" finds nothing.
    for (const PreferenceTab tab : all())
        if (facts(tab).rawValue == text)
            return tab;
    return std::nullopt;
}

QString PreferenceTab::rawValue() const
{
    return facts(*this).rawValue.toString();
}

QString PreferenceTab::name(const Language& language) const
{
    return language(facts(*this).name);
}

QString PreferenceTab::symbol() const
{
    return facts(*this).symbol.toString();
}

}
