/*
 * Builds the form of steppers, sliders, switches and the backdrop picker, and ties each control to
 * a stored value. A move by the user writes through the view to the grid or the preferences;
 * whenever the library reports a changed file, refresh fills all the controls from it. Sliders,
 * switches and the picker are filled with their signals blocked, because a value that was clamped
 * or rounded for display would otherwise be written over the stored one. The constructor calls
 * refresh last, when every control exists.
 */
#include "AppearanceTab.h"

#include "library/Library.h"
#include "model/TextFormat.h"
#include "settings/FormSection.h"
#include "settings/GlassButton.h"
#include "settings/SettingsStyle.h"
#include "settings/SettingsView.h"
#include "settings/Stepper.h"
#include "settings/Switch.h"
#include "settings/SymbolIcon.h"
#include "settings/TextBlock.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessera {
namespace {

// Pairs the text kept in the preferences with the label the picker shows for it.
struct Backdrop {
    QStringView value;
    Message label;
};

// The picker's items are added in this order and read back by index, so choosing index 1 stores
// "blue". Changing a value here leaves files that hold the old one without a selected item.
constexpr std::array<Backdrop, 3> kBackdrops = {{
    {u"wallpaper", Message::wallpaper},
    {u"blue", Message::macBlue},
    {u"gradient", Message::twilight},
}};
// Must equal the value in the table above, since refresh compares the stored setting with it to
// disable the blur row.
constexpr QStringView kGradient = u"gradient";

constexpr int kScaleWidth = 146;
constexpr int kBackdropSliderWidth = 186;
constexpr int kSymbolSpacing = 6;

// Made without a parent; the layout or form row it is added to takes it over. Setting the range
// can move the value and emit valueChanged, so it happens here, before anything is connected that
// would store it.
QSlider* slider(const QString& name, int minimum, int maximum, int width)
{
    auto* made = new QSlider(Qt::Horizontal);
    made->setObjectName(name);
    made->setRange(minimum, maximum);
    made->setSingleStep(1);
    made->setPageStep(5);
    made->setFixedWidth(width);
    return made;
}

// The slider position of a stored value, kept to the slider's range; the stored value itself
// is left as it is.
void place(QSlider* slider, double value, double factor)
{
    // NaN and infinities go to the minimum, because clamping does not remove a NaN and rounding
    // one gives no usable integer. A finite value outside the range stops at its end: a shade of
    // 0.9 becomes 90 and is shown at 72.
    const double position = std::isfinite(value) ? value * factor : slider->minimum();
    const double kept = std::clamp(position, double(slider->minimum()), double(slider->maximum()));
    const QSignalBlocker blocker(slider);
    // Rounded, not cut: 0.29 * 100 is slightly below 29 in a double, and a plain cast would show
    // 28.
    slider->setValue(int(std::lround(kept)));
}

void check(Switch* button, bool on)
{
    const QSignalBlocker blocker(button);
    button->setChecked(on);
}

Switch* toggle(const QString& name)
{
    auto* button = new Switch;
    button->setObjectName(name);
    return button;
}

// A label with a control at the trailing side, in a row of its own.
QWidget* labelled(const QString& label, QWidget* content)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(FormSection::text(label, row), 1, Qt::AlignVCenter);
    layout->addWidget(content, 0, Qt::AlignVCenter);
    return row;
}

}

