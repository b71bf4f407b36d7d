/*
 * Checks a decoded backup before its layout is used as an arrangement. The checks run in a fixed
 * order and stop at the first failure, which is returned as a `corrupt` error naming the place
 * and, for a limit, the bound. A layout that passes is returned unchanged, so nothing is trimmed
 * or repaired here.
 */
#include "model/LayoutBackup.h"

#include "model/Graphemes.h"

namespace tessera {
namespace {

FileError corrupt(const QString& reason)
{
    return FileError{FileError::Kind::corrupt, reason};
}

// A name within the limit. Every character takes at least one code unit, so a short text needs no count.
bool withinNameLimit(const QString& text)
{
    // The first test is enough for up to 80 code units. Longer text may still pass, for example 80
    // letters that each carry a combining accent, which make 160 units.
    return text.size() <= kNameLimit || Graphemes::count(text) <= kNameLimit;
}

}

FileResult<ArrangementState> LayoutBackup::validated() const
{
    // Comes first, so that a backup in another format is reported as such and not by whichever
    // field happens to differ.
    if (format != kFormat)
        return corrupt(QStringLiteral("format: %1 is not %2").arg(format).arg(kFormat));
    const GridSize& size = layout.size;
    // Columns and rows are tested separately, where `isValid` would not tell which of them is
    // wrong.
    if (size.columns < GridSize::kMinColumns || size.columns > GridSize::kMaxColumns)
        return corrupt(QStringLiteral("layout.size.columns: %1 is outside %2 to %3")
                           .arg(size.columns).arg(GridSize::kMinColumns).arg(GridSize::kMaxColumns));
    if (size.rows < GridSize::kMinRows || size.rows > GridSize::kMaxRows)
        return corrupt(QStringLiteral("layout.size.rows: %1 is outside %2 to %3")
                           .arg(size.rows).arg(GridSize::kMinRows).arg(GridSize::kMaxRows));

    const Grid& grid = layout.grid;
    if (grid.pages.size() > kMaxPages)
        return corrupt(QStringLiteral("layout.grid.pages: %1 pages, more than %2").arg(grid.pages.size()).arg(kMaxPages));
    // Folder members count towards this limit, and so do repeated applications.
    const qsizetype apps = grid.apps().size();
    if (apps > kMaxApps)
        return corrupt(QStringLiteral("layout.grid: %1 applications, more than %2").arg(apps).arg(kMaxApps));
    if (layout.hidden.size() > kMaxHidden)
        return corrupt(QStringLiteral("layout.hidden: %1 identifiers, more than %2").arg(layout.hidden.size()).arg(kMaxHidden));

    for (auto alias = layout.aliases.cbegin(); alias != layout.aliases.cend(); ++alias) {
        if (alias.key().isEmpty())
            return corrupt(QStringLiteral("layout.aliases: an empty application identifier"));
        if (alias.value().isEmpty())
            return corrupt(QStringLiteral("layout.aliases[\"%1\"]: empty").arg(alias.key()));
        // The two-argument `arg` replaces both markers in one pass, so a "%2" inside the
        // identifier stays as it is.
        if (!withinNameLimit(alias.value()))
            return corrupt(QStringLiteral("layout.aliases[\"%1\"]: more than %2 characters").arg(alias.key(), QString::number(kNameLimit)));
    }

    for (const Tile& folder : grid.folders()) {
        if (folder.children.isEmpty())
            return corrupt(QStringLiteral("layout.grid: the folder \"%1\" has no members").arg(folder.id));
        // Relies on each tile that `folders` returns having a title.
        if (!withinNameLimit(*folder.title))
            return corrupt(QStringLiteral("layout.grid: the title of the folder \"%1\" has more than %2 characters").arg(folder.id, QString::number(kNameLimit)));
    }
    return layout;
}

}
