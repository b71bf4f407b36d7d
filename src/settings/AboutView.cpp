/*
 * Builds the About tab once, then keeps it in step with the update controller. The constructor
 * lays out the product, update and credit sections and connects six controller signals to one
 * refresh, which rereads the controller's state instead of taking values from a signal. Clicks on
 * the switches and the check button go to the controller, and its changes come back through those
 * signals. The copied mark and the opened credit are the view's own state, each changed through a
 * setter that ignores repeats and emits after the widgets are updated. The refresh methods use
 * widgets stored by the row builders, so the rows must exist first.
 */
#include "AboutView.h"

#include "model/TextFormat.h"
#include "settings/FormSection.h"
#include "settings/GlassButton.h"
#include "settings/ProductIconView.h"
#include "settings/SettingsStyle.h"
#include "settings/Switch.h"
#include "settings/SymbolButton.h"
#include "settings/TextBlock.h"
#include "updater/ReleaseNotesLink.h"
#include "updater/TextLink.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tessera {

namespace {

using Kind = UpdateController::Stage::Kind;

constexpr int kHeaderSpacing = 14;
constexpr int kHeaderLines = 6;
constexpr int kVersionSpacing = 5;
constexpr int kLinkSpacing = 17;
constexpr int kUpdateSpacing = 8;
constexpr int kUpdateLines = 4;
constexpr int kCreditSpacing = 9;
// The least width of the credits' name column; the constructor widens it when a name needs more.
constexpr int kLinkColumn = 78;
constexpr QSize kCopyFrame(17, 17);

QFont callout()
{
    return SettingsStyle::font(12);
}

QFont medium()
{
    return SettingsStyle::font(13, QFont::Medium);
}

// Whose words a text is: a translated text runs the language's way, even when it opens with a
// Latin name (a paragraph takes the way of its first strong letter, so a mark sets it); a text
// as the product or a licence writes it keeps its own.
enum class Words { translated, asWritten };

// Prepends U+200F, the right-to-left mark, to translated text in a right-to-left language; other
// text comes back unchanged. The mark is invisible but part of the string, so a label's text can
// differ from the text passed in.
QString paragraph(const QString& text, Words words, Language language)
{
    return words == Words::translated && language.isRTL() ? QChar(0x200F) + text : text;
}

// A text the user can select and copy. A selectable label aligns each paragraph by its own
// direction; the header's lines keep to the window's leading side instead, beside the icon.
QLabel* selectable(const QString& text, Words words, Language language, QWidget* parent)
{
    auto* label = new QLabel(paragraph(text, words, language), parent);
    // QLabel guesses the format by default; plain text keeps angle brackets in a name or a licence
    // from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

// AlignAbsolute stops Qt from mirroring left and right by layout direction, so the side chosen
// here is final. Call it after selectable(), whose alignment it replaces.
void keepLeading(QLabel* label, Language language)
{
    label->setAlignment((language.isRTL() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
}

// Takes the palette so that setCopied() can pass it to setSymbol() as a function, just as it
// passes SettingsStyle::secondary.
QColor success(const QPalette& palette)
{
    return SettingsStyle::isDark(palette) ? QColor(48, 209, 88) : QColor(40, 167, 69);
}

}

// The updater and the clock are held by reference and must outlive the view; the product and the
// link opener are held by value.
AboutView::AboutView(UpdateController& updater, Language language, Clock& clock, const ProductInfo& product, LinkOpener links,
                     QWidget* parent)
    : GroupedForm(parent)
    , m_updater(updater)
    , m_language(language)
    , m_clock(clock)
    , m_product(product)
    , m_links(std::move(links))
{
    setObjectName(QStringLiteral("about"));
    FormSection* first = addSection();
    first->addRow(header());
    first->addRow(linkRow());

    FormSection* update = addSection({}, language(Message::updateHelp));
    update->addRow(updateRow());
    m_automatic = new Switch;
    m_automatic->setObjectName(QStringLiteral("autoDownload"));
    update->addRow(language(Message::autoDownload), m_automatic);
    m_onQuit = new Switch;
    m_onQuit->setObjectName(QStringLiteral("installOnQuit"));
    // Keeps the widget that addRow() returns, because refresh() enables and disables the row
    // rather than the switch alone.
    m_onQuitRow = update->addRow(language(Message::installOnQuit), m_onQuit);
    connect(m_automatic, &Switch::clicked, this, [this](bool on) { m_updater.setAutomatic(on); });
    connect(m_onQuit, &Switch::clicked, this, [this](bool on) { m_updater.setOnQuit(on); });

    FormSection* credits = addSection(language(Message::credits));
    // The names line up in one column, as wide as the widest one needs.
    int linkWidth = kLinkColumn;
    // Measured before any entry is built, since creditEntry() fixes its column to the final width.
    // Each probe is a temporary link that is never shown. With hints of 60, 95 and 82 the column
    // becomes 95; with all of them below 78 it stays 78.
    for (const Credit credit : Credit::all()) {
        TextLink probe(credit.rawValue(), QStringLiteral("arrow.up.right"), TextLink::SymbolSide::trailing, QUrl());
        probe.setFont(medium());
        linkWidth = std::max(linkWidth, probe.sizeHint().width());
    }
    // creditEntry() appends to m_entries in this order, and the lookups index that list by the
    // credit's case value, so Credit::all() must list the cases from 0 upward without gaps.
    for (const Credit credit : Credit::all())
        credits->addRow(creditEntry(credit, linkWidth));

    // The braced list deduces a single pointer type, so a signal added here must have the same
    // signature as the others.
    for (const auto signal : {&UpdateController::stageChanged, &UpdateController::lastCheckChanged,
                              &UpdateController::availableVersionChanged, &UpdateController::pendingChanged,
                              &UpdateController::automaticChanged, &UpdateController::onQuitChanged})
        connect(&m_updater, signal, this, &AboutView::refresh);
    // Runs last: it dereferences the switches, the summary, the check button and the link row, and
    // looks up an entry for every credit.
    refresh();
}

AboutView::~AboutView() = default;

QWidget* AboutView::header()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kHeaderSpacing);
    auto* icon = new ProductIconView(kIconSide, row);
    icon->setAccessibleName(QString());
    layout->addWidget(icon, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(kHeaderLines);
    QLabel* name = selectable(m_product.name, Words::asWritten, m_language, row);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(SettingsStyle::font(25, QFont::Bold));
    keepLeading(name, m_language);
    lines->addWidget(name);

    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(kVersionSpacing);
    QLabel* version
        = selectable(m_language(Message::versionBuild, m_product.version, m_product.build), Words::translated, m_language, row);
    version->setObjectName(QStringLiteral("version"));
    version->setFont(SettingsStyle::body());
    keepLeading(version, m_language);
    versionRow->addWidget(version);
    m_copy = new SymbolButton({}, QStringLiteral("doc.on.doc"), 13, SettingsStyle::secondary, row);
    m_copy->setObjectName(QStringLiteral("copyVersion"));
    m_copy->setMinimumFrame(kCopyFrame);
    m_copy->setToolTip(m_language(Message::copyVersion));
    m_copy->setAccessibleName(m_language(Message::copyVersion));
    connect(m_copy, &SymbolButton::clicked, this, &AboutView::copyVersion);
    versionRow->addWidget(m_copy);
    // Takes up the rest of the line, so the copy button stays next to the version.
    versionRow->addStretch(1);
    lines->addLayout(versionRow);

    QLabel* copyright = selectable(m_product.copyright, Words::asWritten, m_language, row);
    copyright->setObjectName(QStringLiteral("copyright"));
    copyright->setFont(callout());
    copyright->setWordWrap(true);
    keepLeading(copyright, m_language);
    SettingsStyle::makeSecondary(copyright);
    lines->addWidget(copyright);
    layout->addLayout(lines, 1);
    return row;
}

// Lays the row out as website, stretch, suite. The release notes link is left to
// refreshReleaseNotes(), which inserts it at index 1 and so depends on this order.
QWidget* AboutView::linkRow()
{
    auto* row = new QWidget;
    // Set on the row so that its links can inherit it, including the release notes link, which is
    // created later with this row as its parent.
    row->setFont(callout());
    m_linkRow = new QHBoxLayout(row);
    m_linkRow->setContentsMargins(0, 0, 0, 0);
    m_linkRow->setSpacing(kLinkSpacing);
    auto* site = new TextLink(m_language(Message::website), QStringLiteral("globe"), TextLink::SymbolSide::leading,
                              website(m_language), m_links, row);
    site->setObjectName(QStringLiteral("website"));
    m_linkRow->addWidget(site);
    m_linkRow->addStretch(1);
    auto* suite = new TextLink(QStringLiteral("Brenvale ↗"), QString(), TextLink::SymbolSide::trailing, m_product.suite, m_links, row);
    suite->setObjectName(QStringLiteral("suite"));
    m_linkRow->addWidget(suite);
    return row;
}

QWidget* AboutView::updateRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kUpdateSpacing);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(kUpdateLines);
    TextBlock* title = FormSection::text(m_language(Message::softwareUpdate), row);
    title->setFont(medium());
    lines->addWidget(title);
    m_summary = FormSection::text({}, row);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setFont(callout());
    SettingsStyle::makeSecondary(m_summary);
    lines->addWidget(m_summary);
    layout->addLayout(lines, 1);
    // Starts without a label, since refresh() chooses between checking and viewing; a click calls
    // check() in both cases.
    m_check = new GlassButton({}, row);
    m_check->setObjectName(QStringLiteral("checkUpdates"));
    connect(m_check, &GlassButton::clicked, this, [this] { m_updater.check(); });
    layout->addWidget(m_check, 0, Qt::AlignVCenter);
    return row;
}

