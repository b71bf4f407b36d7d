#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tessera {

// One of the desktop's icon themes, indexed once, with the themes it inherits: which icon files
// its folders hold, looked up the way the freedesktop icon theme rules look them up (the theme,
// the themes it inherits in order, "hicolor", then the loose pictures of the icon folders). Only
// folder listings and the themes' index files are read, each index as a bounded regular file
// and parsed by GLib's key file reader; the icon files themselves are the caller's to read.
// Once made it only answers, so threads may share it.
class IconTheme {
public:
    // Where themes live, in lookup order: "icons" in XDG_DATA_HOME, ~/.icons, "icons" in each
    // folder of XDG_DATA_DIRS, then /usr/share/pixmaps (for loose pictures).
    static QStringList baseFolders();

    // The theme `name` below the base folders; a theme that none of them holds leaves "hicolor".
    static IconTheme load(const QString& name, const QStringList& baseFolders = IconTheme::baseFolders());

    // The file of the icon that serves a square of `pixels` best: a folder of exactly that size
    // in the first theme that has the icon at all, else that theme's nearest size; then the
    // loose pictures. Nothing when no folder holds the name.
    [[nodiscard]] std::optional<QString> find(QStringView iconName, int pixels) const;

    // The themes indexed, in lookup order.
    QStringList themes() const;

    // Index files larger than this are refused.
    static constexpr qint64 kMaxIndexBytes = 1024 * 1024;

private:
    enum class Type { fixed, scalable, threshold };

    struct Folder {
        Type type = Type::threshold;
        int size = 0;
        int minSize = 0;
        int maxSize = 0;
        int threshold = 2;
        int scale = 1;

        bool matches(int pixels) const;
        int distance(int pixels) const;
    };

    struct File {
        int folder;  // index into the theme's folders
        int order;   // folder, then base folder, then extension: lower is looked at first
        QString path;
    };

    struct Theme {
        QString name;
        QList<Folder> folders;
        QHash<QString, QList<File>> files; // by icon name
    };

    void add(const QString& name, const QStringList& baseFolders, int depth);

    QList<Theme> m_themes;
    QHash<QString, QString> m_loose;
};

}
