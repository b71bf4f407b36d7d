/*
 * Builds the tab that lists the catalogued applications under a filter, with the scanned sources
 * below, and keeps both in step with the library. The filter text and the hidden-only choice live
 * in SettingsView: the controls write them there, its signals lead back to showFilter, and publish
 * passes them to the model. A new catalog or changed aliases need prepare before publish, while
 * other changes of the file only publish. Clicks reported by the delegate become a reveal or a
 * library edit, and the edit returns as a file change. Copies of the last aliases and sources tell
 * which work can be skipped.
 */
#include "AppsTab.h"

#include "library/IconVault.h"
#include "library/Library.h"
#include "settings/AppListModel.h"
#include "settings/AppRowDelegate.h"
#include "settings/CatalogIcon.h"
#include "settings/FilePicker.h"
#include "settings/GlassButton.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsStyle.h"
#include "settings/SettingsView.h"
#include "settings/SymbolButton.h"
#include "settings/SymbolIcon.h"
#include "settings/TextBlock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tessera {

namespace {

constexpr QMargins kMargins(20, 10, 20, 18);
constexpr int kSpacing = 12;
constexpr int kRowSpacing = 8;
constexpr int kListRadius = 14;
constexpr int kEmptyTop = 60;
constexpr double kSymbolSize = 13;

// A path on one line, cut in the middle when it does not fit; always left to right.
class PathLabel : public QWidget {
public:
    PathLabel(QString path, QWidget* parent)
        : QWidget(parent)
        , m_path(std::move(path))
    {
        setFont(SettingsStyle::callout());
        // Ignored lets the layout give the label whatever width is left, so a long path is
        // shortened instead of widening the window.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // The full path, however much of it the label has room to show.
    const QString& path() const { return m_path; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_path), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(SettingsStyle::primary(palette()));
        // The window's direction picks the side the path stands on; the text itself still runs
        // left to right.
        const int side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(rect(), side | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceLeftToRight,
                         fontMetrics().elidedText(m_path, Qt::ElideMiddle, width()));
    }

private:
    QString m_path;
};

// The list's ground: a faint rounded fill behind the rows.
class ListGround : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = SettingsStyle::quaternary(palette());
        // Halves the opacity the colour already has: an alpha of 0.1 is painted at 0.05.
        fill.setAlphaF(fill.alphaF() * 0.5f);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), kListRadius, kListRadius);
    }
};

// A borderless button that is only a symbol, in the secondary colour (dimmer while disabled).
SymbolButton* symbolButton(const QString& symbol, const QString& toolTip, QWidget* parent)
{
    // The button has no text, so the tooltip also serves as its name for screen readers.
    auto* button = new SymbolButton({}, symbol, kSymbolSize, SettingsStyle::secondary, parent);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    return button;
}

// A local file is shown as a plain path, any other address as the whole URL.
QString pathOf(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

}

