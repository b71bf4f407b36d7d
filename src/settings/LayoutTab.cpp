/*
 * Shows the state of the library's layout and turns clicks into library operations. Clicks do not
 * update the controls themselves: the library's signals lead to refresh, which sets every
 * state-dependent control again from the library. Export and restore first ask the view's file
 * picker for a path, and stop without a message if none comes back. Their failures are reported
 * through the view.
 */
#include "LayoutTab.h"

#include "library/Library.h"
#include "model/Persistence.h"
#include "settings/FilePicker.h"
#include "settings/FormSection.h"
#include "settings/GlassButton.h"
#include "settings/PickerMenu.h"
#include "settings/SettingsStyle.h"
#include "settings/SettingsView.h"
#include "settings/TextBlock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimeZone>

#include <cmath>

namespace tessera {

namespace {

constexpr int kButtonSpacing = 8;

// The object name identifies the button independently of its translated text, which the
// constructor sets later.
GlassButton* button(const QString& name, const QString& text)
{
    auto* made = new GlassButton(text);
    made->setObjectName(name);
    return made;
}

// Buttons side by side in one row, with the room left over between the `split`-th and the next.
QWidget* buttonRow(std::initializer_list<GlassButton*> buttons, int split)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kButtonSpacing);
    int index = 0;
    for (GlassButton* each : buttons) {
        // `split` counts the buttons before the gap. For restoreOrder, undo and redo with a split
        // of 1, the stretch goes in just before undo, so the last two sit at the far end.
        if (index++ == split)
            layout->addStretch(1);
        layout->addWidget(each);
    }
    // The loop never reaches a split equal to the number of buttons. Two buttons with a split of 2
    // get their stretch here, after both, and stay together at the leading side.
    if (split >= int(buttons.size()))
        layout->addStretch(1);
    return row;
}

}

QString LayoutTab::proposedExportName(const QDateTime& time)
{
    // The UTC date can differ from the local one: 2024-05-04 23:30 at five hours behind UTC gives
    // "Tessera 2024-05-05.json".
    return QStringLiteral("Tessera ") + time.toUTC().date().toString(Qt::ISODate) + QStringLiteral(".json");
}

LayoutTab::LayoutTab(SettingsView& view, QWidget* parent)
    : GroupedForm(parent)
    , m_view(view)
    , m_stats(new QLabel)
    , m_reimport(button(QStringLiteral("reimport"), {}))
    , m_picker(nullptr)
    , m_restoreOrder(button(QStringLiteral("restoreOrder"), {}))
    , m_undo(button(QStringLiteral("undo"), {}))
    , m_redo(button(QStringLiteral("redo"), {}))
    , m_export(button(QStringLiteral("exportLayout"), {}))
    , m_restore(button(QStringLiteral("restoreBackup"), {}))
    , m_clearHistory(button(QStringLiteral("clearHistory"), {}))
{
    const Language language = view.language();
    Library& library = view.library();

    FormSection* edit = addSection(language(Message::editApps), language(Message::sortingHelp));
    m_stats->setObjectName(QStringLiteral("layoutStats"));
    // Plain text keeps QLabel from interpreting the string as markup.
    m_stats->setTextFormat(Qt::PlainText);
    SettingsStyle::makeSecondary(m_stats);
    m_statsRow = edit->addRow(language(Message::originalLaunchpad), m_stats);
    m_reimport->setText(language(Message::reimport));
    m_reimportRow = edit->addRow(language(Message::restoreInstalled), m_reimport);
    TextBlock* none = FormSection::text(language(Message::noLegacy));
    none->setObjectName(QStringLiteral("noLegacy"));
    SettingsStyle::makeSecondary(none);
    m_noLegacy = none;
    m_noLegacyRow = edit->addRow(none);
    // Made here and not in the initializer list, since it needs the library and the language. It
    // applies the chosen arrangement itself, so it has no connection below.
    m_picker = new PickerMenu(library, language);
    m_picker->setObjectName(QStringLiteral("arrangeBy"));
    edit->addRow(language(Message::reorderOnce), m_picker);
    m_restoreOrder->setText(language(Message::restoreOrder));
    m_undo->setText(language(Message::undo));
    m_redo->setText(language(Message::redo));
    edit->addRow(buttonRow({m_restoreOrder, m_undo, m_redo}, 1));

    FormSection* privacy = addSection(language(Message::privacy), language(Message::backupHelp));
    m_export->setText(language(Message::exportLayout));
    m_restore->setText(language(Message::restoreBackup));
    privacy->addRow(buttonRow({m_export, m_restore}, 2));
    m_clearHistory->setText(language(Message::clearHistory));
    privacy->addRow(language(Message::usageHistory), m_clearHistory);

    // The handlers ask the view for the library on each click and keep no state of their own.
    connect(m_reimport, &GlassButton::clicked, this, [this] { m_view.library().reset(Library::Reset::toLegacy); });
    connect(m_restoreOrder, &GlassButton::clicked, this, [this] { m_view.library().reset(Library::Reset::toDefaults); });
    connect(m_undo, &GlassButton::clicked, this, [this] { m_view.library().undo(); });
    connect(m_redo, &GlassButton::clicked, this, [this] { m_view.library().redo(); });
    connect(m_export, &GlassButton::clicked, this, &LayoutTab::exportFile);
    connect(m_restore, &GlassButton::clicked, this, &LayoutTab::loadFile);
    // No undo entry and no change callback: the history is no part of the layout.
    connect(m_clearHistory, &GlassButton::clicked, this, [this] { m_view.library().clearActivity(); });

    // One slot serves all three signals, because refresh reads everything afresh and so does not
    // depend on which came or in what order.
    connect(&library, &Library::legacyChanged, this, &LayoutTab::refresh);
    connect(&library, &Library::historyChanged, this, &LayoutTab::refresh);
    connect(&library, &Library::fileChanged, this, &LayoutTab::refresh);
    // Has to come after all the rows are made: refresh uses the row pointers, which have no value
    // until the sections above are built.
    refresh();
}