// Puts the linked name, the purpose and a button labelled with the licence on one line, with a
// hidden notice below. It also registers the button and the notice in m_entries, so it must run
// once per credit, in the order of Credit::all().
QWidget* AboutView::creditEntry(Credit credit, int linkWidth)
{
    auto* entry = new QWidget;
    entry->setObjectName(QStringLiteral("credit-") + credit.rawValue());
    auto* lines = new QVBoxLayout(entry);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(kCreditSpacing);
    auto* row = new QHBoxLayout;
    row->setSpacing(kCreditSpacing);
    auto* link = new TextLink(credit.rawValue(), QStringLiteral("arrow.up.right"), TextLink::SymbolSide::trailing, credit.source(),
                              m_links, entry);
    link->setFont(medium());
    // The cast avoids an integer division, which would turn a ratio below 1 into 0.
    link->setSymbolScale(qreal(SettingsStyle::caption().pixelSize()) / medium().pixelSize());
    auto* column = new QWidget(entry);
    // The fixed width goes on a wrapper rather than on the link, so the link keeps its own size
    // and the space after it is not part of the link.
    column->setFixedWidth(linkWidth);
    auto* columnLayout = new QHBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(link, 0, Qt::AlignLeading | Qt::AlignVCenter);
    columnLayout->addStretch(1);
    row->addWidget(column);
    auto* purpose = new QLabel(m_language(credit.purpose()), entry);
    purpose->setTextFormat(Qt::PlainText);
    purpose->setFont(callout());
    SettingsStyle::makeSecondary(purpose);
    row->addWidget(purpose);
    row->addSpacing(2);
    row->addStretch(1);
    const QString licence = credit.licence(m_language);
    auto* disclosure = new SymbolButton(licence, QStringLiteral("chevron.down"), SettingsStyle::caption().pixelSize(),
                                        SettingsStyle::primary, entry);
    disclosure->setObjectName(QStringLiteral("disclosure-") + credit.rawValue());
    disclosure->setFont(callout());
    // The visible text is the licence alone, which several credits can share, so the accessible
    // name puts the credit's name first.
    disclosure->setAccessibleName(credit.rawValue() + QStringLiteral(" · ") + licence);
    // Clicking the open credit collapses it, and clicking another one replaces it, so at most one
    // notice is open. The credit is captured by value because the parameter is gone by the time of
    // a click.
    connect(disclosure, &SymbolButton::clicked, this, [this, credit] {
        setExpanded(m_expanded == credit ? std::nullopt : std::optional<Credit>(credit));
    });
    row->addWidget(disclosure);
    lines->addLayout(row);

    QLabel* notice = selectable({}, Words::asWritten, m_language, entry);
    notice->setObjectName(QStringLiteral("notice-") + credit.rawValue());
    notice->setFont(callout());
    notice->setWordWrap(true);
    notice->hide();
    lines->addWidget(notice);
    m_entries.append({disclosure, notice});
    return entry;
}

