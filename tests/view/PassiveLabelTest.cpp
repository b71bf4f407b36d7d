/*
 * Compares a label's fitting size with Qt's own measure of the same font, for Latin, Arabic and
 * empty text, so the padding and rounding are pinned down for whatever font is installed.
 */
#include "ViewTesting.h"

#include "view/PassiveLabel.h"
#include "view/SystemFont.h"

#include <QFontMetricsF>
#include <QGraphicsScene>

#include <cmath>

using namespace tessera;

namespace {

class PassiveLabelTest : public test::AnimatedTest {};

TEST_F(PassiveLabelTest, FitsItsTextWithTwoPointsOnEachSide)
{
    auto* label = new PassiveLabel(animator);
    QGraphicsScene scene;
    scene.addItem(label);
    const QFont font = systemFont(14, QFont::Medium);
    label->setFont(font);
    const QFontMetricsF metrics(font);
    for (const QString& text : {QStringLiteral("Added to the Dock"), QStringLiteral("مرحبا"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        label->setText(text);
        // Empty text still gets its padding: 0 + 4 = 4 wide, at the font's full height.
        const double width = std::ceil(metrics.horizontalAdvance(text)) + 4;
        EXPECT_EQ(label->fittingWidth(), width);
        EXPECT_EQ(label->fittingSize(), QSizeF(width, std::ceil(metrics.height())));
    }
}

}
