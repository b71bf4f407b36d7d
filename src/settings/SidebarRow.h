#pragma once

#include "settings/PaintedButton.h"
#include "settings/PreferenceTab.h"

#include <QImage>

#include <memory>

namespace tessera {

// One tab's row in the settings sidebar: its symbol and its name, on a glass capsule while
// selected. The whole capsule takes the click.
class SidebarRow : public PaintedButton {
    Q_OBJECT

public:
    static constexpr int kMinimumHeight = 35;

    SidebarRow(PreferenceTab tab, const QString& name, QWidget* parent = nullptr);
    ~SidebarRow() override;

    PreferenceTab tab() const { return m_tab; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The font size the name fits at in the row's width (13, or down to 90 % of it) and how
    // many lines it takes (at most 2, the last one elided when even that is not enough).
    struct Fit {
        int pixelSize = 13;
        int lines = 1;
        bool elided = false;
    };
    Fit fit() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Lines;
    const Lines& layOut(int width) const;
    QRect textBox(int width, int height) const;

    PreferenceTab m_tab;
    bool m_selected = false;
    // The fit of the name for the last width asked, as layouts ask again and again.
    mutable int m_fittedWidth = -1;
    mutable bool m_fittedSelected = false;
    mutable std::unique_ptr<Lines> m_fitted;
    mutable QImage m_symbol;
    mutable QColor m_symbolColor;
};

}