// QList::value() gives a default Entry for an index out of range, so the result is then null.
SymbolButton* AboutView::disclosure(Credit credit) const
{
    return m_entries.value(int(Credit::Case(credit))).disclosure;
}

// Asks isHidden(), the label's own flag, rather than isVisible(), which is also false while a
// parent is not shown. An opened notice is thus found even before the tab appears.
QLabel* AboutView::notice(Credit credit) const
{
    QLabel* label = m_entries.value(int(Credit::Case(credit))).notice;
    return label && !label->isHidden() ? label : nullptr;
}

void AboutView::setExpanded(std::optional<Credit> credit)
{
    if (credit == m_expanded)
        return;
    m_expanded = credit;
    refreshCredits();
    emit expandedChanged();
}

// Sets every entry from m_expanded, so opening one credit closes the previous one in the same
// pass. refresh() calls this too, so an open notice is also read again when the controller signals
// a change.
void AboutView::refreshCredits()
{
    for (const Credit credit : Credit::all()) {
        const Entry& entry = m_entries.at(int(Credit::Case(credit)));
        const bool open = m_expanded == credit;
        entry.disclosure->setSymbol(open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), SettingsStyle::primary);
        entry.disclosure->setAccessibleDescription(m_language(open ? Message::expanded : Message::collapsed));
        // Read again each time it opens: nothing is kept.
        if (open) {
            // SQLite's notice and the general one are translated; a licence file is as written.
            const QString text = credit.notice(m_language);
            // A credit with a licence file can still yield the general notice; the comparison
            // catches that case, so the text is marked as translated.
            const bool translated = !credit.licenceFile() || text == m_language(Message::mitNotice);
            entry.notice->setText(paragraph(text, translated ? Words::translated : Words::asWritten, m_language));
        }
        entry.notice->setVisible(open);
    }
}

