/*
 * Builds Qt's own file dialogs, runs them and reduces the answer to paths or URLs. One helper sets
 * what all of them share, each factory adds its mode, filter and labels, and each choosing method
 * runs the dialog of its factory. The choosing methods hold the dialog in a unique_ptr, so it is
 * gone when they return and does not pile up under its Qt parent.
 */
#include "FilePicker.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tessera {

namespace {

// The dialog has two owners, the returned pointer and its Qt parent, so a caller must let go of it
// before the parent is destroyed.
std::unique_ptr<QFileDialog> dialog(QWidget* parent, Language language, const QString& title)
{
    auto panel = std::make_unique<QFileDialog>(parent, title);
    // Set before everything else, because the option decides which kind of dialog the later
    // settings apply to. sourcesDialog also relies on it: only Qt's widget dialog has child views
    // to search.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setLayoutDirection(language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight);
    panel->setLocale(QLocale(language.identifier()));
    panel->setWindowModality(Qt::WindowModal);
    return panel;
}

// Layout files are JSON; one filter, so that the dialog offers nothing else.
void onlyJson(QFileDialog& panel)
{
    panel.setNameFilter(QStringLiteral("JSON (*.json)"));
}

std::optional<QString> chosenFile(QFileDialog& panel)
{
    // exec runs its own event loop and returns when the dialog closes; anything but acceptance
    // counts as no choice.
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = panel.selectedFiles();
    if (files.isEmpty() || files.constFirst().isEmpty())
        return std::nullopt;
    return files.constFirst();
}

}

QString FilePicker::sourcesStart()
{
    const QString applications = QStringLiteral("/Applications");
    // A plain file of that name fails the test as well as a missing one, and the dialog then
    // starts in the home folder.
    return QFileInfo(applications).isDir() ? applications : QDir::homePath();
}

std::unique_ptr<QFileDialog> FilePicker::sourcesDialog(QWidget* parent, Language language)
{
    auto panel = dialog(parent, language, language(Message::addSources));
    // A bundle is a folder here, so choosing folders chooses bundles too.
    panel->setFileMode(QFileDialog::Directory);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, language(Message::add));
    panel->setDirectory(sourcesStart());
    // Qt's folder dialog takes one folder unless its views let the user pick several.
    for (QAbstractItemView* view : panel->findChildren<QAbstractItemView*>(QStringLiteral("listView")))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The dialog can switch between its list and its detail view, so both need the same selection
    // mode. The views are found by Qt's internal object names; if none matched, the loops would do
    // nothing and one folder could be chosen.
    for (QAbstractItemView* view : panel->findChildren<QAbstractItemView*>(QStringLiteral("treeView")))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return panel;
}

std::unique_ptr<QFileDialog> FilePicker::exportDialog(QWidget* parent, Language language, const QString& name)
{
    auto panel = dialog(parent, language, language(Message::exportTitle));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    onlyJson(*panel);
    // Added only to a name without a suffix: "layout" comes back as "layout.json".
    panel->setDefaultSuffix(QStringLiteral("json"));
    panel->selectFile(name);
    return panel;
}

std::unique_ptr<QFileDialog> FilePicker::importDialog(QWidget* parent, Language language)
{
    auto panel = dialog(parent, language, language(Message::importTitle));
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFile);
    onlyJson(*panel);
    return panel;
}

QList<QUrl> FilePicker::chooseSources(QWidget* parent, Language language)
{
    const std::unique_ptr<QFileDialog> panel = sourcesDialog(parent, language);
    if (panel->exec() != QDialog::Accepted)
        return {};
    QList<QUrl> chosen;
    // fromLocalFile keeps characters such as # as part of the path, where parsing the text as a
    // URL would start a fragment there.
    for (const QString& path : panel->selectedFiles())
        if (!path.isEmpty())
            chosen.append(QUrl::fromLocalFile(path));
    return chosen;
}

std::optional<QString> FilePicker::chooseExportTarget(QWidget* parent, Language language, const QString& name)
{
    const std::unique_ptr<QFileDialog> panel = exportDialog(parent, language, name);
    return chosenFile(*panel);
}

std::optional<QString> FilePicker::chooseImportFile(QWidget* parent, Language language)
{
    const std::unique_ptr<QFileDialog> panel = importDialog(parent, language);
    return chosenFile(*panel);
}

}
