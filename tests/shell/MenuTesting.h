#pragma once

#include "LauncherTesting.h"
#include "MenuRows.h"

#include "model/Language.h"
#include "model/LibraryFile.h"
#include "support/FixtureTheme.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QMenu>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace tessera::test {

inline const QString kRemovable = QStringLiteral("com.tessera.menu.removable");
inline const QString kCopies = QStringLiteral("com.tessera.menu.copies");
constexpr qint64 kCapacity = 12; // 4 × 3

// Expected rows, as `menuRows` writes them, in one language.
class Rows {
public:
    explicit Rows(Language language)
        : m_language(language)
        , m_direction(language.isRTL() ? QStringLiteral("rtl") : QStringLiteral("ltr"))
    {
    }

    Rows& item(int depth, const QString& title, const QString& flags, const QString& shortcut = {})
    {
        rows << QString(2 * depth, u' ') + title + QStringLiteral(" | ") + shortcut + QStringLiteral(" | ") + flags
                    + u' ' + m_direction;
        return *this;
    }
    Rows& item(int depth, Message message, const QString& flags, const QString& shortcut = {})
    {
        return item(depth, m_language(message), flags, shortcut);
    }
    Rows& separator(int depth = 0)
    {
        rows << QString(2 * depth, u' ') + QStringLiteral("---");
        return *this;
    }
    QString page(int number) const { return m_language(Message::page, number); }

    QStringList rows;

private:
    Language m_language;
    QString m_direction;
};

inline QStringList topLevel(const QStringList& rows)
{
    QStringList top;
    for (const QString& row : rows)
        if (!row.startsWith(u' '))
            top << row;
    return top;
}

// The item reached through the titles of its submenus; fails the test when there is none.
inline QAction* find(const QMenu& menu, const QStringList& path)
{
    const QMenu* current = &menu;
    for (qsizetype i = 0; i < path.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* action : current->actions())
            if (QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == path.at(i))
                found = action;
        EXPECT_TRUE(found) << "no item " << path.at(i).toStdString();
        if (!found)
            return nullptr;
        if (i + 1 == path.size())
            return found;
        current = found->menu();
        if (!current)
            return nullptr;
    }
    return nullptr;
}

inline void choose(const QMenu& menu, const QStringList& path)
{
    if (QAction* action = find(menu, path))
        action->trigger();
}

inline void save(const QMenu& menu, const QString& name)
{
    QMenu& shown = const_cast<QMenu&>(menu);
    shown.adjustSize();
    const QImage picture = shown.grab().toImage();
    const QString folder = outputFolder() + QStringLiteral("/shell");
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + u'/' + name + QStringLiteral(".png")));
}

// A launcher over 30 samples, an application that may go to the Trash and one with three copies,
// laid out on pages of 4 × 3: page 1 full with ten applications and the folders Alpha (three
// members) and Beta (two), page 2 full, page 3 with five tiles. Twelve applications of page 2
// have usage records, the fourth and fifth newest at the same time; one of them has an alias.
// Menus are built over a small icon theme of our own, so that no machine's theme decides them.
class MenuTest : public LauncherTest {
public:
    void SetUp() override;
    void TearDown() override;

    static QString sample(int index);
    static LibraryFile layout(Language language);

    // A launcher over the fixture's layout in the language, changed by `adjust` first, with its
    // real menus and status item; started in the background, so that no window takes the focus.
    void start(Language language, const std::function<void(LibraryFile&)>& adjust = {});

    Library& library() { return launcher->library(); }
    Stage& stage() { return launcher->stage(); }
    Language language() { return library().file().settings.language; }

    // The tile of an id: a top-level tile, or the application tile of a folder's member.
    Tile tile(const QString& id);
    // The top-level folder of that title: the library gives folders identifiers of its own.
    Tile folder(const QString& title);

    std::unique_ptr<QMenu> menu(const std::optional<Tile>& tile) { return launcher->menu(tile, stage()); }
    void search(const QString& text);

private:
    std::unique_ptr<FixtureTheme> m_theme;
};

}
