/*
 * Computes every colour from the palette passed in and caches none. Text levels take the palette's
 * text colour and change its alpha, while fills, rims and hairlines are translucent white or
 * black, chosen by isDark. A colour stored by a caller therefore does not follow a later change of
 * appearance.
 */
#include "SettingsStyle.h"

#include "view/SystemFont.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace tessera::SettingsStyle {

QFont font(double size, QFont::Weight weight)
{
    return systemFont(size, weight);
}

QFont body()
{
    return font(13);
}

QFont headline()
{
    return font(13, QFont::DemiBold);
}

QFont caption()
{
    return font(10);
}

QFont footnote()
{
    return font(11);
}

QFont callout()
{
    return font(12);
}

QFont title3()
{
    return font(15);
}

QFont title()
{
    return font(20, QFont::DemiBold);
}

bool isDark(const QPalette& palette)
{
    // A window lightness of 0.2 is dark; exactly 0.5 counts as light.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette)
{
    QColor color = primary(palette);
    // Replaces the alpha the text colour had rather than scaling it, so the result is the same
    // however often it is applied.
    color.setAlphaF(isDark(palette) ? 0.55f : 0.5f);
    return color;
}

QColor quaternary(const QPalette& palette)
{
    QColor color = primary(palette);
    color.setAlphaF(isDark(palette) ? 0.16f : 0.1f);
    return color;
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor warning(const QPalette& palette)
{
    return isDark(palette) ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

QColor material(const QPalette& palette)
{
    // Alpha runs to 255, so 16 is about 6 % white and 14 about 5 % black.
    return isDark(palette) ? QColor(255, 255, 255, 16) : QColor(0, 0, 0, 14);
}

QColor glass(const QPalette& palette)
{
    return isDark(palette) ? QColor(255, 255, 255, 34) : QColor(255, 255, 255, 200);
}

QColor glassRim(const QPalette& palette)
{
    return isDark(palette) ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 22);
}

QColor section(const QPalette& palette)
{
    // Weaker than glass in both appearances (12 against 34, 150 against 200), so a glass control
    // still stands out on a section.
    return isDark(palette) ? QColor(255, 255, 255, 12) : QColor(255, 255, 255, 150);
}

QColor sectionRim(const QPalette& palette)
{
    return isDark(palette) ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 18);
}

QColor separator(const QPalette& palette)
{
    return isDark(palette) ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 24);
}

void makeSecondary(QWidget* widget)
{
    // Works on a copy of the widget's palette and stores the result in it. The two roles then stay
    // fixed, so a change of appearance needs another call.
    QPalette palette = widget->palette();
    const QColor color = secondary(palette);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void thinScrollBar(QAbstractScrollArea* area)
{
    // Only the vertical bar is styled. The minimum height keeps the handle large enough to grab in
    // a long list.
    area->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 10px; background: transparent; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px; min-height: 28px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

}
