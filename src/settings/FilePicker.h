#pragma once

#include "model/Language.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace tessera {

// The file panels of the settings window: Qt's own dialogs (not the desktop's, whose look and
// behaviour differ between desktops), run modally over `parent` with their texts in `language`.
// Tests put a fake in its place, so that no dialog waits for a person.
class FilePicker {
public:
    FilePicker() = default;
    virtual ~FilePicker() = default;
    FilePicker(const FilePicker&) = delete;
    FilePicker& operator=(const FilePicker&) = delete;

    // Folders and application bundles to scan; several may be chosen. Empty when cancelled.
    virtual QList<QUrl> chooseSources(QWidget* parent, Language language);
    // Where to write a layout file, proposing `name`; nothing when cancelled.
    virtual std::optional<QString> chooseExportTarget(QWidget* parent, Language language, const QString& name);
    // One layout file to read; nothing when cancelled.
    virtual std::optional<QString> chooseImportFile(QWidget* parent, Language language);

    // The dialogs as the choices above run them.
    static std::unique_ptr<QFileDialog> sourcesDialog(QWidget* parent, Language language);
    static std::unique_ptr<QFileDialog> exportDialog(QWidget* parent, Language language, const QString& name);
    static std::unique_ptr<QFileDialog> importDialog(QWidget* parent, Language language);
    // "/Applications" when it exists, else the home folder.
    static QString sourcesStart();
};

}
