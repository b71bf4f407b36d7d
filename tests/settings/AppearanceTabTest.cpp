/*
 * Drives the appearance tab by its own controls and reads the result back from the library's file.
 * Two kinds of state are involved: the grid size belongs to the layout and its steps go on the
 * undo stack, while the other choices are preferences, whose changes are counted in
 * m_preferenceCalls. Restoring the defaults touches both. Most tests open the tab on a ready
 * library and count from zero; a few build their own library first, to open the tab on a state
 * prepared beforehand.
 */
#include "SettingsTesting.h"

#include "settings/AppearanceTab.h"
#include "settings/GlassButton.h"
#include "settings/PaintedButton.h"
#include "settings/Stepper.h"
#include "settings/Switch.h"

#include <QLabel>
#include <QSlider>

namespace tessera {
namespace {

using test::SettingsTest;

class AppearanceTabTest : public SettingsTest {
protected:
    // Looked up anew at each call, and null when the window shows another tab.
    AppearanceTab* tab() const { return qobject_cast<AppearanceTab*>(m_view->content()); }

    AppearanceTab& openAppearance()
    {
        openReady(PreferenceTab::appearance);
        EXPECT_NE(tab(), nullptr);
        // Whatever opening caused is not counted, so tests see just the calls of their own
        // actions.
        m_preferenceCalls = 0;
        return *tab();
    }

    void restore() { QTest::mouseClick(tab()->restoreButton(), Qt::LeftButton); }

