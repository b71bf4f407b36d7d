#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QAbstractScrollArea;
class QWidget;

namespace tessera {

// The fonts and colours of the settings window, in one place so that every tab looks alike.
// Sizes are in points (device-independent pixels); colours follow the palette's light or dark
// appearance.
namespace SettingsStyle {

QFont font(double size, QFont::Weight weight = QFont::Normal);
QFont body();     // 13, regular: rows, labels, controls
QFont headline(); // 13, semibold
QFont caption();  // 10, regular
QFont footnote(); // 11, regular: section footers
QFont callout();  // 12, regular: hints under a control, the Apps tab's sources and footer
QFont title3();   // 15, regular: the Help tab's symbols
QFont title();    // 20, semibold: the detail header

bool isDark(const QPalette& palette);

QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
// The faintest level of the text colour, for fills behind content.
QColor quaternary(const QPalette& palette);
QColor accent(const QPalette& palette);
QColor warning(const QPalette& palette); // the orange of the library's error line
// The sidebar's thin material.
QColor material(const QPalette& palette);
// The selected row's glass and its rim.
QColor glass(const QPalette& palette);
QColor glassRim(const QPalette& palette);
// A grouped form's section and its hairlines.
QColor section(const QPalette& palette);
QColor sectionRim(const QPalette& palette);
QColor separator(const QPalette& palette);

// Gives a label the secondary text colour.
void makeSecondary(QWidget* widget);
// A thin vertical scroll bar without arrows, as the desktop's own forms have.
void thinScrollBar(QAbstractScrollArea* area);

}

}