void LayoutTab::refresh()
{
    const Library& library = m_view.library();
    const std::optional<Grid>& legacy = library.legacy();
    // Without a legacy layout the label keeps its last text, which does not show because its row
    // is hidden below.
    if (legacy)
        m_stats->setText(m_view.language()(Message::layoutStats, qint64(legacy->pages.size()), qint64(legacy->folders().size())));
    // Either the statistics and reimport rows are visible or the note that there is no legacy
    // layout, never both.
    m_statsRow->setVisible(legacy.has_value());
    m_reimportRow->setVisible(legacy.has_value());
    m_noLegacyRow->setVisible(!legacy.has_value());
    m_undo->setEnabled(!library.undoStack().isEmpty());
    m_redo->setEnabled(!library.redoStack().isEmpty());
    m_clearHistory->setEnabled(!library.file().activity.isEmpty());
}

void LayoutTab::exportFile()
{
    const Language language = m_view.language();
    // The clock gives seconds and QDateTime takes whole milliseconds: 1700000000.25 becomes
    // 1700000000250. Rounding avoids losing a millisecond when the product falls just short of a
    // whole number.
    const qint64 now = std::llround(m_view.clock().wallTime() * 1000.0);
    const QString name = proposedExportName(QDateTime::fromMSecsSinceEpoch(now, QTimeZone::utc()));
    const std::optional<QString> target = m_view.filePicker().chooseExportTarget(window(), language, name);
    if (!target)
        return;
    // The layout is read after the picker has returned, so the file holds the layout as it is
    // then. Only the layout is passed on, not the settings or the usage history.
    const FileResult<void> written = Persistence::exportLayout(m_view.library().file().layout, *target);
    if (!written)
        m_view.report(written.error().reason);
}

void LayoutTab::loadFile()
{
    const Language language = m_view.language();
    const std::optional<QString> source = m_view.filePicker().chooseImportFile(window(), language);
    if (!source)
        return;
    // Whatever went wrong, the user is told the same: the file is not a layout this can restore.
    FileResult<ArrangementState> read = Persistence::importLayout(*source);
    // The file is read in full before the library is touched, so a file that fails to import
    // leaves the current layout as it was.
    if (!read) {
        m_view.report(language(Message::importError));
        return;
    }
    // The lambda refers to the local `read` and moves the layout out of it. The edit must
    // therefore run before this method returns, and `read` must not be used for its layout
    // afterwards.
    const Library::Edit edit = m_view.library().update([&read](ArrangementState& layout) { layout = std::move(*read); });
    // A restore that cannot be applied yet would otherwise do nothing without a word.
    if (edit == Library::Edit::refused)
        m_view.report(language(Message::unavailable));
}

}
