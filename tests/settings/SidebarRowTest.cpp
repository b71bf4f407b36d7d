/*
 * Checks how a sidebar row fits names of growing length into a fixed width: by wrapping, then
 * shrinking, then cutting the text.
 */
#include "settings/SidebarRow.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(SidebarRow, ALongNameWrapsToTwoLinesShrinksAndOnlyThenIsCut)
{
    struct Row {
        const char* name;
        int lines;
        bool elided;
    };
    const Row rows[] = {
        {"General", 1, false},
        {"Tastaturkurzbefehle und Gesten", 2, false},
        {"Réglages de l’apparence et de la disposition de toutes les fenêtres du lanceur", 2, true},
        {"Averyveryverylongsinglewordthatcannotbreakatallanywhere", 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SidebarRow widget(PreferenceTab::shortcuts, QString::fromUtf8(row.name));
        // The height is derived from the same width, so fit() is asked about a row as tall as it
        // wants to be.
        widget.resize(186, widget.heightForWidth(186));
        const SidebarRow::Fit fit = widget.fit();
        EXPECT_EQ(fit.lines, row.lines);
        EXPECT_EQ(fit.elided, row.elided);
        // 90 % of 13 is 11.7, so 12 is the smallest whole size allowed.
        EXPECT_GE(fit.pixelSize, 12) << "never below 90 % of 13 points";
        EXPECT_LE(fit.pixelSize, 13);
        EXPECT_GE(widget.height(), SidebarRow::kMinimumHeight);
    }
}

}
}
