/*
 * Checks a tile view from three sides: what it answers once configured, which pixels it draws, and
 * how its animations run. Views are configured from a started library and an icon vault; icons
 * arrive later, so tests wait for them before they look at images or pixels. Drawing is read
 * either directly or through paint(), which also fills the view's kept picture. Time comes from
 * the fixture's manual clock, so a test can stop at an exact moment of a wiggle, a pop or a clock
 * face.
 */
#include "LauncherTesting.h"

#include "support/TestEnvironment.h"
#include "view/TileLabel.h"
#include "view/TileView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

using namespace tessera;

namespace {

const QString kXcode = QStringLiteral("com.apple.dt.xcode");

// The view's drawing, not its kept picture, at `ratio` pixels per point on a clear image.
QImage drawn(const TileView& view, double ratio)
{
    // Sized in pixels: a view of 120 × 130 at ratio 2 gives 240 × 260, while the painter keeps
    // working in points.
    QImage image((view.bounds().size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.draw(painter);
    return image;
}

// The plain colour of the pixel that holds a point.
QColor at(const QImage& image, QPointF point)
{
    // Rounds down to the pixel that covers the point. At ratio 4, x = 10.1 becomes 40.4 and so
    // pixel 40, the first one right of x = 10; this is why tests probe 0.1 beside an edge.
    const QPointF pixel = point * image.devicePixelRatio();
    return image.pixelColor(int(std::floor(pixel.x())), int(std::floor(pixel.y())));
}

// Paints the view as a scene would, which keeps its picture.
void paintOnce(TileView& view)
{
    // Left unfilled, since nobody reads it: the call matters only for the picture that the view
    // keeps, here at one pixel per point.
    QImage image(view.bounds().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    view.paint(&painter, nullptr, nullptr);
}

// An icon without margin or shape, so that its colour reaches the very edge of the square it is
// drawn in.
QImage solid(const QColor& colour)
{
    QImage image(IconVault::kPixels, IconVault::kPixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Fills the catalog before the library starts and makes views straight from tiles, without a
// board. Each derived test must call startEnglish() before make(), which uses the library and the
// vault.
class TileViewTest : public test::LauncherTest {
protected:
    void SetUp() override
    {
        test::LauncherTest::SetUp();
        // The one entry with two paths, used for choosing a copy by query and for refusing
        // removal.
        catalog.insert(kXcode, test::app(kXcode, "Xcode", {"/Applications/Xcode.app", "/Applications/Xcode-beta.app"}));
        for (const char* app : {"Notes", "Mail", "Maps", "Music", "News", "Photos", "Podcasts", "Books", "Chess",
                                "Stocks", "Weather", "Home"}) {
            // Ids and paths both follow from the name: "Notes" is com.example.notes at
            // /Applications/Notes.app. Tests rebuild the path this way to work out an icon's
            // expected colour.
            const QString name = app;
            add("com.example." + name.toLower(), name, "/Applications/" + name + ".app");
        }
        add("com.apple.clock", "Clock", "/System/Applications/Clock.app");
        add("com.apple.ical", "Calendar", "/Applications/Calendar.app");
    }

    void add(const QString& id, const QString& name, const QString& path)
    {
        catalog.insert(id, test::app(id, name, {path}));
    }

    // A view of the tile, configured as a board's current page does.
    std::unique_ptr<TileView> make(const Tile& tile, const QString& query = {}, QSizeF size = {120, 130})
    {
        auto view = std::make_unique<TileView>(tile, library->title(tile), animator);
        view->setFrame(QRectF(QPointF(), size));
        // This call asks for the icons. Those not in memory are still absent when make() returns,
        // so a test awaits them before it looks.
        view->configure(tile, *library, *vault, IconVault::Visibility::onScreen, query);
        return view;
    }

    static Tile folder(const QString& title, const QStringList& children)
    {
        // The id depends on the title alone, so two folders of one title are the same tile with
        // different children.
        return Tile{"group:" + title, title, std::nullopt, children};
    }

    // One empty page is enough, since the views get their tiles from the test and not from the
    // layout.
    void startEnglish() { start(fileWith({{}})); }
};

TEST_F(TileViewTest, ASecondCopyChosenByTheQueryShowsItsIconAndNameAndIsNotRemovable)
{
    startEnglish();
    struct Case {
        const char* query;
        const char* copy;
        const char* label;
    };
    // The last two queries differ in case and in hyphen or space, yet choose the same copy. The
    // label then comes from that copy's file name, "Xcode-beta", and not from the query as typed
    // or the entry's name.
    for (const Case c : {Case{"", "/Applications/Xcode.app", "Xcode"},
                         Case{"xcode-beta", "/Applications/Xcode-beta.app", "Xcode-beta"},
                         Case{"Xcode Beta", "/Applications/Xcode-beta.app", "Xcode-beta"}}) {
        SCOPED_TRACE(c.query);
        auto view = make(Tile::app(kXcode), c.query);
        EXPECT_EQ(view->sourceURL(), QUrl::fromLocalFile(c.copy));
        EXPECT_EQ(view->label(), c.label);
        EXPECT_FALSE(view->removable()) << "two copies";
        // Resolves the entry with the same query as the view, so the wait is for the copy the view
        // asked for.
        awaitIcon(catalog[kXcode].resolving(c.query));
        ASSERT_TRUE(view->images().contains(0));
        // A test icon's colour is derived from its path, so the hue tells which copy was drawn.
        // Hue runs from 0 to 1, which makes the tolerance about 1.8 degrees.
        EXPECT_NEAR(test::iconHue(view->images()[0]), test::iconColour(c.copy).hueF(), 0.005);
    }
}

// Each row adds an entry with a path and no file behind it, so the answers must come from the
// path, the id and the number of copies.
TEST_F(TileViewTest, RemovalAsksThePathsOnly)
{
    const QString home = test::home();
    add("com.example.mine", "Mine", home + "/Applications/Mine.app");
    add("com.example.deeper", "Deeper", home + "/Applications/Tools/Deeper.app");
    add("com.example.system", "Sys", "/System/Applications/Sys.app");
    add("com.apple.safari", "Safari", "/Applications/Safari.app");
    // Begins with the same characters as /Applications but is another folder, so a bare prefix
    // comparison would wrongly accept it.
    add("com.example.lookalike", "Look", "/ApplicationsOld/Look.app");
    add("com.example.elsewhere", "Else", home + "/Downloads/Else.app");
    startEnglish();
    struct Case {
        const char* name;
        QString id;
        bool removable;
    };
    const Case cases[] = {
        {"the Applications folder", "com.example.notes", true},
        {"the home's Applications folder", "com.example.mine", true},
        {"below the home's Applications folder", "com.example.deeper", true},
        {"the system's own folder", "com.example.system", false},
        {"a system application by id", "com.apple.safari", false},
        {"two copies", kXcode, false},
        {"a folder that only begins alike", "com.example.lookalike", false},
        {"elsewhere in the home", "com.example.elsewhere", false},
        {"no entry", "com.example.gone", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(make(Tile::app(c.id))->removable(), c.removable);
    }
}

TEST_F(TileViewTest, AnIdMissingFromTheCatalogIsDrawnAsThePlaceholder)
{
    startEnglish();
    auto view = make(Tile::app("com.example.gone"));
    // Leaves the placeholder as the only thing drawn.
    view->setShowText(false);
    EXPECT_EQ(view->label(), "") << "the library has no name for it";
    EXPECT_FALSE(view->sourceURL());
    EXPECT_EQ(renders, 0) << "no icon is asked for";
    const QImage image = drawn(*view, 2);
    // The plate is probed at its centre, then four points in from the icon square's left edge,
    // halfway down.
    const QRectF icon = view->iconRect();
    // White at 0.13 inside the plate, nothing between the plate and the icon square's edge.
    const QColor inside = at(image, icon.center());
    EXPECT_NEAR(inside.alphaF(), 0.13, 0.01);
    EXPECT_NEAR(inside.redF(), 1.0, 0.02);
    EXPECT_EQ(at(image, icon.topLeft() + QPointF(4, icon.height() / 2)).alpha(), 0);
}

TEST_F(TileViewTest, AnEqualReconfigureKeepsTheIconsAndNewChildrenEmptyThem)
{
    startEnglish();
    const Tile tools = folder("Tools", {"com.example.notes", "com.example.mail"});
    auto view = make(tools);
    awaitIcon(catalog["com.example.notes"]);
    awaitIcon(catalog["com.example.mail"]);
    ASSERT_EQ(view->images().size(), 2);

    // With renders held, no new icon can arrive, so the two images counted next were either kept
    // or already in memory.
    holdRenders();
    view->configure(tools, *library, *vault, IconVault::Visibility::onScreen, {});
    EXPECT_EQ(view->images().size(), 2) << "kept, and answered from memory";

    // Same id and title as before, only other children: the view has to compare the children too,
    // or it would go on showing Notes and Mail.
    const Tile changed = folder("Tools", {"com.example.maps", "com.example.music"});
    view->configure(changed, *library, *vault, IconVault::Visibility::onScreen, {});
    EXPECT_TRUE(view->images().isEmpty()) << "empty until the new icons arrive";
    release();
    // The order of waiting is free, because images are keyed by the child's position: Maps is at 0
    // even though it is awaited last.
    awaitIcon(catalog["com.example.music"]);
    awaitIcon(catalog["com.example.maps"]);
    EXPECT_EQ(view->images().size(), 2);
    EXPECT_NEAR(test::iconHue(view->images()[0]), test::iconColour("/Applications/Maps.app").hueF(), 0.005);
}

// Each case starts a view on the first Xcode copy with renders held, changes the view, and only
// then lets the renders finish. The icon asked for first thus arrives at a view that no longer
// wants it.
TEST_F(TileViewTest, AnIconArrivingAfterAReconfigureOrAReleaseIsDropped)
{
    startEnglish();
    struct Case {
        const char* name;
        // Takes the owning pointer by reference so that a case can destroy the view as well as
        // reconfigure it.
        std::function<void(std::unique_ptr<TileView>&)> change;
        int images;
    };
    const Case cases[] = {
        {"another tile", [&](auto& view) {
             view->configure(Tile::app("com.example.gone"), *library, *vault, IconVault::Visibility::onScreen, {});
         }, 0},
        {"another copy", [&](auto& view) {
             view->configure(Tile::app(kXcode), *library, *vault, IconVault::Visibility::onScreen, "xcode-beta");
         }, 1},
        {"released", [](auto& view) { view.reset(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault->reset(); // nothing in memory: every icon waits for its render
        // Must come before make(), or the first icon could arrive before the change.
        holdRenders();
        auto view = make(Tile::app(kXcode));
        EXPECT_TRUE(view->images().isEmpty());
        c.change(view);
        release();
        // Waits for both copies in every case, so the unwanted icon has had its chance to land
        // before the images are counted.
        awaitIcon(catalog[kXcode]);
        awaitIcon(catalog[kXcode].resolving("xcode-beta"));
        // For the released view there is nothing left to count; the case passes if the late
        // delivery does no harm.
        if (!view)
            continue;
        EXPECT_EQ(view->images().size(), c.images);
        if (c.images) {
            EXPECT_NEAR(test::iconHue(view->images()[0]), test::iconColour("/Applications/Xcode-beta.app").hueF(), 0.005)
                << "the first copy's late icon did not land";
        }
    }
}

// A folder shows at most nine children, three rows of three, while its help text counts all
// twelve.
TEST_F(TileViewTest, TwelveChildrenLoadNineAndAnEmptyFolderNone)
{
    startEnglish();
    QStringList children;
    for (const char* name : {"notes", "mail", "maps", "music", "news", "photos", "podcasts", "books", "chess",
                             "stocks", "weather", "home"})
        children << QString("com.example.") + name;
    auto view = make(folder("Many", children));
    for (const QString& child : children.mid(0, 9))
        awaitIcon(catalog[child]);
    EXPECT_EQ(view->images().keys().size(), 9);
    for (int position = 0; position < 9; ++position)
        EXPECT_TRUE(view->images().contains(position)) << position;
    // One render for each child shown: the tenth to twelfth are never asked for.
    EXPECT_EQ(renders, 9);
    EXPECT_EQ(view->accessibilityHelp(), "Apps in this folder: 12");

    // Shown once, then emptied: drawn anew, with nothing asked for.
    paintOnce(*view);
    ASSERT_TRUE(view->hasPicture());
    // The folder keeps its id and loses its children, which must drop both the images and the kept
    // picture.
    view->configure(folder("Many", {}), *library, *vault, IconVault::Visibility::onScreen, {});
    EXPECT_FALSE(view->hasPicture()) << "marked for drawing";
    EXPECT_TRUE(view->images().isEmpty());
    auto empty = make(folder("Empty", {}));
    // Still nine: neither the emptied folder nor the new empty one caused a render.
    EXPECT_EQ(renders, 9);
    EXPECT_EQ(empty->accessibilityHelp(), "Apps in this folder: 0");
}

// The icon square is centred across the frame. Without a label it is centred down the frame too,
// (110 − 80) / 2 = 15; with one it sits 7 higher, at 8. The badge's centre lies 0.13 of the side
// in from the square's corner, and its size is 0.23 of the side, kept between 16 and 23.
TEST_F(TileViewTest, TheIconSquareAndTheBadgeSquare)
{
    startEnglish();
    struct Case {
        const char* name;
        QSizeF size;
        double side;
        double font;
        bool labels;
        Language language;
        QRectF icon;
        QRectF cross;
    };
    // At side 60 the share would be 13.8, raised to 16; at side 120 it would be 27.6, lowered to
    // 23. At side 80 it is 18.4, inside the limits. The centre's offset has no such limit: 7.8,
    // 15.6 and 10.4.
    const double d60 = 16, d120 = 23;
    const Case cases[] = {
        {"labels shown", {100, 110}, 80, 13, true, Language::english, {10, 8, 80, 80}, {10 + 10.4 - 9.2, 8 + 10.4 - 9.2, 18.4, 18.4}},
        {"labels hidden", {100, 110}, 80, 13, false, Language::english, {10, 15, 80, 80}, {10 + 10.4 - 9.2, 15 + 10.4 - 9.2, 18.4, 18.4}},
        {"side 60 raises the badge to 16", {100, 110}, 60, 13, true, Language::english, {20, 18, 60, 60},
         {20 + 7.8 - d60 / 2, 18 + 7.8 - d60 / 2, d60, d60}},
        {"side 120 limits it to 23", {140, 150}, 120, 14, true, Language::english, {10, 8, 120, 120},
         {10 + 15.6 - d120 / 2, 8 + 15.6 - d120 / 2, d120, d120}},
        {"right to left: the top right corner", {100, 110}, 60, 13, true, Language::arabic, {20, 18, 60, 60},
         {80 - 7.8 - d60 / 2, 18 + 7.8 - d60 / 2, d60, d60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::make_unique<TileView>(Tile::app("com.example.notes"), "Notes", animator);
        view->setFrame(QRectF(QPointF(), c.size));
        // Geometry needs no icon, so the tile is configured as off screen.
        view->configure(Tile::app("com.example.notes"), *library, *vault, IconVault::Visibility::offScreen, {});
        if (c.language.isRTL()) {
            // The language comes from the library's file on configure.
            library->configure([&](Preferences& p) { p.language = c.language; });
            view->configure(Tile::app("com.example.notes"), *library, *vault, IconVault::Visibility::offScreen, {});
            // The view keeps the direction it took at its last configure, so the library can
            // return to English at once. The next case then starts from English again.
            library->configure([](Preferences& p) { p.language = Language::english; });
        }
        view->setSide(c.side);
        view->setFontSize(c.font);
        view->setShowText(c.labels);
        EXPECT_EQ(view->iconRect(), c.icon);
        // In the right-to-left case the badge's centre is measured from the square's right edge,
        // 20 + 60 = 80, which puts it at 80 − 7.8 = 72.2.
        const QRectF cross = view->cross();
        EXPECT_NEAR(cross.x(), c.cross.x(), 1e-9);
        EXPECT_NEAR(cross.y(), c.cross.y(), 1e-9);
        EXPECT_NEAR(cross.width(), c.cross.width(), 1e-9);
        EXPECT_EQ(cross.width(), cross.height());
    }
}

TEST_F(TileViewTest, AccessibleActionsWithAndWithoutCallbacks)
{
    startEnglish();
    auto view = make(folder("Tools", {"com.example.notes", "com.example.mail", "com.example.maps"}));
    QAccessibleInterface* accessible = view->accessible();
    ASSERT_TRUE(accessible);
    EXPECT_EQ(view->accessible(), accessible) << "one interface per view";
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Tools");
    EXPECT_EQ(accessible->text(QAccessible::Help), "Apps in this folder: 3");
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(),
                                                   QAccessibleActionInterface::showMenuAction()}));

    // Without callbacks both succeed and do nothing.
    EXPECT_TRUE(view->accessibilityPress());
    EXPECT_TRUE(view->accessibilityShowMenu());
    // doAction() returns nothing, so this line checks only that pressing without a callback does
    // no harm.
    actions->doAction(QAccessibleActionInterface::pressAction());

    int presses = 0, menus = 0;
    view->activate = [&] { ++presses; };
    view->menuBlock = [&] { ++menus; };
    actions->doAction(QAccessibleActionInterface::pressAction());
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(view->accessibilityPress());
    // One press through the action interface and one through the direct call. The presses made
    // before the callbacks were set are not made up for.
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(menus, 1);

    auto app = make(Tile::app("com.example.notes"));
    EXPECT_EQ(app->accessible()->text(QAccessible::Name), "Notes");
    EXPECT_EQ(app->accessible()->text(QAccessible::Help), "") << "an application has no help";
    // Destroying one view must leave the other's interface registered: Qt's own lookup still finds
    // it for the surviving view.
    view.reset();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(app.get()), app->accessible());
}

// A folder's name may hold anything, and Qt reads a tooltip that looks like markup as rich text.
// tooltip() must return the name as it was set, while toolTip(), the string Qt shows, must hold it
// escaped.
TEST_F(TileViewTest, OutsideNamesAreShownAsPlainText)
{
    startEnglish();
    for (const QString& name : {QStringLiteral("<b>Tools</b>"), QStringLiteral("<img src=\"file:///etc/hostname\">")}) {
        SCOPED_TRACE(name.toStdString());
        auto view = make(folder(name, {"com.example.notes"}));
        EXPECT_EQ(view->label(), name);
        view->setTooltip(view->label());
        EXPECT_EQ(view->tooltip(), name);
        // What Qt shows: the literal text, with no markup left to load anything.
        QTextDocument shown;
        // Parsing the string as rich text undoes the escaping, so the plain text equals the name
        // only if no part of it was taken for a tag.
        shown.setHtml(view->toolTip());
        EXPECT_EQ(shown.toPlainText(), name);
        EXPECT_FALSE(view->toolTip().contains("<img")) << view->toolTip().toStdString();
        EXPECT_FALSE(view->toolTip().contains("<b>"));
        // The label is as wide as its literal characters, not as the markup's text.
        const auto inkWidth = [](const QString& text) {
            const QImage picture = TileLabel::render(text, 14, {400, 21}, 1).image;
            // These start values give a negative width when no pixel qualifies, so a label drawn
            // empty fails the comparison below.
            int left = picture.width(), right = -1;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qRed(picture.pixel(x, y)) > 200 && qAlpha(picture.pixel(x, y)) > 200) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return right - left;
        };
        // If the label treated the first name as markup, it would be exactly as wide as "Tools".
        // The 20 extra pixels are room that the literal tag characters must take up.
        EXPECT_GT(inkWidth(name), inkWidth("Tools") + 20);
    }
}

// Draws with flat, one-coloured icons: a pixel's hue tells which icon is there, and the place
// where the colour starts tells how the icon was inset.
class TileDrawing : public TileViewTest {
protected:
    void SetUp() override
    {
        TileViewTest::SetUp();
        // Set before the library starts and before any view asks for an icon, so no icon of the
        // usual shape is in use.
        iconPainter = [](const QString& path) { return solid(test::iconColour(path)); };
        startEnglish();
    }

    // A view of side 100 in a 120 × 130 frame, without label: the icon square is (10, 15, 100, 100).
    std::unique_ptr<TileView> bare(const Tile& tile)
    {
        auto view = make(tile);
        view->setSide(100);
        view->setShowText(false);
        return view;
    }
};

// Sets every mix of the three flags on one view and probes four points on the icon square's middle
// line. Being the target outranks being selected, which outranks hover; fills do not add up.
TEST_F(TileDrawing, PlateAlphaAndOutlinePerFlagMix)
{
    struct Case {
        const char* name;
        bool selected, hover, target;
        double fill;    // inside the plate, outside the placeholder
        double outline; // on the plate's edge line
        double edge;    // the edge line's x from the icon square's left
    };
    // The outline is painted over the fill, so their alphas combine as 1 − (1 − a)(1 − b): 1 −
    // 0.77 × 0.75 = 0.4225 when selected and 1 − 0.69 × 0.28 = 0.8068 for a target.
    const double selectedLine = 1 - (1 - 0.23) * (1 - 0.25);
    const double targetLine = 1 - (1 - 0.31) * (1 - 0.72);
    const Case cases[] = {
        {"nothing", false, false, false, 0, 0, 1},
        {"hover", false, true, false, 0.09, 0.09, 1},
        {"selected", true, false, false, 0.23, selectedLine, 1},
        {"hover and selected", true, true, false, 0.23, selectedLine, 1},
        {"target", false, false, true, 0.31, targetLine, -4},
        {"selected target", true, false, true, 0.31, targetLine, -4},
        {"all three", true, true, true, 0.31, targetLine, -4},
    };
    // A missing application leaves only the thin placeholder over the plate, where an opaque icon
    // would hide it.
    auto view = bare(Tile::app("com.example.gone"));
    const QRectF icon = view->iconRect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three flags are set in every round, so nothing is left over from the case before.
        view->setSelected(c.selected);
        view->setHover(c.hover);
        view->setTarget(c.target);
        const QImage image = drawn(*view, 4);
        const double middle = icon.center().y();
        // Five points in lies past the outline and before the placeholder, so only the fill shows.
        EXPECT_NEAR(at(image, {icon.left() + 5, middle}).alphaF(), c.fill, 0.01);
        EXPECT_NEAR(at(image, {icon.left() + c.edge + 0.1, middle}).alphaF(), c.outline, 0.01);
        // The placeholder is not scaled by the target: it starts 9.2 points in either way.
        EXPECT_NEAR(at(image, {icon.left() + 9.4, middle}).alphaF(), 1 - (1 - c.fill) * (1 - 0.13), 0.01);
        // Beyond even the grown plate of a target, nothing may be drawn.
        EXPECT_EQ(at(image, {icon.left() - 5.5, middle}).alpha(), 0);
    }
}

// Pressing insets the icon by 0.035 of its side, 3.5 points here, and draws it at 0.74. At ratio 4
// the inset edge at x = 13.5 falls exactly between pixels 53 and 54, so the probes 0.1 to either
// side read clean pixels.
TEST_F(TileDrawing, APressedIconIsInsetAndFaded)
{
    auto view = bare(Tile::app("com.example.notes"));
    awaitIcon(catalog["com.example.notes"]);
    const QColor colour = test::iconColour("/Applications/Notes.app");
    const QRectF icon = view->iconRect();
    const double middle = icon.center().y();
    struct Case {
        bool pressed;
        double inset;
        double opacity;
    };
    for (const Case c : {Case{false, 0, 1}, Case{true, 0.035 * 100, 0.74}}) {
        SCOPED_TRACE(c.pressed ? "pressed" : "at rest");
        view->setPressed(c.pressed);
        const QImage image = drawn(*view, 4);
        if (c.inset > 0) {
            EXPECT_EQ(at(image, {icon.left() + c.inset - 0.1, middle}).alpha(), 0);
        }
        const QColor inside = at(image, {icon.left() + c.inset + 0.1, middle});
        EXPECT_NEAR(inside.alphaF(), c.opacity, 0.01);
        EXPECT_NEAR(inside.hueF(), colour.hueF(), 0.01);
        // The right edge is probed as well, to show that the icon shrinks about its centre and
        // does not shift.
        EXPECT_NEAR(at(image, {icon.right() - c.inset - 0.1, middle}).alphaF(), c.opacity, 0.01);
    }
}

TEST_F(TileDrawing, TheBadgeShowsOnlyWhenEditingAndRemovable)
{
    struct Case {
        const char* id;
        bool editing;
        bool badge;
    };
    const Case cases[] = {
        {"com.example.notes", true, true},
        {"com.example.notes", false, false},
        {"com.apple.dt.xcode", true, false},
        {"com.apple.dt.xcode", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << (c.editing ? " editing" : ""));
        auto view = bare(Tile::app(c.id));
        awaitIcon(catalog[c.id]);
        // At this side the badge has its smallest size, 16, which the probes below rely on.
        view->setSide(60);
        view->setEditing(c.editing);
        const QImage image = drawn(*view, 4);
        // The square is computed whether or not the badge is drawn, so the same point can be
        // probed in all cases.
        const QRectF cross = view->cross();
        ASSERT_EQ(cross.width(), 16);
        // Beside the strokes, the disc's light grey over the icon; without a badge the icon itself.
        const QPointF disc = cross.center() + QPointF(0, -0.38 * cross.height());
        const QColor shown = at(image, disc);
        if (c.badge) {
            // 0.93 × 0.98 = 0.911, to which the icon below adds at most 0.02 of red; the tolerance
            // covers that.
            EXPECT_NEAR(shown.redF(), 0.93 * 0.98, 0.025) << "grey 0.93 at 0.98 over the icon";
            EXPECT_NEAR(shown.saturationF(), 0, 0.05);
            // Where the strokes cross: dark grey.
            EXPECT_LT(at(image, cross.center()).redF(), 0.3);
        } else {
            EXPECT_GT(shown.saturationF(), 0.3);
        }
    }
}

// Five children fill the first five places of a three by three grid, row by row, and the other
// four show bare glass. Right to left mirrors the columns but not the rows.
TEST_F(TileDrawing, FiveFolderMinisInBothDirections)
{
    const QStringList five = {"com.example.notes", "com.example.mail", "com.example.maps", "com.example.music",
                              "com.example.news"};
    for (const Language language : {Language(Language::english), Language(Language::hebrew)}) {
        SCOPED_TRACE(language.rawValue().toStdString());
        // Must come before the view is made, since a view takes its direction from the library
        // when it is configured.
        library->configure([&](Preferences& p) { p.language = language; });
        auto view = bare(folder("Five", five));
        for (const QString& id : five)
            awaitIcon(catalog[id]);
        ASSERT_EQ(view->images().size(), 5);
        const QImage image = drawn(*view, 2);
        // The plate is 100 − 2 × 9.2 = 81.6 wide, so a mini is about 24.24 and the margin about
        // 4.45. The first centre then lies 9.2 + 4.45 + 12.12 = 25.77 in from the icon square's
        // left edge.
        const QRectF plate = view->iconRect().adjusted(9.2, 9.2, -9.2, -9.2);
        const double mini = 0.297 * plate.width();
        const double margin = (plate.width() - 3 * mini) / 2;
        for (int position = 0; position < 9; ++position) {
            SCOPED_TRACE(position);
            // Right to left, position 0 goes to column 2 and position 2 to column 0; position 3
            // starts the next row at column 2 again.
            const int column = language.isRTL() ? 2 - position % 3 : position % 3;
            const QPointF centre = plate.topLeft() + QPointF(margin + (column + 0.5) * mini, margin + (position / 3 + 0.5) * mini);
            const QColor shown = at(image, centre);
            if (position < 5) {
                const QColor expected = test::iconColour("/Applications/" + catalog[five[position]].name + ".app");
                EXPECT_NEAR(shown.hueF(), expected.hueF(), 0.01);
                EXPECT_EQ(shown.alpha(), 255);
            } else {
                // Only the folder's white glass.
                EXPECT_LT(shown.alphaF(), 0.4);
                EXPECT_NEAR(shown.saturationF(), 0, 0.05);
            }
        }
    }
}

// An application with its icon hands over that very image. A folder, a missing application and a
// live clock have no single icon to give, so each is drawn anew, inset by 0.09 of the side.
TEST_F(TileDrawing, TheDragImageOfEachKind)
{
    auto app = bare(Tile::app("com.example.notes"));
    awaitIcon(catalog["com.example.notes"]);
    // Equal cache keys mean shared image data, which a redrawn copy of the same look would not
    // have.
    EXPECT_EQ(app->dragImage().cacheKey(), app->images()[0].cacheKey()) << "the icon itself";

    const QStringList two = {"com.example.mail", "com.example.maps"};
    auto folderView = bare(folder("Two", two));
    for (const QString& id : two)
        awaitIcon(catalog[id]);
    auto missing = bare(Tile::app("com.example.gone"));
    auto clockView = bare(Tile::app("com.apple.clock"));
    for (TileView* view : {folderView.get(), missing.get(), clockView.get()}) {
        const QImage image = view->dragImage();
        SCOPED_TRACE(view->label().toStdString());
        EXPECT_EQ(QSizeF(image.size()) / image.devicePixelRatio(), QSizeF(100, 100)) << "the icon square's size";
        const double inset = 0.09 * 100;
        // With an inset of 9 points, x = 4.5 must be clear and x = 10 must be covered.
        EXPECT_EQ(at(image, {inset / 2, 50}).alpha(), 0) << "transparent outside the drawing";
        EXPECT_GT(at(image, {inset + 1, 50}).alpha(), 0);
    }
    // The placeholder: white at 0.28.
    EXPECT_NEAR(at(missing->dragImage(), {50, 50}).alphaF(), 0.28, 0.01);
    // The folder: its glass with the first child in the top-left mini.
    const QRectF rect(9, 9, 82, 82);
    const double mini = 0.297 * rect.width();
    const QPointF first = rect.topLeft() + QPointF((rect.width() - 3 * mini) / 2 + mini / 2, (rect.width() - 3 * mini) / 2 + mini / 2);
    EXPECT_NEAR(at(folderView->dragImage(), first).hueF(), test::iconColour("/Applications/Mail.app").hueF(), 0.01);
    // The clock: its face, a white dial (hands cross it somewhere) rather than an icon's colour.
    EXPECT_NE(clockView->liveIcon(), std::nullopt);
    const QImage face = clockView->dragImage();
    int white = 0;
    // Samples twelve points, 30 degrees apart, on a circle of radius 22 about the centre. Up to
    // three may fall on a hand or another mark, so nine white ones are enough at any time of day.
    for (int step = 0; step < 12; ++step) {
        const double angle = step * M_PI / 6 + 0.2;
        const QColor shown = at(face, {50 + 22 * std::cos(angle), 50 + 22 * std::sin(angle)});
        white += shown.saturationF() < 0.1 && shown.valueF() > 0.8;
    }
    EXPECT_GE(white, 9);
}

TEST_F(TileDrawing, LiveIconsShowTheTimeOfTheAnimatorsClock)
{
    add("com.example.clockish", "Clock", "/Applications/Clock.app");
    auto live = bare(Tile::app("com.apple.clock"));
    EXPECT_EQ(live->liveIcon(), LiveIcon(LiveIcon::clock));
    // The clock entry lies in /System/Applications and is live; the calendar has a system id but
    // lies in /Applications, so the id alone does not make an icon live.
    EXPECT_EQ(bare(Tile::app("com.apple.ical"))->liveIcon(), std::nullopt) << "a calendar outside the system folder";
    const QImage now = drawn(*live, 1);
    // Without this check, the difference found below could come from drawing that varies by
    // itself.
    EXPECT_EQ(drawn(*live, 1), now) << "the same moment draws the same face";
    // The clock counts in seconds. Twenty minutes turn the minute hand by 120 degrees, far enough
    // to show at one pixel per point.
    clock.advance(20 * 60);
    EXPECT_NE(drawn(*live, 1), now) << "twenty minutes later the hands have moved";
}

TEST_F(TileDrawing, ThePictureIsKeptUntilTheViewIsMarked)
{
    auto view = bare(Tile::app("com.example.notes"));
    awaitIcon(catalog["com.example.notes"]);
    paintOnce(*view);
    ASSERT_TRUE(view->hasPicture());
    // A cache key changes whenever the picture is drawn again, even to the same look, so it tells
    // reuse from an equal redraw.
    const qint64 first = view->picture().cacheKey();
    EXPECT_EQ(view->picture().size(), QSize(120, 130));
    paintOnce(*view);
    EXPECT_EQ(view->picture().cacheKey(), first) << "nothing changed: the same picture";
    // Wiggles and turns move the view, not its drawing.
    view->setFrameOrigin({300, 40});
    view->setLayerTransform(LayerTransform::rotated(0.03));
    paintOnce(*view);
    EXPECT_EQ(view->picture().cacheKey(), first);

    view->setHover(true);
    // Setting the flag only drops the picture; the next paint makes the new one.
    EXPECT_FALSE(view->hasPicture());
    paintOnce(*view);
    EXPECT_NE(view->picture().cacheKey(), first);
    const qint64 hovered = view->picture().cacheKey();
    view->setHover(true);
    EXPECT_TRUE(view->hasPicture()) << "an unchanged mark does not redraw";

    // At another pixel ratio the picture is made for it.
    QImage sharp(QSize(240, 260), QImage::Format_ARGB32_Premultiplied);
    sharp.setDevicePixelRatio(2);
    {
        QPainter painter(&sharp);
        view->paint(&painter, nullptr, nullptr);
    }
    EXPECT_EQ(view->picture().size(), QSize(240, 260));
    EXPECT_NE(view->picture().cacheKey(), hovered);
}

// Compares the view's own paint with one plain draw of its whole picture, pixel for pixel. A seam
// or a shift between bands would make the two images differ.
TEST_F(TileDrawing, ThePictureShowsTheSameInBandsAnywhereOnTheRow)
{
    auto view = bare(Tile::app("com.example.notes"));
    // Puts the label into the picture as well, so the comparison covers text.
    view->setShowText(true);
    awaitIcon(catalog["com.example.notes"]);
    for (const double ratio : {1.0, 2.0}) {
        // One whole offset and two with fractions: 10.4 becomes 20.8 pixels at ratio 2, and 3.25
        // becomes 6.5, where the picture's pixels do not line up with the image's. The image of
        // 140 × 150 leaves room for the tile at each offset.
        for (const QPointF offset : {QPointF(10, 7), QPointF(10.4, 7), QPointF(3.25, 11)}) {
            SCOPED_TRACE(testing::Message() << ratio << "× at " << offset.x());
            const auto shot = [&](bool whole) {
                QImage image(QSize(140, 150) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.translate(offset);
                if (whole) {
                    // At a fractional offset the result depends on how pixels are blended, so the
                    // reference asks for smooth drawing.
                    painter.setRenderHint(QPainter::SmoothPixmapTransform);
                    painter.drawImage(view->bounds(), view->picture());
                } else {
                    view->paint(&painter, nullptr, nullptr);
                }
                return image;
            };
            // The painted shot must come first: it makes the picture for this pixel ratio, and the
            // reference shot then draws that same picture.
            const QImage banded = shot(false);
            EXPECT_EQ(banded, shot(true));
        }
    }
}

// Holds one view of side 100 and the moment its wiggle began, from which the tests work out where
// in its swing the view is.
class TileMotion : public TileViewTest {
protected:
    void SetUp() override
    {
        TileViewTest::SetUp();
        startEnglish();
        view = bare();
    }

    std::unique_ptr<TileView> bare()
    {
        auto made = make(Tile::app("com.example.notes"));
        made->setSide(100);
        made->setShowText(false);
        return made;
    }

    // Moves the clock to the next moment at which the wiggle is at `phase` of its cycle.
    void advanceToPhase(double phase)
    {
        const Animation* wiggle = view->animation(TileView::wiggleKey());
        // A missing animation ends only this helper, with the failure recorded; the calling test
        // goes on.
        ASSERT_TRUE(wiggle);
        const double cycle = wiggle->duration;
        const double elapsed = clock.now() - started;
        const double position = std::fmod(elapsed + wiggle->timeOffset, cycle);
        // Adding one cycle keeps the remainder positive, so the clock never goes back. With a
        // cycle of 0.24, 0.10 elapsed and an offset of 0.05, the position is 0.15; phase 0.5 is at
        // 0.12, so the wait is 0.12 − 0.15 + 0.24 = 0.21.
        double wait = std::fmod(phase * cycle - position + cycle, cycle);
        clock.advance(wait);
    }

    void startWiggle()
    {
        // Editing has to be on first, because wiggle() on a view that is not being edited only
        // removes the animation.
        view->setEditing(true);
        view->wiggle();
        // A test that calls wiggle() again must set this again before advanceToPhase(), or the
        // phase is counted from the old start.
        started = clock.now();
    }

    std::unique_ptr<TileView> view;
    double started = 0;
};

TEST_F(TileMotion, TheWiggleSwingsThroughItsAnglesWithRandomTiming)
{
    startWiggle();
    const Animation* wiggle = view->animation(TileView::wiggleKey());
    ASSERT_TRUE(wiggle);
    EXPECT_TRUE(wiggle->repeatForever);
    EXPECT_GE(wiggle->duration, 0.21);
    EXPECT_LE(wiggle->duration, 0.28);
    EXPECT_GE(wiggle->timeOffset, 0.0);
    EXPECT_LE(wiggle->timeOffset, 0.18);
    // In radians: 2.5 divided by the side. At side 40 that would be 0.0625, so the limit applies
    // there.
    const double a = 2.5 / 100; // below the limit of 0.032
    struct Case {
        double phase;
        double rotation;
    };
    // The swing goes from one end through the middle to the other end and back. The last case asks
    // for phase 0 once more and so runs on into the next cycle, showing that it repeats.
    for (const Case c : {Case{0, -a}, Case{0.25, 0}, Case{0.5, a}, Case{0, -a}}) {
        SCOPED_TRACE(c.phase);
        advanceToPhase(c.phase);
        EXPECT_NEAR(view->presentation().transform.rotation, c.rotation, 1e-6);
        EXPECT_EQ(view->presentation().transform.scale, 1.0);
    }
    EXPECT_TRUE(view->layerTransform().isIdentity()) << "the model stays still";

    // Again: new timing; small tiles swing at most 0.032.
    const double before[] = {wiggle->duration, wiggle->timeOffset};
    view->wiggle();
    wiggle = view->animation(TileView::wiggleKey());
    ASSERT_TRUE(wiggle);
    // Both values are drawn at random, so one of them may repeat by chance; a difference in either
    // is enough.
    EXPECT_TRUE(wiggle->duration != before[0] || wiggle->timeOffset != before[1]);
    view->setSide(40);
    view->wiggle();
    // The wiggle was started afresh for the new side, so its phase counts from now.
    started = clock.now();
    advanceToPhase(0.5);
    EXPECT_NEAR(view->presentation().transform.rotation, 0.032, 1e-6);

    view->setEditing(false);
    view->wiggle();
    EXPECT_FALSE(view->hasAnimation(TileView::wiggleKey()));
}

TEST_F(TileMotion, ThePopShowsOverTheWiggleForItsTimeThenTheWiggleAgain)
{
    startWiggle();
    // At half a cycle the wiggle is at its widest angle, so a rotation of 0 after the pop starts
    // cannot be mere chance.
    advanceToPhase(0.5);
    view->setTarget(true);
    EXPECT_TRUE(view->hasAnimation(TileView::zoomKey()));
    EXPECT_NEAR(view->presentation().transform.scale, 0.95, 1e-9);
    EXPECT_EQ(view->presentation().transform.rotation, 0.0) << "the pop hides the wiggle";
    // Half of the pop's 0.15 seconds. An even pace from 0.95 to 1 would give 0.975 here, so a
    // larger scale shows the ease.
    clock.advance(0.075);
    const double halfway = view->presentation().transform.scale;
    EXPECT_GT(halfway, 0.95 + 0.05 * 0.5) << "the launcher's ease runs ahead";
    EXPECT_LT(halfway, 1.0);
    clock.advance(0.075 + tessera::Animator::kFrameInterval); // the tick after its end
    EXPECT_FALSE(view->hasAnimation(TileView::zoomKey())) << "removed on completion";
    EXPECT_EQ(view->presentation().transform.scale, 1.0);
    EXPECT_GT(std::abs(view->presentation().transform.rotation), 0.0) << "the wiggle shows again";
    // The wiggle kept running beneath the pop, so its phase still counts from the start taken in
    // startWiggle().
    advanceToPhase(0.5);
    EXPECT_NEAR(view->presentation().transform.rotation, 0.025, 1e-6);

    // Staying the target pops no more; losing it pops never.
    view->setTarget(true);
    // Becoming the target is what starts a pop: setting the flag again changes nothing, and
    // clearing it ends without one.
    view->setTarget(false);
    EXPECT_FALSE(view->hasAnimation(TileView::zoomKey()));
}

TEST_F(TileMotion, WithMotionOffNeitherPlaysAndTheDrawingIsTheSame)
{
    awaitIcon(catalog["com.example.notes"]);
    view->setEditing(true);
    view->setTarget(true);
    // Longer than the pop's 0.15 seconds, so the reference image is taken with the pop over.
    clock.advance(0.2);
    // The reference for each way of switching motion off: a target in editing mode, drawn while
    // motion was allowed.
    const QImage moving = drawn(*view, 1);
    view->setTarget(false);
    for (const test::MotionOff& off : test::kMotionOff) {
        SCOPED_TRACE(off.name);
        // Allows motion by both switches again, since the case before turned it off; the next
        // wiggle has to start for its removal to mean anything.
        Motion::setAllowed(true);
        System::overrideReduceMotion(false);
        view->wiggle();
        ASSERT_TRUE(view->hasAnimation(TileView::wiggleKey()));
        off.apply();
        view->wiggle();
        EXPECT_FALSE(view->hasAnimations()) << "wiggle() only removed it";
        // The flag was cleared before the loop and at the end of each round, so this is a real
        // change that would pop if motion were on.
        view->setTarget(true);
        EXPECT_FALSE(view->hasAnimations()) << "no pop";
        // The drawing leaves animations out, so the target's look must match the reference
        // exactly.
        EXPECT_EQ(drawn(*view, 1), moving);
        view->setTarget(false);
    }
}

}
