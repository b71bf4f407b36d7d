#pragma once

#include "settings/GroupedForm.h"

class QComboBox;
class QSlider;

namespace tessera {

class GlassButton;
class SettingsView;
class Stepper;
class Switch;

// The Appearance tab: the page grid, the icon size, labels and animations, the backdrop with its
// blur and dimming, and a button that restores them all. The grid belongs to the layout and
// changes through undoable library updates; the rest are preferences. Controls show the stored
// values, kept to what they offer, and write only when the user moves them.
class AppearanceTab : public GroupedForm {
    Q_OBJECT

public:
    AppearanceTab(SettingsView& view, QWidget* parent = nullptr);

    // Slider positions are hundredths of the scale and the dim, and whole blur steps.
    static constexpr int kScaleMinimum = 70;
    static constexpr int kScaleMaximum = 113;
    static constexpr int kBlurMaximum = 55;
    static constexpr int kShadeMinimum = 6;
    static constexpr int kShadeMaximum = 72;

    Stepper* columns() const { return m_columns; }
    Stepper* rows() const { return m_rows; }
    QSlider* scale() const { return m_scale; }
    Switch* labelsSwitch() const { return m_showLabels; }
    Switch* animationsSwitch() const { return m_floatMotion; }
    QComboBox* backdropPicker() const { return m_background; }
    // Disabled, with its label, while the backdrop is the drawn gradient.
    QWidget* blurRow() const { return m_blurRow; }
    QSlider* blur() const { return m_blur; }
    QSlider* dim() const { return m_shade; }
    GlassButton* restoreButton() const { return m_restore; }

    // Fills the controls from the layout and the preferences; writes nothing back.
    void refresh();

private:
    void restore();

    SettingsView& m_view;
    Stepper* m_columns;
    Stepper* m_rows;
    QSlider* m_scale;
    Switch* m_showLabels;
    Switch* m_floatMotion;
    QComboBox* m_background;
    QWidget* m_blurRow;
    QSlider* m_blur;
    QSlider* m_shade;
    GlassButton* m_restore;
};

}
