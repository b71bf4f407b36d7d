#pragma once

#include "library/IconVault.h"
#include "library/LiveIcon.h"
#include "model/Language.h"
#include "model/Tile.h"
#include "view/Flipped.h"
#include "view/TileLabel.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <random>

class QAccessibleInterface;

namespace tessera {

struct AppEntry;
class Library;

// One tile of a board: an application's icon, a folder's preview or a live icon, the label under
// it, the highlight plate, the press and drop-target scaling and, in editing mode, the delete
// badge. The board fills it with `configure` on every positioning; icons arrive later and land
// only while the view still shows what they were asked for.
//
// The view keeps a picture of its drawing at the pixel ratio it was last painted at, so that a
// wiggle or a page turn moves pixels; it draws anew only when marked (`setNeedsDisplay`), which
// every change of what it shows does.
class TileView : public Flipped {
public:
    static constexpr int kFolderIcons = 9;
    static const QString& wiggleKey();
    static const QString& zoomKey();

    TileView(const Tile& tile, const QString& title, Parent parent);
    ~TileView() override;

    const Tile& tile() const { return m_tile; }
    const QString& label() const { return m_label; }
    // Icons by position: 0 for an application, 0 to 8 for a folder's first nine children.
    const QHash<int, QImage>& images() const { return m_images; }

    // Asks for the tile to be activated, and for its menu (set by the board).
    std::function<void()> activate;
    std::function<void()> menuBlock;

    double side() const { return m_side; }
    void setSide(double side);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    bool showText() const { return m_showText; }
    void setShowText(bool show);
    // Editing mode: the badge shows on removable tiles. Callers start or stop the wiggle with `wiggle()`.
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    // The bundle of the copy whose icon the view shows; none for a folder or an unknown id.
    const std::optional<QUrl>& sourceURL() const { return m_sourceURL; }
    bool removable() const { return m_removable; }
    Language language() const { return m_language; }
    const std::optional<LiveIcon>& liveIcon() const { return m_liveIcon; }
    // The marks: keyboard selection, pointer over it, mouse held on it, drop target. Each change
    // redraws; becoming the drop target also pops.
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool hover() const { return m_hover; }
    void setHover(bool hover);
    bool pressed() const { return m_pressed; }
    void setPressed(bool pressed);
    bool target() const { return m_target; }
    void setTarget(bool target);

    // Fills the view from a tile: its catalog entry for the query, label, removal, live icon and
    // icons, asked for at the priority of `visibility` (on screen for the board's current page).
    void configure(const Tile& tile, const Library& library, IconVault& vault, IconVault::Visibility visibility,
                   const QString& query);

    // The icon square, and the delete badge's bounding square, in view coordinates.
    QRectF iconRect() const;
    QRectF cross() const;
    // What a drag shows under the pointer.
    QImage dragImage() const;

    // Starts the editing wiggle when editing and motion is on (with new random timing), else stops it.
    void wiggle();

    // The whole drawing, straight onto a painter in view coordinates.
    void draw(QPainter& painter) const;
    // The folder's preview in `rect`: its glass and up to nine minis.
    void drawFolder(QPainter& painter, const QRectF& rect) const;

    // The removal rule: not a system application, one copy, and that copy in "/Applications/" or
    // in the Applications folder of `home`. It asks nothing of the disk.
    static bool removableAt(const AppEntry& entry, const QString& home);

    // What assistive technology sees: a button named by the label, a folder's count as help.
    // The view is an element only while on its board's current page.
    bool isAccessibilityElement() const { return m_accessibilityElement; }
    void setAccessibilityElement(bool element) { m_accessibilityElement = element; }
    const QString& accessibilityHelp() const { return m_accessibilityHelp; }
    QAccessibleInterface* accessible();
    // The accessibility actions: each calls its callback when one is set, and reports success either way.
    bool accessibilityPress();
    bool accessibilityShowMenu();

    // The tooltip as plain text; none when the label shows in full.
    const std::optional<QString>& tooltip() const { return m_tooltip; }
    void setTooltip(const std::optional<QString>& text);

    void setNeedsDisplay() override;
    // The picture kept of the last paint, and whether it is still up to date.
    const QImage& picture() const { return m_picture; }
    bool hasPicture() const { return m_pictureValid; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    class Accessible;

    LiveIcon::Moment moment() const;
    // Draws an image at its own size with its top left at `at`.
    static void drawInBands(QPainter& painter, const QPointF& at, const QImage& image);
    void drawLabel(QPainter& painter) const;
    void drawBadge(QPainter& painter) const;
    void setFlag(bool& flag, bool value);
    void request(IconVault& vault, const AppEntry& entry, int position, IconVault::Visibility visibility);

    Tile m_tile;
    QString m_label;
    QHash<int, QImage> m_images;
    double m_side = 100;
    double m_fontSize = 14;
    bool m_showText = true;
    bool m_editing = false;
    std::optional<QUrl> m_sourceURL;
    bool m_removable = false;
    Language m_language = Language::system;
    std::optional<LiveIcon> m_liveIcon;
    bool m_selected = false;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_target = false;

    bool m_accessibilityElement = true;
    QString m_accessibilityHelp;
    std::optional<QString> m_tooltip;
    // Draws the wiggle's timing; seeded by the tile, so neighbours wiggle out of step.
    std::minstd_rand m_random;

    mutable TileLabel m_labelPicture;
    QImage m_picture;
    bool m_pictureValid = false;
};

}