    // Read through the library each time, so these also hold after a test has put a new library in
    // place.
    const GridSize& size() const { return m_library->file().layout.size; }
    const Preferences& settings() const { return m_library->file().settings; }
};

TEST_F(AppearanceTabTest, EachColumnStepIsOneUndoEntry)
{
    AppearanceTab& appearance = openAppearance();
    ASSERT_EQ(size().columns, 7);
    QTest::mouseClick(appearance.columns()->increment(), Qt::LeftButton);
    EXPECT_EQ(size().columns, 8);
    EXPECT_EQ(appearance.columns()->valueLabel()->text(), QStringLiteral("8"));
    QTest::mouseClick(appearance.columns()->decrement(), Qt::LeftButton);
    EXPECT_EQ(size().columns, 7);
    // The grid is back at 7 columns, yet both steps stay on the stack: going back by the stepper
    // is a change of its own and does not take the first one off.
    EXPECT_EQ(m_library->undoStack().size(), 2);
    EXPECT_EQ(m_preferenceCalls, 0);
}

TEST_F(AppearanceTabTest, SteppersStopAtTheEndsOfTheirRanges)
{
    AppearanceTab& appearance = openAppearance();
    const struct {
        const char* name;
        Stepper* stepper;
        // A pointer to the member lets one loop check both dimensions.
        qint64 GridSize::*field;
        qint64 minimum;
        qint64 maximum;
    } cases[] = {
        {"columns", appearance.columns(), &GridSize::columns, 4, 11},
        {"rows", appearance.rows(), &GridSize::rows, 3, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten clicks are more than any range needs: the longest way, from 11 columns down to 4,
        // takes seven. The clicks left over meet a disabled button and must change nothing.
        for (int i = 0; i < 10; ++i)
            QTest::mouseClick(c.stepper->increment(), Qt::LeftButton);
        EXPECT_EQ(size().*c.field, c.maximum);
        EXPECT_EQ(c.stepper->value(), c.maximum);
        EXPECT_FALSE(c.stepper->increment()->isEnabled());
        EXPECT_TRUE(c.stepper->decrement()->isEnabled());
        for (int i = 0; i < 10; ++i)
            QTest::mouseClick(c.stepper->decrement(), Qt::LeftButton);
        EXPECT_EQ(size().*c.field, c.minimum);
        EXPECT_EQ(c.stepper->valueLabel()->text(), QString::number(c.minimum));
        EXPECT_FALSE(c.stepper->decrement()->isEnabled());
        EXPECT_TRUE(c.stepper->increment()->isEnabled());
    }
}

TEST_F(AppearanceTabTest, StepperDigitsFollowTheInterfaceLanguageNotTheSystem)
{
    // Holds the locale that was the default until now, which the last line puts back. The checks
    // between do not end the test early, so that line is reached.
    const QLocale system;
    // With an English default, Arabic digits can come from the interface language alone.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_library = makeLibrary();
    m_library->refresh(Library::Refresh::automatic);
    finishScan(*m_library);
    setLanguage(Language::arabic);
    finishScan(*m_library);
    open(PreferenceTab::appearance);
    EXPECT_EQ(tab()->columns()->valueLabel()->text(), QStringLiteral("٧"));
    EXPECT_EQ(tab()->rows()->valueLabel()->text(), QStringLiteral("٥"));
    QTest::mouseClick(tab()->columns()->increment(), Qt::LeftButton);
    EXPECT_EQ(tab()->columns()->valueLabel()->text(), QStringLiteral("٨"));
    QLocale::setDefault(system);
}

TEST_F(AppearanceTabTest, RestoringTheDefaultsWhenTheyAreSetChangesNothing)
{
    openAppearance();
    // Writes out any save still waiting, so a pending save at the end could only come from
    // restoring.
    m_library->flush();
    const LibraryFile before = m_library->file();
    restore();
    EXPECT_EQ(m_library->file(), before);
    EXPECT_TRUE(m_library->undoStack().isEmpty());
    EXPECT_EQ(m_preferenceCalls, 0);
    EXPECT_FALSE(m_library->savePending());
}

// Everything the tab shows, away from its defaults, and what is not its own.
void changeEverything(Preferences& preferences)
{
    preferences.showLabels = false;
    preferences.background = QStringLiteral("gradient");
    preferences.blur = 40;
    preferences.shade = 0.5;
    preferences.scale = 0.8;
    preferences.floatMotion = false;
    // This and the two settings after it are not the tab's; restoring has to leave them as they
    // are.
    preferences.corner = 2;
    preferences.hotkey = false;
    preferences.menuBar = true;
}

TEST_F(AppearanceTabTest, RestoreResizesTheGridAndResetsTheSixPreferences)
{
    AppearanceTab& appearance = openAppearance();
    // One undo entry, from 5 rows to 6. Restoring the grid adds the second, and the preferences
    // add none.
    QTest::mouseClick(appearance.rows()->increment(), Qt::LeftButton);
    m_library->configure(changeEverything);
    m_preferenceCalls = 0;
    restore();
    EXPECT_EQ(size(), GridSize{});
    EXPECT_EQ(m_library->undoStack().size(), 2);
    // Starts from the changed values and puts back just the six the tab owns, so a restore that
    // reached further would fail the comparison.
    Preferences expected;
    changeEverything(expected);
    const Preferences defaults;
    expected.showLabels = defaults.showLabels;
    expected.background = defaults.background;
    expected.blur = defaults.blur;
    expected.shade = defaults.shade;
    expected.scale = defaults.scale;
    expected.floatMotion = defaults.floatMotion;
    EXPECT_EQ(settings(), expected);
    // The six values are reset in one change, not one after the other.
    EXPECT_EQ(m_preferenceCalls, 1);
    EXPECT_EQ(appearance.rows()->value(), 5);
    EXPECT_TRUE(appearance.labelsSwitch()->isChecked());
    EXPECT_EQ(appearance.dim()->value(), 26);
}

TEST_F(AppearanceTabTest, RestoreWhileTheLibraryIsNotReadyStillResetsThePreferences)
{
    // Without a refresh the library stays unready; preferences can be changed all the same.
    m_library = makeLibrary();
    ASSERT_FALSE(m_library->ready());
    m_library->configure(changeEverything);
    open(PreferenceTab::appearance);
    m_preferenceCalls = 0;
    restore();
    // Written out as literals, so a changed default shows up here.
    EXPECT_EQ(settings().background, QStringLiteral("wallpaper"));
    EXPECT_EQ(settings().blur, 22.0);
    EXPECT_EQ(settings().shade, 0.26);
    EXPECT_EQ(settings().scale, 1.0);
    EXPECT_TRUE(settings().showLabels);
    EXPECT_TRUE(settings().floatMotion);
    EXPECT_EQ(settings().corner, 2);
    EXPECT_TRUE(settings().menuBar);
    EXPECT_EQ(m_preferenceCalls, 1);
    EXPECT_TRUE(m_library->undoStack().isEmpty());
    // A grid step is dropped while the library is not ready; the stepper shows the layout.
    QTest::mouseClick(tab()->columns()->increment(), Qt::LeftButton);
    EXPECT_EQ(size().columns, 7);
    EXPECT_EQ(tab()->columns()->value(), 7);
}

TEST_F(AppearanceTabTest, TheGradientDisablesTheBlurAndKeepsItsValue)
{
    AppearanceTab& appearance = openAppearance();
    ASSERT_TRUE(appearance.blurRow()->isEnabled());
    choose(appearance.backdropPicker(), 2);
    EXPECT_EQ(settings().background, QStringLiteral("gradient"));
    EXPECT_FALSE(appearance.blurRow()->isEnabled());
    EXPECT_FALSE(appearance.blur()->isEnabled());
    EXPECT_EQ(appearance.blur()->value(), 22);
    EXPECT_EQ(settings().blur, 22.0);
    choose(appearance.backdropPicker(), 1);
    EXPECT_EQ(settings().background, QStringLiteral("blue"));
    EXPECT_TRUE(appearance.blur()->isEnabled());
    EXPECT_EQ(appearance.blur()->value(), 22);
    // One call for each choice. Disabling and enabling the blur writes nothing.
    EXPECT_EQ(m_preferenceCalls, 2);
}

// Positions are whole numbers and dim and icon size are stored as hundredths, so 113 becomes 1.13.
// The comparison is exact: the stored number must be the very double the literal gives, which
// rounding in a less direct calculation could miss by the last bit.
TEST_F(AppearanceTabTest, SlidersStoreWholeStepsExactly)
{
    AppearanceTab& appearance = openAppearance();
    const struct {
        const char* name;
        QSlider* slider;
        int position;
        double Preferences::*field;
        double stored;
    } cases[] = {
        {"dim", appearance.dim(), 30, &Preferences::shade, 0.3},
        {"icon size", appearance.scale(), 113, &Preferences::scale, 1.13},
        {"icon size", appearance.scale(), 70, &Preferences::scale, 0.7},
        {"blur", appearance.blur(), 55, &Preferences::blur, 55.0},
        {"dim back by the keyboard", appearance.dim(), 29, &Preferences::shade, 0.29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // True for the last row only: the first row left dim at 30, so one press of the left key
        // gives 29. Moving the rows around would lose the keyboard case.
        if (c.slider->value() == c.position + 1) {
            c.slider->setFocus();
            QTest::keyClick(c.slider, Qt::Key_Left);
        } else {
            c.slider->setValue(c.position);
        }
        EXPECT_EQ(settings().*c.field, c.stored);
    }
    // Back to the defaults by the sliders: restoring afterwards has nothing left to do.
    appearance.dim()->setValue(26);
    appearance.scale()->setValue(100);
    appearance.blur()->setValue(22);
    // The stored values equal the defaults exactly, not just nearly; a tiny difference would make
    // restoring write again.
    ASSERT_EQ(settings(), Preferences{});
    const int calls = m_preferenceCalls;
    restore();
    EXPECT_EQ(m_preferenceCalls, calls);
}

TEST_F(AppearanceTabTest, StoredValuesOffTheControlsShowKeptToThemAndAreNeverWritten)
{
    m_library = makeLibrary();
    m_library->refresh(Library::Refresh::automatic);
    finishScan(*m_library);
    m_library->configure([](Preferences& preferences) {
        // Between two steps: 0.255 is shown as 26. The scale of 3.0 and the blur of 80 lie beyond
        // their sliders and are shown at the ends, 113 and 55. The unknown background selects no
        // entry.
        preferences.shade = 0.255;
        preferences.scale = 3.0;
        preferences.blur = 80;
        preferences.background = QStringLiteral("purple");
    });
    m_library->flush();
    const LibraryFile before = m_library->file();
    m_preferenceCalls = 0;
    open(PreferenceTab::appearance);
    EXPECT_EQ(tab()->dim()->value(), 26);
    EXPECT_EQ(tab()->scale()->value(), 113);
    EXPECT_EQ(tab()->blur()->value(), 55);
    EXPECT_EQ(tab()->backdropPicker()->currentIndex(), -1);
    EXPECT_TRUE(tab()->blurRow()->isEnabled());
    // A change elsewhere refreshes the tab, which still writes nothing back.
    m_library->configure([](Preferences& preferences) { preferences.menuBar = true; });
    EXPECT_EQ(tab()->dim()->value(), 26);
    // The one call is the change just made. A tab that wrote its rounded or limited values back
    // would add another.
    EXPECT_EQ(m_preferenceCalls, 1);
    // The odd values from before are expected unchanged, with 0.255 still not 0.26.
    Preferences expected = before.settings;
    expected.menuBar = true;
    EXPECT_EQ(settings(), expected);
}

}
}
