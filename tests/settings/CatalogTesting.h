#pragma once

// A ready library over a catalog the test makes, without any bundle on disk: a scan of its own
// hands the catalog in, with the sources it calls unreadable. The icon cache's counting render
// draws each path in a colour of its own, so pictures tell which copy a row shows.

#include "SettingsTesting.h"

#include "settings/AppListModel.h"
#include "settings/AppRowDelegate.h"
#include "settings/AppsTab.h"
#include "settings/FilePicker.h"
#include "support/TestEnvironment.h"

#include <QListView>


#include <QUrl>

namespace tessera::test {

inline AppEntry generatedApp(const QString& id, const QString& name, const QStringList& paths,
                             const QHash<Language, QString>& localized = {})
{
    AppEntry entry;
    entry.id = id;
    entry.name = name;
    entry.localizedNames = localized;
    entry.added = 1'700'000'000;
    for (const QString& path : paths)
        entry.copies.append(AppCopy{QUrl::fromLocalFile(path), QStringLiteral("1.0"), 1'700'000'000});
    return entry;
}

// The named applications of the tests, and `bulk` more ("Tool 1", "Tool 2", ...), a quarter of
// them with Chinese names. No text Café is found by holds an "e", only its "é".
inline Catalog generatedCatalog(int bulk = 0)
{
    const QList<AppEntry> named = {
        generatedApp(QStringLiteral("org.sample.app2"), QStringLiteral("App 2"), {QStringLiteral("/opt/apps/App 2.app")}),
        generatedApp(QStringLiteral("org.sample.app10"), QStringLiteral("App 10"), {QStringLiteral("/opt/apps/App 10.app")}),
        generatedApp(QStringLiteral("io.caf"), QStringLiteral("Caf\u00e9"), {QStringLiteral("/opt/Caf\u00e9.app")}),
        generatedApp(QStringLiteral("org.sample.notes"), QStringLiteral("Notes"), {QStringLiteral("/opt/apps/Notes.app")},
                     {{Language::chinese, QStringLiteral("笔记")}, {Language::german, QStringLiteral("Notizen")}}),
        generatedApp(QStringLiteral("org.sample.editor"), QStringLiteral("Editor"),
                     {QStringLiteral("/opt/apps/Editor.app"), QStringLiteral("/opt/beta/Editor Nightly.app")}),
        generatedApp(QStringLiteral("org.sample.wechat"), QStringLiteral("微信"), {QStringLiteral("/opt/apps/WeChat.app")}),
        generatedApp(QStringLiteral("org.gnome.calculator"), QStringLiteral("Calculator"),
                     {QStringLiteral("/usr/share/applications/org.gnome.Calculator.desktop")}),
        generatedApp(QStringLiteral("org.sample.markup"), QStringLiteral("<b>x</b>"), {QStringLiteral("/opt/apps/Markup.app")}),
    };
    static const QString chinese = QStringLiteral("云音乐网易会议地图输入法浏览器相册日历");
    Catalog catalog;
    for (const AppEntry& entry : named)
        catalog.insert(entry.id, entry);
    for (int i = 1; i <= bulk; ++i) {
        const QString number = QString::number(i);
        QHash<Language, QString> localized;
        if (i % 4 == 0)
            localized.insert(Language::chinese, chinese.mid(i % 8, 2) + number);
        catalog.insert(QStringLiteral("org.bulk.tool") + number,
                       generatedApp(QStringLiteral("org.bulk.tool") + number, QStringLiteral("Tool ") + number,
                                    {QStringLiteral("/opt/bulk/Tool ") + number + QStringLiteral(".app")}, localized));
    }
    return catalog;
}

// The legacy launcher's database: three pages, two folders at the top level and one page
// holding a folder's second page.
inline QString writeLegacyDatabase(const QString& path)
{
    const char* sql = R"(
CREATE TABLE items (rowid INTEGER PRIMARY KEY ASC, uuid VARCHAR, flags INTEGER, type INTEGER, parent_id INTEGER NOT NULL, ordering INTEGER);
CREATE TABLE apps (item_id INTEGER PRIMARY KEY, title VARCHAR, bundleid VARCHAR);
CREATE TABLE groups (item_id INTEGER PRIMARY KEY, category_id INTEGER, title VARCHAR);
CREATE TABLE dbinfo (key VARCHAR, value VARCHAR);
INSERT INTO items VALUES (1, 'ROOT', 0, 1, 0, 0);
INSERT INTO items VALUES (2, 'P1', 0, 3, 1, 0);
INSERT INTO items VALUES (3, 'P2', 0, 3, 1, 1);
INSERT INTO items VALUES (4, 'P3', 0, 3, 1, 2);
INSERT INTO items VALUES (10, 'N', 0, 4, 2, 0);
INSERT INTO items VALUES (11, 'WORK', 0, 2, 2, 1);
INSERT INTO items VALUES (12, 'WP1', 0, 3, 11, 0);
INSERT INTO items VALUES (13, 'A2', 0, 4, 12, 0);
INSERT INTO items VALUES (14, 'A10', 0, 4, 12, 1);
INSERT INTO items VALUES (20, 'PLAY', 0, 2, 3, 0);
INSERT INTO items VALUES (21, 'W', 0, 4, 20, 0);
INSERT INTO items VALUES (22, 'C', 0, 4, 20, 1);
INSERT INTO items VALUES (30, 'E', 0, 4, 4, 0);
INSERT INTO apps VALUES (10, 'Notes', 'org.sample.notes');
INSERT INTO apps VALUES (13, 'App 2', 'org.sample.app2');
INSERT INTO apps VALUES (14, 'App 10', 'org.sample.app10');
INSERT INTO apps VALUES (21, 'WeChat', 'org.sample.wechat');
INSERT INTO apps VALUES (22, 'Cafe', 'io.caf');
INSERT INTO apps VALUES (30, 'Editor', 'org.sample.editor');
INSERT INTO groups VALUES (11, 0, 'Work');
INSERT INTO groups VALUES (20, 0, 'Play');
INSERT INTO dbinfo VALUES ('launchpad_root', '1');
)";
    test::writeDatabase(path, sql);
    return path;
}

// Whether every row in view paints the icon of the copy it shows.
inline bool iconsShown(AppsTab& tab)
{
    QListView* list = tab.list();
    QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    list->viewport()->render(&image);
    for (int row = 0; row < tab.model().rowCount(); ++row) {
        const QRect rect = list->visualRect(tab.model().index(row));
        if (rect.top() >= list->viewport()->height())
            break;
        const QRect icon = AppRowDelegate::iconRect(rect, list->layoutDirection());
        if (!image.rect().contains(icon.center()))
            break;
        if (QColor::fromRgb(image.pixel(icon.center())) != iconColor(tab.model().row(row).path))
            return false;
    }
    return true;
}

// File panels that answer what the test says and remember what they were asked.
class FakePicker : public FilePicker {
public:
    QList<QUrl> chooseSources(QWidget*, Language) override
    {
        ++sourcePanels;
        return sources;
    }
    std::optional<QString> chooseExportTarget(QWidget*, Language, const QString& name) override
    {
        proposedNames.append(name);
        return target;
    }
    std::optional<QString> chooseImportFile(QWidget*, Language) override
    {
        ++importPanels;
        return target;
    }

    QList<QUrl> sources;
    std::optional<QString> target;
    int sourcePanels = 0;
    int importPanels = 0;
    QStringList proposedNames;
};

// A settings window over a library of a generated catalog, with fake file panels.

class CatalogTest : public SettingsTest {
protected:
    // Sources in this set come back unreadable from every scan.
    QSet<QUrl> m_unreadable;
    std::optional<QString> m_legacyDatabase;

    std::unique_ptr<Library> makeCatalogLibrary(const Catalog& catalog)
    {
        Library::Setup setup;
        setup.storage = m_storage.path();
        setup.clock = &m_clock;
        setup.calendar = [] { return 1'800'000'000.0; };
        setup.legacyDatabase = m_legacyDatabase;
        setup.scan = [catalog, unreadable = m_unreadable](const QList<QUrl>&, const QList<QUrl>& sources,
                                                          AppCatalog::Keychain, Language, const AppCatalog::Places&) {
            ScanResult result{catalog, {}, {}};
            for (const QUrl& source : sources)
                if (unreadable.contains(source))
                    result.inaccessible.insert(source);
            return result;
        };
        return std::make_unique<Library>(std::move(setup));
    }

    SettingsView& openCatalog(PreferenceTab tab, int bulk = 0)
    {
        m_library = makeCatalogLibrary(generatedCatalog(bulk));
        m_library->refresh(Library::Refresh::automatic);
        finishScan(*m_library);
        SettingsView& view = open(tab);
        view.setFilePicker(m_picker);
        return view;
    }

    FakePicker m_picker;
};

}
