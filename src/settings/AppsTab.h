#pragma once

#include <QList>
#include <QMap>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListView;
class QScrollArea;
class QVBoxLayout;

namespace tessera {

class AppListModel;
class AppRowDelegate;
class CatalogIcon;
class GlassButton;
class SettingsView;
class SymbolButton;
class SymbolIcon;
class TextBlock;

// The Apps tab: every catalogued application with its icon, name and location, filtered by
// text or down to the hidden ones, each revealed in the file manager or hidden and shown again;
// a refresh of every icon; and the sources scanned besides the standard folders.
class AppsTab : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSourceRowHeight = 25;
    static constexpr int kSourceListLimit = 72;

    explicit AppsTab(SettingsView& view, QWidget* parent = nullptr);
    ~AppsTab() override;

    QLineEdit* filterField() const { return m_filter; }
    SymbolButton* clearButton() const { return m_clear; }
    GlassButton* hiddenToggle() const { return m_onlyHidden; }
    SymbolButton* refreshButton() const { return m_refresh; }
    QListView* list() const { return m_list; }
    AppListModel& model() const { return *m_model; }
    AppRowDelegate& delegate() const { return *m_delegate; }
    // Shown instead of the list when it would be empty.
    TextBlock* emptyText() const { return m_empty; }
    GlassButton* addSourceButton() const { return m_addSource; }
    GlassButton* showAllButton() const { return m_showAll; }
    // Shown only while there are sources of the user's.
    QScrollArea* sourceList() const { return m_sources; }
    // Per source, in order: its symbol and its remove button.
    QList<std::pair<SymbolIcon*, SymbolButton*>> sourceRows() const;

    // Runs the panel that adds sources.
    void addSource();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeList();
    void publish();
    void libraryFileChanged();
    void catalogChanged();
    void refreshIcons();
    void rowClicked(int row, int button);
    void showFilter();
    void rebuildSources();
    void refreshHeader();
    void iconArrived(const QString& path);
    QList<int> visibleRows() const;

    SettingsView& m_view;
    AppListModel* m_model;
    CatalogIcon* m_icons;
    AppRowDelegate* m_delegate = nullptr;
    QLineEdit* m_filter;
    SymbolButton* m_clear;
    GlassButton* m_onlyHidden;
    SymbolButton* m_refresh;
    QListView* m_list = nullptr;
    QWidget* m_emptyPane = nullptr;
    TextBlock* m_empty = nullptr;
    GlassButton* m_addSource;
    GlassButton* m_showAll;
    QScrollArea* m_sources;
    QVBoxLayout* m_sourceRows;
    // What the folded names were made from, to tell when they must be made again.
    QMap<QString, QString> m_preparedAliases;
    QList<QUrl> m_shownSources;
};

}