AppearanceTab::AppearanceTab(SettingsView& view, QWidget* parent)
    : GroupedForm(parent)
    , m_view(view)
    , m_showLabels(toggle(QStringLiteral("showLabels")))
    , m_floatMotion(toggle(QStringLiteral("animations")))
    , m_background(new QComboBox)
    , m_restore(new GlassButton({}))
{
    const Language language = view.language();
    const QString identifier = language.identifier();
    // The identifier is captured by value, since the steppers can call this after the constructor
    // has returned.
    const auto digits = [identifier](qint64 value) { return TextFormat::wholeNumber(value, identifier); };
    m_columns = new Stepper(GridSize::kMinColumns, GridSize::kMaxColumns, digits);
    m_columns->setObjectName(QStringLiteral("columns"));
    m_rows = new Stepper(GridSize::kMinRows, GridSize::kMaxRows, digits);
    m_rows->setObjectName(QStringLiteral("rows"));

    FormSection* grid = addSection(language(Message::grid));
    grid->addRow(language(Message::columns), m_columns);
    grid->addRow(language(Message::rows), m_rows);
    auto* size = new QWidget;
    auto* sizeLayout = new QHBoxLayout(size);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(kSymbolSpacing);
    const QString symbol = QStringLiteral("square.grid.2x2");
    // The same symbol stands at both ends of the slider, in caption size and then in title size,
    // to show which way icons grow.
    sizeLayout->addWidget(new SymbolIcon(symbol, SettingsStyle::caption().pixelSize(), QFont::Normal, SettingsStyle::primary, size),
                          0, Qt::AlignVCenter);
    m_scale = slider(QStringLiteral("iconSize"), kScaleMinimum, kScaleMaximum, kScaleWidth);
    sizeLayout->addWidget(m_scale, 0, Qt::AlignVCenter);
    sizeLayout->addWidget(new SymbolIcon(symbol, SettingsStyle::title3().pixelSize(), QFont::Normal, SettingsStyle::primary, size),
                          0, Qt::AlignVCenter);
    grid->addRow(language(Message::iconSize), size);
    grid->addRow(language(Message::showLabels), m_showLabels);
    grid->addRow(language(Message::animations), m_floatMotion);

    FormSection* background = addSection(language(Message::background));
    m_background->setObjectName(QStringLiteral("backdrop"));
    m_background->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const Backdrop& backdrop : kBackdrops)
        m_background->addItem(language(backdrop.label));
    background->addRow(language(Message::backdrop), m_background);
    m_blur = slider(QStringLiteral("blur"), 0, kBlurMaximum, kBackdropSliderWidth);
    // Label and slider sit in one widget, so disabling the row disables both.
    m_blurRow = background->addRow(labelled(language(Message::blur), m_blur));
    m_shade = slider(QStringLiteral("dim"), kShadeMinimum, kShadeMaximum, kBackdropSliderWidth);
    background->addRow(language(Message::dim), m_shade);

    m_restore->setObjectName(QStringLiteral("restoreAppearance"));
    m_restore->setText(language(Message::restoreAppearance));
    addWidget(m_restore, Qt::AlignTrailing);

    connect(m_columns, &Stepper::stepped, this, [this](qint64 value) { m_view.dimension(&GridSize::columns).set(value); });
    connect(m_rows, &Stepper::stepped, this, [this](qint64 value) { m_view.dimension(&GridSize::rows).set(value); });
    // Hundredths divided, not multiplied: 26 / 100.0 is exactly the stored 0.26.
    connect(m_scale, &QSlider::valueChanged, this, [this](int value) { m_view.bind(&Preferences::scale).set(value / 100.0); });
    connect(m_showLabels, &Switch::clicked, this, [this](bool on) { m_view.bind(&Preferences::showLabels).set(on); });
    connect(m_floatMotion, &Switch::clicked, this, [this](bool on) { m_view.bind(&Preferences::floatMotion).set(on); });
    // The picker emits activated only for a choice by the user, not for setCurrentIndex, and its
    // items come from the table, so the index fits it.
    connect(m_background, &QComboBox::activated, this, [this](int index) {
        m_view.bind(&Preferences::background).set(kBackdrops[size_t(index)].value.toString());
    });
    connect(m_blur, &QSlider::valueChanged, this, [this](int value) { m_view.bind(&Preferences::blur).set(double(value)); });
    connect(m_shade, &QSlider::valueChanged, this, [this](int value) { m_view.bind(&Preferences::shade).set(value / 100.0); });
    connect(m_restore, &GlassButton::clicked, this, &AppearanceTab::restore);

    // Also runs after the tab's own writes. A slider position survives the round trip: 26 is
    // stored as 0.26 and comes back as 26, so the handle does not jump under the mouse.
    connect(&view.library(), &Library::fileChanged, this, &AppearanceTab::refresh);
    refresh();
}

void AppearanceTab::refresh()
{
    const LibraryFile& file = m_view.library().file();
    const Preferences& settings = file.settings;
    // The steppers need no blocker here, as the tab listens to their stepped signal and not to a
    // change of value.
    m_columns->setValue(file.layout.size.columns);
    m_rows->setValue(file.layout.size.rows);
    place(m_scale, settings.scale, 100);
    check(m_showLabels, settings.showLabels);
    check(m_floatMotion, settings.floatMotion);
    {
        const QSignalBlocker blocker(m_background);
        const auto found = std::find_if(kBackdrops.begin(), kBackdrops.end(),
                                        [&](const Backdrop& backdrop) { return backdrop.value == settings.background; });
        // A stored backdrop that is not in the table selects nothing and stays stored until the
        // user picks another.
        m_background->setCurrentIndex(found == kBackdrops.end() ? -1 : int(found - kBackdrops.begin()));
    }
    // Blur is off for the gradient only; an unknown backdrop leaves it enabled.
    m_blurRow->setEnabled(settings.background != kGradient);
    place(m_blur, settings.blur, 1);
    place(m_shade, settings.shade, 100);
}

// The grid first (nothing while the library is not ready), then the six preferences at once.
void AppearanceTab::restore()
{
    Library& library = m_view.library();
    // A default GridSize holds the standard number of columns and rows.
    library.update([](ArrangementState& layout) { layout.resize(GridSize{}); });
    // Copied field by field so that other preferences, such as the custom sources, keep their
    // values. A preference added to this tab has to be added here too, or the button will leave it
    // alone.
    library.configure([](Preferences& settings) {
        const Preferences defaults;
        settings.showLabels = defaults.showLabels;
        settings.background = defaults.background;
        settings.blur = defaults.blur;
        settings.shade = defaults.shade;
        settings.scale = defaults.scale;
        settings.floatMotion = defaults.floatMotion;
    });
}

}
