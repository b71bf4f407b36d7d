/*
 * Builds a made-up desktop for tests from constant name tables: a catalog of applications and a
 * two-page grid of tiles. The two results meet by identifier alone, and for the tables both derive
 * it from the English name with the same function, so a tile finds its entry as long as both walk
 * the same tables. The clock and the calendar stand outside the tables with their identifiers
 * written out in both functions, so a change to one has to be made in the other.
 */
#include "SampleDesktop.h"

#include "LauncherTesting.h"

#include <span>

namespace tessera::test {
namespace {

// A null Arabic name leaves the catalog entry without an Arabic translation.
struct Named {
    const char* name;
    const char* arabic;
};

// These 32 names, with the folder, the clock and the calendar inserted among them, make the 35
// tiles of the first page; adding or removing a name changes how full that page is.
const Named kApps[] = {
    {"Notes", "ملاحظات"}, {"Mail", "البريد"}, {"Maps", "الخرائط"}, {"Music", "الموسيقى"}, {"Photos", "الصور"},
    {"Weather", "الطقس"}, {"Podcasts", nullptr}, {"Books", "الكتب"}, {"Stocks", "الأسهم"}, {"Chess", "الشطرنج"},
    {"Reminders", "التذكيرات"}, {"Contacts", "جهات الاتصال"}, {"Preview", "معاينة"}, {"Safari Technology Preview", nullptr},
    {"Numbers", "نمبرز"}, {"Keynote", "كينوت"}, {"Pages", "بيجز"}, {"GarageBand", nullptr}, {"iMovie", nullptr},
    {"Xcode", nullptr}, {"Terminal", "الطرفية"}, {"Calculator", "الآلة الحاسبة"}, {"Dictionary", "القاموس"},
    {"TextEdit", "محرر النصوص"}, {"Font Book", "دفتر الخطوط"}, {"Home", "المنزل"}, {"Freeform", nullptr},
    {"Shortcuts", "الاختصارات"}, {"Voice Memos", "المذكرات الصوتية"}, {"Translate", "الترجمة"},
    {"Image Capture", nullptr}, {"Stickies", nullptr},
};
// Inside the folder.
const Named kTools[] = {{"Disk Utility", "أداة القرص"}, {"Activity Monitor", "مراقب النشاط"}, {"Console", "وحدة التحكم"},
                        {"Screenshot", "لقطة الشاشة"}, {"System Information", "معلومات النظام"}};
const Named kMore[] = {{"Tips", "تلميحات"}, {"News", "الأخبار"}, {"Passwords", nullptr}};

}

QString desktopID(const char* name)
{
    // "Font Book" becomes com.example.fontbook. Two names that differ only in case or spaces would
    // share one catalog entry.
    return "com.example." + QString(name).toLower().remove(' ');
}

Catalog desktopCatalog()
{
    Catalog catalog;
    // The arrays differ in length and so in type; naming the span type gives the braced list the
    // one element type it needs.
    for (const auto& list : {std::span<const Named>(kApps), std::span<const Named>(kTools), std::span<const Named>(kMore)})
        for (const Named& named : list) {
            AppEntry entry = app(desktopID(named.name), named.name, {QString("/Applications/%1.app").arg(named.name)});
            if (named.arabic)
                entry.localizedNames.insert(Language::arabic, QString::fromUtf8(named.arabic));
            catalog.insert(entry.id, entry);
        }
    AppEntry clock = app("com.apple.clock", "Clock", {"/System/Applications/Clock.app"});
    clock.localizedNames.insert(Language::arabic, QString::fromUtf8("الساعة"));
    catalog.insert(clock.id, clock);
    AppEntry calendar = app("com.apple.ical", "Calendar", {"/System/Applications/Calendar.app"});
    calendar.localizedNames.insert(Language::arabic, QString::fromUtf8("التقويم"));
    catalog.insert(calendar.id, calendar);
    // Two copies: never removable, so it shows no badge.
    catalog[desktopID("Xcode")].copies.append(AppCopy{QUrl::fromLocalFile("/Applications/Xcode-beta.app"), "16.0", 0});
    return catalog;
}

Grid desktopGrid()
{
    QList<Tile> first;
    for (const Named& named : kApps)
        first.append(Tile::app(desktopID(named.name)));
    Tile tools{"group:tools", QString("Utilities"), Message::utilities, {}};
    for (const Named& named : kTools)
        tools.children.append(desktopID(named.name));
    // Inserted in ascending order, so each index is also the final one: the folder stays at 4, the
    // clock at 6 and the calendar at 7, which puts Podcasts at 9.
    first.insert(4, tools);
    first.insert(6, Tile::app("com.apple.clock"));
    first.insert(7, Tile::app("com.apple.ical"));
    QList<Tile> second;
    for (const Named& named : kMore)
        second.append(Tile::app(desktopID(named.name)));
    return Grid{{first, second}};
}

}