// CatalogIcon gets a function that asks the host for the vault, so the vault is looked up when it
// is needed and not while the tab is built. The two symbol buttons start as null and are made in
// the body, where the language for their tips is at hand.
AppsTab::AppsTab(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_model(new AppListModel(view.library(), this))
    , m_icons(new CatalogIcon([&host = view.host()]() -> IconVault& { return host.icons(); }, this))
    , m_filter(new QLineEdit(this))
    , m_clear(nullptr)
    , m_onlyHidden(new GlassButton({}, this))
    , m_refresh(nullptr)
    , m_addSource(new GlassButton({}, this))
    , m_showAll(new GlassButton({}, this))
    , m_sources(new QScrollArea(this))
    , m_sourceRows(nullptr)
{
    const Language language = view.language();
    Library& library = view.library();
    m_clear = symbolButton(QStringLiteral("xmark.circle.fill"), {}, this);
    m_refresh = symbolButton(QStringLiteral("arrow.clockwise"), language(Message::refreshIcons), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargins);
    layout->setSpacing(kSpacing);

    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(kRowSpacing);
    filterRow->addWidget(new SymbolIcon(QStringLiteral("magnifyingglass"), kSymbolSize, QFont::Normal, SettingsStyle::secondary, this));
    m_filter->setObjectName(QStringLiteral("appFilter"));
    m_filter->setFrame(false);
    m_filter->setFont(SettingsStyle::body());
    m_filter->setPlaceholderText(language(Message::filterApps));
    m_filter->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldColors = m_filter->palette();
    // A clear base and no frame let the field blend into the row beside its magnifying glass.
    fieldColors.setColor(QPalette::Base, Qt::transparent);
    fieldColors.setColor(QPalette::PlaceholderText, SettingsStyle::secondary(fieldColors));
    m_filter->setPalette(fieldColors);
    filterRow->addWidget(m_filter, 1);
    m_clear->setObjectName(QStringLiteral("clearFilter"));
    filterRow->addWidget(m_clear);
    m_onlyHidden->setObjectName(QStringLiteral("onlyHidden"));
    m_onlyHidden->setCheckable(true);
    m_onlyHidden->setText(language(Message::hidden));
    filterRow->addWidget(m_onlyHidden);
    m_refresh->setObjectName(QStringLiteral("refreshIcons"));
    filterRow->addWidget(m_refresh);
    layout->addLayout(filterRow);

    layout->addWidget(makeList(), 1);

    auto* header = new QHBoxLayout;
    m_addSource->setObjectName(QStringLiteral("addSource"));
    m_addSource->setText(language(Message::addSource));
    header->addWidget(m_addSource);
    header->addStretch(1);
    m_showAll->setObjectName(QStringLiteral("showAll"));
    header->addWidget(m_showAll);
    layout->addLayout(header);

    m_sources->setObjectName(QStringLiteral("sources"));
    m_sources->setFrameShape(QFrame::NoFrame);
    m_sources->setWidgetResizable(true);
    m_sources->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sources->viewport()->setAutoFillBackground(false);
    SettingsStyle::thinScrollBar(m_sources);
    // Made without a parent: the scroll area takes ownership in setWidget. Its layout is kept in
    // m_sourceRows, which rebuildSources empties and fills.
    auto* sourceSheet = new QWidget;
    sourceSheet->setAutoFillBackground(false);
    m_sourceRows = new QVBoxLayout(sourceSheet);
    m_sourceRows->setContentsMargins(0, 0, 0, 0);
    m_sourceRows->setSpacing(0);
    m_sources->setWidget(sourceSheet);
    layout->addWidget(m_sources);

    auto* footer = new TextBlock(language(Message::scanningHelp), this);
    footer->setObjectName(QStringLiteral("scanningHelp"));
    footer->setFont(SettingsStyle::callout());
    SettingsStyle::makeSecondary(footer);
    layout->addWidget(footer);

    // The field emits textEdited for typing only, not for setText, so showFilter can write the
    // text back without starting a loop.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString& text) { m_view.setAppFilter(text); });
    connect(m_clear, &SymbolButton::clicked, this, [this] { m_view.setAppFilter({}); });
    connect(m_onlyHidden, &GlassButton::toggled, this, [this](bool on) { m_view.setOnlyHidden(on); });
    connect(m_refresh, &SymbolButton::clicked, this, &AppsTab::refreshIcons);
    connect(m_addSource, &GlassButton::clicked, this, &AppsTab::addSource);
    // Empties the whole hidden set of the layout, including identifiers the filter does not list
    // at the moment.
    connect(m_showAll, &GlassButton::clicked, this, [this] {
        m_view.library().update([](ArrangementState& layout) { layout.hidden.clear(); });
    });
    connect(&view, &SettingsView::appFilterChanged, this, &AppsTab::showFilter);
    connect(&view, &SettingsView::onlyHiddenChanged, this, &AppsTab::showFilter);
    connect(&library, &Library::catalogChanged, this, &AppsTab::catalogChanged);
    connect(&library, &Library::fileChanged, this, &AppsTab::libraryFileChanged);
    connect(&library, &Library::scanningChanged, this, [this] { m_refresh->setEnabled(!m_view.library().scanning()); });
    connect(&library, &Library::inaccessibleChanged, this, &AppsTab::rebuildSources);
    connect(m_icons, &CatalogIcon::arrived, this, &AppsTab::iconArrived);

    // The signals tell of changes only, so the state at opening is read once here. The aliases are
    // noted along with prepare, and prepare runs before showFilter, which ends by publishing the
    // list.
    m_refresh->setEnabled(!library.scanning());
    m_preparedAliases = library.file().layout.aliases;
    m_model->prepare();
    rebuildSources();
    showFilter();
}

AppsTab::~AppsTab() = default;

QWidget* AppsTab::makeList()
{
    // The list and the pane for an empty list lie in one layout with equal stretch; publish shows
    // one and hides the other, so the visible one fills the ground.
    auto* ground = new ListGround(this);
    auto* layout = new QVBoxLayout(ground);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_list = new QListView(ground);
    m_list->setObjectName(QStringLiteral("applications"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Every row has the delegate's fixed height, so the view can measure one row and need not ask
    // for thousands.
    m_list->setUniformItemSizes(true);
    // Rows take no selection, focus or editing; they respond only through the buttons that the
    // delegate handles.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // In pixels, because the list scrolls per pixel: 49 / 2 gives 24, so about two steps move one
    // row.
    m_list->verticalScrollBar()->setSingleStep(AppRowDelegate::kRowHeight / 2);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    SettingsStyle::thinScrollBar(m_list);
    m_list->setModel(m_model);
    m_delegate = new AppRowDelegate(*m_model, *m_icons, m_view.language(), m_list);
    m_list->setItemDelegate(m_delegate);
    // Installed on the viewport, not on the list: a scroll area's contents are painted through
    // paint events of its viewport.
    m_list->viewport()->installEventFilter(this);
    // The button travels as an int and is cast back to the enum in rowClicked.
    connect(m_delegate, &AppRowDelegate::clicked, this,
            [this](int row, AppRowDelegate::Button button) { rowClicked(row, int(button)); });
    layout->addWidget(m_list, 1);

    m_emptyPane = new QWidget(ground);
    auto* emptyLayout = new QVBoxLayout(m_emptyPane);
    emptyLayout->setContentsMargins(0, kEmptyTop, 0, 0);
    m_empty = new TextBlock({}, m_emptyPane);
    m_empty->setObjectName(QStringLiteral("noApps"));
    m_empty->setAlignment(Qt::AlignHCenter);
    SettingsStyle::makeSecondary(m_empty);
    emptyLayout->addWidget(m_empty);
    emptyLayout->addStretch(1);
    layout->addWidget(m_emptyPane, 1);
    return ground;
}

// The filter as the view holds it, shown in the controls, and the list that follows from it.
void AppsTab::showFilter()
{
    const QString& filter = m_view.appFilter();
    // Skipped when the text is already the same, as it is while typing, because setText would move
    // the cursor to the end.
    if (m_filter->text() != filter)
        m_filter->setText(filter);
    // Shown for any text at all, spaces too: they filter nothing but can still be cleared.
    m_clear->setVisible(!filter.isEmpty());
    {
        // A checkable button emits toggled for setChecked too, which would send the view its own
        // value again.
        const QSignalBlocker blocker(m_onlyHidden);
        m_onlyHidden->setChecked(m_view.onlyHidden());
    }
    publish();
}

// Runs after every change that can alter the list: the filter, the hidden-only choice, the catalog
// or the file. It expects prepare to have run for the current catalog and aliases.
void AppsTab::publish()
{
    m_model->publish(m_view.appFilter(), m_view.onlyHidden() ? AppMatcher::Keep::hiddenOnly : AppMatcher::Keep::all);
    // Rows left after filtering, so a filter that matches nothing brings up the empty pane as
    // well.
    const bool empty = m_model->rowCount() == 0;
    const Language language = m_view.language();
    // The wording follows the hidden-only switch and not the filter, and it is set even while the
    // pane is out of sight.
    m_empty->setText(language(m_view.onlyHidden() ? Message::noHiddenApps : Message::noApps));
    m_list->setVisible(!empty);
    m_emptyPane->setVisible(empty);
    refreshHeader();
}

void AppsTab::refreshHeader()
{
    const QSet<QString>& hidden = m_view.library().file().layout.hidden;
    // Counted in the layout, not in the catalog.
    m_showAll->setText(m_view.language()(Message::showAll, qint64(hidden.size())));
    m_showAll->setVisible(!hidden.isEmpty());
}

void AppsTab::catalogChanged()
{
    // Comes before publish, since a search looks only at the texts and order that were prepared.
    m_model->prepare();
    // Requests for copies that are gone would wait for ever.
    m_icons->forgetRequests();
    publish();
}

void AppsTab::libraryFileChanged()
{
    const LibraryFile& file = m_view.library().file();
    // Of the changes to the file only new aliases need the costlier prepare. Hiding an
    // application, for example, leaves them equal and goes straight to publish.
    if (file.layout.aliases != m_preparedAliases) {
        m_preparedAliases = file.layout.aliases;
        m_model->prepare();
    }
    publish();
    // Compared with the sources last shown, so that an edit elsewhere in the file does not rebuild
    // their rows.
    if (file.settings.customSources != m_shownSources)
        rebuildSources();
}

// The vault is reset and the pending requests are forgotten before the scan starts, so rows
// painted from then on ask for their icons anew.
void AppsTab::refreshIcons()
{
    m_view.host().icons().reset();
    m_icons->forgetRequests();
    m_view.library().refresh(Library::Refresh::manual);
}

void AppsTab::rowClicked(int row, int button)
{
    // The row is only a number and is checked against the list as it stands now, before the model
    // is asked for it.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const AppListModel::Row& shown = m_model->row(row);
    // Revealing uses the path of the copy the row shows; hiding and showing use the application's
    // identifier. Revealing changes nothing in the library, so it returns before the edit.
    if (AppRowDelegate::Button(button) == AppRowDelegate::Button::reveal) {
        m_view.host().reveal(shown.path);
        return;
    }
    // Copied: the edit publishes a new list.
    const QString id = shown.shown.id;
    if (shown.hidden)
        m_view.library().unhide(id);
    else
        m_view.library().hide(id);
}

void AppsTab::addSource()
{
    const QList<QUrl> chosen = m_view.filePicker().chooseSources(window(), m_view.language());
    // Nothing chosen, as when the dialog is cancelled, is not an error and brings no message.
    if (chosen.isEmpty())
        return;
    // Nobody sees the library's notice while the launcher is hidden: the window says it.
    if (!m_view.library().addSources(chosen))
        m_view.report(m_view.language()(Message::selectSource));
}

// Runs when the list of sources has changed and also when the set of inaccessible ones has, since
// each row's symbol depends on that set.
void AppsTab::rebuildSources()
{
    const Library& library = m_view.library();
    // Taken as a copy, which libraryFileChanged later compares with the file to see whether the
    // rows are out of date.
    m_shownSources = library.file().settings.customSources;
    while (QLayoutItem* item = m_sourceRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Language language = m_view.language();
    QWidget* sheet = m_sources->widget();
    for (const QUrl& source : m_shownSources) {
        auto* row = new QWidget(sheet);
        row->setFixedHeight(kSourceRowHeight);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(kRowSpacing);
        // A source the library could not get into has a warning triangle in place of the folder.
        const bool unreadable = library.inaccessible().contains(source);
        auto* symbol = new SymbolIcon(unreadable ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("folder"),
                                      kSymbolSize, QFont::Normal,
                                      unreadable ? SettingsStyle::warning : SettingsStyle::secondary, row);
        rowLayout->addWidget(symbol);
        rowLayout->addWidget(new PathLabel(pathOf(source), row), 1);
        SymbolButton* remove = symbolButton(QStringLiteral("minus.circle"), language(Message::stopScanning), row);
        // The button holds its own copy of the URL, not a position, so it still names the right
        // source if the order has changed. Equal entries are all removed together.
        connect(remove, &SymbolButton::clicked, this, [this, source] {
            m_view.library().configure([&source](Preferences& settings) { settings.customSources.removeAll(source); });
        });
        rowLayout->addWidget(remove);
        m_sourceRows->addWidget(row);
    }
    // Keeps the rows at the top of the sheet. It is a layout item without a widget, which code
    // that walks this layout has to expect.
    m_sourceRows->addStretch(1);
    const int count = int(m_shownSources.size());
    // The area grows by one row height for each source up to the limit, and beyond that it
    // scrolls. With no sources it is hidden altogether.
    m_sources->setFixedHeight(std::min(kSourceRowHeight * count, kSourceListLimit));
    m_sources->setVisible(count > 0);
}

// The symbol and the remove button of each source row, from top to bottom.
QList<std::pair<SymbolIcon*, SymbolButton*>> AppsTab::sourceRows() const
{
    QList<std::pair<SymbolIcon*, SymbolButton*>> rows;
    for (int i = 0; i < m_sourceRows->count(); ++i) {
        QWidget* row = m_sourceRows->itemAt(i)->widget();
        // The closing stretch has no widget and is passed over.
        if (!row)
            continue;
        rows.append({row->findChild<SymbolIcon*>(), row->findChild<SymbolButton*>()});
    }
    return rows;
}

// Rows that are at least partly in view, from top to bottom; none while the list is empty or
// hidden.
QList<int> AppsTab::visibleRows() const
{
    QList<int> rows;
    const int count = m_model->rowCount();
    if (count == 0 || !m_list->isVisible())
        return rows;
    const QRect area = m_list->viewport()->rect();
    // Two probes, at the top and bottom edge of the viewport, find the range without a look at
    // each row.
    const QModelIndex first = m_list->indexAt(QPoint(area.center().x(), area.top()));
    const QModelIndex last = m_list->indexAt(QPoint(area.center().x(), area.bottom()));
    const int from = first.isValid() ? first.row() : 0;
    // Below the last row there is no index. Three rows of 49 fill 147 pixels of a viewport 400
    // high, so the lower probe misses and the range runs to row 2, the last.
    const int to = last.isValid() ? last.row() : count - 1;
    for (int row = from; row <= to; ++row)
        rows.append(row);
    return rows;
}

// A picture that came after its row was painted: only rows that show its copy paint again.
void AppsTab::iconArrived(const QString& path)
{
    // Does not stop at the first match, as more than one row may show the same path. Rows out of
    // view are left alone: they ask for their picture when they are painted.
    for (const int row : visibleRows())
        if (m_model->row(row).path == path)
            m_list->update(m_model->index(row));
}

bool AppsTab::eventFilter(QObject* watched, QEvent* event)
{
    // Just before the rows paint: pictures of rows no longer in view are let go, so a row that
    // comes back asks for its icon again.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Paint) {
        // Gathered anew at each paint, so the set follows scrolling, filtering and resizing
        // without a signal for any of them.
        QSet<QString> paths;
        for (const int row : visibleRows())
            paths.insert(m_model->row(row).path);
        m_icons->keepOnly(paths);
    }
    // The paint event is passed on and not consumed; returning true for it here would leave the
    // list unpainted.
    return QWidget::eventFilter(watched, event);
}

void AppsTab::changeEvent(QEvent* event)
{
    // A new appearance is a new icon for every application; the launcher resets its cache then.
    if (event->type() == QEvent::PaletteChange)
        m_icons->forgetRequests();
    QWidget::changeEvent(event);
}

}
