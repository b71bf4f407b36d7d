/*
 * Checks the frames that StageLayout::arrange computes, as a pure calculation with no window.
 * cases() builds the table: each Case holds an Input and the frames it expects, mostly as plain
 * numbers worked out by hand. The test arranges each input, hands the frames a case names to
 * expectNear, and then checks that the widths and heights of the pieces laid out inside the area
 * are not negative, whether the case names them or not.
 */
#include "view/StageLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace tessera;

namespace {

// A frame with parts that may be fractional; a part of NaN is not checked.
struct Near {
    double x, y, width, height;
};

// EXPECT_NEAR does not stop the test, so one run reports each part that is off, together with the
// whole actual frame.
void expectNear(const QRectF& actual, const Near& wanted, const char* what)
{
    const double parts[] = {actual.x(), actual.y(), actual.width(), actual.height()};
    const double expected[] = {wanted.x, wanted.y, wanted.width, wanted.height};
    for (int i = 0; i < 4; ++i)
        if (!std::isnan(expected[i])) {
            EXPECT_NEAR(parts[i], expected[i], 0.01) << what << " part " << i << ": (" << actual.x() << ", " << actual.y()
                                                     << ", " << actual.width() << ", " << actual.height() << ")";
        }
}

// NaN marks a part to skip because ordinary numbers are taken: the table expects 0 and even
// negative positions such as -14. NaN is unequal even to itself, so it has to be found with
// std::isnan and not with ==.
constexpr double kAny = std::nan("");

// The screen stays unset here, and the area is then the whole of the bounds, as the first case
// expects. Cases that need a screen, a notice or folder pages set them on their copy.
StageLayout::Input input(QSizeF bounds, qsizetype pages = 3)
{
    StageLayout::Input in;
    in.bounds = bounds;
    in.pages = pages;
    in.settings.language = Language::english;
    return in;
}

StageLayout::Screen screen(QRectF frame, QRectF available)
{
    return {frame, available};
}

struct Case {
    const char* name;
    // Each case changes this input after construction, before the test arranges it.
    StageLayout::Input input;
    // What the case looks at; frames it leaves out are not checked.
    std::optional<Near> area, search, settingsGlass, board, dots, message, folderGlass, contents, folderDots, folderTitle,
        toast, noticeLabel;
    std::optional<double> folderRadius;
};

std::vector<Case> cases()
{
    std::vector<Case> list;
    {
        // The example of the layout's own description, every frame.
        Case c{"990 × 600 without a screen", input({990, 600}), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        // A text 200 wide gives a toast of 200 + 36 = 236 and a label of 236 − 24 = 212.
        c.input.noticeWidth = 200;
        c.area = Near{0, 0, 990, 600};
        c.search = Near{381, 10, 228, 36};
        c.settingsGlass = Near{925, 10, 36, 36};
        c.board = Near{0, 54, 990, 509};
        // Three pages would need 19 × 3 + 12 = 69, so the 80 here is the least width of the dots.
        // Their top, 567, is 600 − 33, and the board above ends 4 short of it: 54 + 509 = 563.
        c.dots = Near{455, 567, 80, 32};
        c.message = Near{30, 286, 930, 32};
        c.folderGlass = Near{56, 103, 879, 447};
        c.folderRadius = 42.19;
        c.contents = Near{0, 16, 879, 407.2};
        c.folderDots = Near{0, 408.2, 879, 30};
        c.folderTitle = Near{81, 45, 828.98, 42};
        c.toast = Near{377, 543, 236, 36};
        c.noticeLabel = Near{12, 8, 212, 20};
        list.push_back(c);
    }
    {
        Case c{"the same right to left", input({990, 600}), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        c.input.rightToLeft = true;
        c.search = Near{381, 10, 228, 36};
        // The mirror image of the first case: 990 − 925 − 36 = 29. The search bar is centred and
        // so does not move.
        c.settingsGlass = Near{29, 10, 36, 36};
        c.board = Near{0, 54, 990, 509};
        list.push_back(c);
    }
    {
        // A 33-point menu bar on top and an 80-point dock on the left: everything is centred in
        // what they leave, not on the screen.
        Case c{"menu bar and a dock on the left", input({1920, 1080}), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        c.input.screen = screen({0, 0, 1920, 1080}, {80, 33, 1840, 1047});
        c.area = Near{80, 33, 1840, 1047};
        // y0 = 33 + round(0.017 × 1047) = 51; the search bar is 320 wide, centred on x = 1000.
        c.search = Near{840, 51, 320, 36};
        c.settingsGlass = Near{1855, 51, 36, 36};
        // y1 = 51 + 57; the dots line 1080 − 55 (0.054 × 1047 is more than 55).
        c.board = Near{80, 108, 1840, 913};
        c.dots = Near{1000 - 40, 1025, 80, 32};
        // Half of the available height 1047 is 523.5, and the message starts 14 above that middle.
        // Its width is 1840 less 30 at each side.
        c.message = Near{110, 33 + 523.5 - 14, 1780, 32};
        // Without a notice text the toast is only its 36 of padding wide, hence half of that to
        // the left of the centre.
        c.toast = Near{1000 - 18, 1080 - 57, 36, 36};
        list.push_back(c);
    }
    {
        Case c{"a second screen right of the first, its panel at the bottom", input({1920, 1080}), {}, {}, {}, {}, {}, {}, {},
               {}, {}, {}, {}, {}, {}};
        // The screen's rectangles are in desktop coordinates and the layout's are the stage's own.
        // The available area therefore starts at x = 1920 − 1920 = 0; forgetting to subtract the
        // frame's origin would push everything one screen to the right.
        c.input.screen = screen({1920, 0, 1920, 1080}, {1920, 0, 1920, 1032});
        c.area = Near{0, 0, 1920, 1032};
        c.dots = Near{960 - 40, 1032 - 55, 80, 32};
        c.toast = Near{960 - 18, 1032 - 57, 36, 36};
        list.push_back(c);
    }
    {
        Case c{"61 pages on a narrow stage", input({990, 600}, 61), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        // 61 pages would need 19 × 61 + 12 = 1171, more than the stage has, so the dots get its
        // width less 10 at each side: 990 − 20 = 970.
        c.dots = Near{10, 567, 970, 32};
        list.push_back(c);
    }
    {
        Case c{"61 pages at 1920", input({1920, 1080}, 61), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        // Here the 1171 fit into 1920 − 20 = 1900, so the dots keep their natural width and stay
        // centred.
        c.dots = Near{960 - 1171 / 2.0, kAny, 19 * 61 + 12, 32};
        list.push_back(c);
    }
    {
        Case c{"200 pages at 1920", input({1920, 1080}, 200), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        // 19 × 200 + 12 = 3812 is over 1900, so the limit applies again.
        c.dots = Near{10, kAny, 1900, 32};
        list.push_back(c);
    }
    {
        // Too small for the chrome: what would be negative is 0.
        Case c{"200 × 60", input({200, 60}), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        c.input.noticeWidth = 300;
        c.search = Near{-14, 8, 228, 36};
        // The board starts at 8 + 44 = 52 and would end at 27 − 4 = 23, a height of −29, which
        // must come out as 0.
        c.board = Near{0, 52, 200, 0};
        c.dots = Near{60, 27, 80, 32};
        c.message = Near{30, 16, 140, 32};
        c.folderTitle = Near{kAny, kAny, 0, 42};
        // The text asks for 300 + 36 = 336, but the toast stops at the stage's width less 40. The
        // label follows the shortened toast: 160 − 24 = 136.
        c.toast = Near{20, 3, 160, 36};
        c.noticeLabel = Near{12, 8, 136, 20};
        list.push_back(c);
    }
    {
        Case c{"30 × 40", input({30, 40}), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        c.message = Near{30, 6, 0, 32};
        // 30 − 40 is negative, so the width is 0, and x is then the centre itself. Positions are
        // not held at 0 as sizes are: y is 40 − 57 = −17.
        c.toast = Near{15, -17, 0, 36};
        c.noticeLabel = Near{12, 8, 0, 20};
        list.push_back(c);
    }
    {
        // A folder of two pages gets room for its dots.
        Case c{"a folder of two pages", input({990, 600}), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        c.input.folderPages = 2;
        // The glass grows by 20 around the same middle: 103 + 447 / 2 and 93 + 467 / 2 are both
        // 326.5. The dots move down by the same 20, from 408.2 to 428.2.
        c.folderGlass = Near{56, 93, 879, 467};
        c.folderDots = Near{0, 428.2, 879, 30};
        list.push_back(c);
    }
    return list;
}

TEST(StageLayout, FramesOfEveryPiece)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const StageLayout layout = StageLayout::arrange(c.input);
        const std::pair<const std::optional<Near>*, const QRectF*> checks[] = {
            {&c.area, &layout.area},
            {&c.search, &layout.search},
            {&c.settingsGlass, &layout.settingsGlass},
            {&c.board, &layout.board},
            {&c.dots, &layout.dots},
            {&c.message, &layout.message},
            {&c.folderGlass, &layout.folderGlass},
            {&c.contents, &layout.contents},
            {&c.folderDots, &layout.folderDots},
            {&c.folderTitle, &layout.folderTitle},
            {&c.toast, &layout.toast},
            {&c.noticeLabel, &layout.noticeLabel},
        };
        // Paired with checks by position only, so a frame added to one list has to be added to the
        // other at the same place.
        const char* names[] = {"area", "search", "settings glass", "board", "dots", "message", "folder glass",
                               "contents", "folder dots", "folder title", "toast", "notice label"};
        int index = 0;
        for (const auto& [wanted, actual] : checks) {
            // The first star reaches the optional through its pointer, the second its value; an
            // empty optional means that the case makes no claim about the frame.
            if (*wanted)
                expectNear(*actual, **wanted, names[index]);
            ++index;
        }
        if (c.folderRadius) {
            EXPECT_NEAR(layout.folderRadius, *c.folderRadius, 0.01);
        }
        // Runs for frames the case left out too, so a new input tests the lower limit of sizes
        // without listing anything. A NaN size would also fail, since no comparison with NaN
        // holds.
        for (const QRectF* frame : {&layout.search, &layout.settingsGlass, &layout.board, &layout.dots, &layout.message,
                                    &layout.folderGlass, &layout.contents, &layout.folderDots, &layout.folderTitle,
                                    &layout.toast, &layout.noticeLabel}) {
            EXPECT_GE(frame->width(), 0);
            EXPECT_GE(frame->height(), 0);
        }
    }
}

}