QString AboutView::summary(const UpdateController::Stage& stage, double lastCheck, const std::optional<UpdateVersion>& available,
                           Language language)
{
    // Empty when no version is available; the downloading and ready texts are then formed with an
    // empty version.
    const QString offered = available ? available->description() : QString();
    switch (stage.kind) {
    case Kind::idle:
        // Zero stands for no check yet; any other value is shown as a relative time.
        if (lastCheck == 0)
            return language(Message::notChecked);
        return language(Message::lastChecked, TextFormat::relativeDateTime(lastCheck, language.identifier()));
    case Kind::checking:
        return language(Message::checking);
    case Kind::current:
        return language(Message::upToDate);
    case Kind::downloading:
        return language(Message::downloading, offered);
    case Kind::verifying:
        return language(Message::verifying);
    case Kind::ready:
        return language(Message::versionReady, offered);
    case Kind::waiting:
    case Kind::installing:
        return language(Message::preparing);
    case Kind::opened:
        return language(Message::imageOpened);
    case Kind::failed:
        return language(Message::updateIncomplete);
    }
    return {};
}

// resolved() follows the rules for relative URLs: the page name replaces whatever follows the last
// slash of the root's path.
QUrl AboutView::website(Language language)
{
    const QUrl root = UpdateVersion::siteRoot();
    return language.isChinese() ? root : root.resolved(QUrl(QStringLiteral("en.html")));
}

// Name "App", version "1.4" and build "210" give "App 1.4 (210)". The format is the same in every
// language, unlike the version line on screen.
QString AboutView::versionText(const ProductInfo& product)
{
    return product.name + u' ' + product.version + QStringLiteral(" (") + product.build + u')';
}

// A copy that fails also takes down the mark of an earlier click, and a reset is scheduled either
// way.
void AboutView::copyVersion()
{
    const QString text = versionText(m_product);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    // The copy counts only when the clipboard gives the text back.
    setCopied(clipboard->text() == text);
    // Drops the timers that are done, so the list does not grow with every click. A later click
    // does not extend the mark: with clicks at 0 and 1, the timer due at 1.5 clears it, and the
    // one due at 2.5 finds nothing to change.
    m_resets.remove_if([](const Clock::Timer& timer) { return !timer.isActive(); });
    m_resets.push_back(m_clock.after(kCopiedFor, [this] { setCopied(false); }));
}

void AboutView::setCopied(bool copied)
{
    if (copied == m_copied)
        return;
    m_copied = copied;
    if (copied)
        m_copy->setSymbol(QStringLiteral("checkmark"), success);
    else
        m_copy->setSymbol(QStringLiteral("doc.on.doc"), SettingsStyle::secondary);
    emit copiedChanged();
}

// Points the link at the available version, or else at the installed one. When neither gives a
// version, the row goes without the link.
void AboutView::refreshReleaseNotes()
{
    std::optional<UpdateVersion> version = m_updater.availableVersion();
    if (!version)
        version = UpdateVersion::parse(m_product.version);
    // Most refreshes do not change the version, so the existing widget is kept instead of being
    // rebuilt.
    if (m_releaseNotes && version && m_releaseNotes->version() == *version)
        return;
    if (m_releaseNotes) {
        // deleteLater() destroys the link when control returns to the event loop, so it is hidden
        // and taken out of the layout at once. That also restores the indexes that the insertion
        // below counts on.
        m_releaseNotes->hide();
        m_linkRow->removeWidget(m_releaseNotes);
        m_releaseNotes->deleteLater();
        m_releaseNotes = nullptr;
    }
    if (!version)
        return;
    m_releaseNotes = new ReleaseNotesLink(*version, m_language, m_links, m_linkRow->parentWidget());
    m_releaseNotes->setObjectName(QStringLiteral("releaseNotes"));
    // Index 1 lies between the website link and the stretch.
    m_linkRow->insertWidget(1, m_releaseNotes);
    m_releaseNotes->show();
}

void AboutView::refresh()
{
    m_summary->setText(summary(m_updater.stage(), m_updater.lastCheck(), m_updater.availableVersion(), m_language));
    const PreparedUpdatePointer& pending = m_updater.pending();
    m_check->setText(m_language(pending && pending->inPlace() ? Message::viewUpdate : Message::checkUpdates));
    {
        // Blocks the switch's signals while the controller's value is shown, so the update cannot
        // come back as a user's click.
        const QSignalBlocker blocker(m_automatic);
        m_automatic->setChecked(m_updater.automatic());
    }
    {
        const QSignalBlocker blocker(m_onQuit);
        m_onQuit->setChecked(m_updater.onQuit());
    }
    // Without automatic checks there is nothing to install at quit; the value stays as stored.
    m_onQuitRow->setEnabled(m_updater.automatic());
    refreshReleaseNotes();
    refreshCredits();
}

}
