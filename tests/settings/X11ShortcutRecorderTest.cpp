// The key recorder of the Shortcuts tab on a real X server with a window manager (a private Xvfb
// with openbox that the test main starts; CTest runs these with TESSERA_TEST_DISPLAY=xvfb+openbox):
// a chord typed through the server reaches the capturing recorder with its key codes and is stored.
#include "SettingsTesting.h"

#include "settings/RecordingButton.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutsTab.h"

#include <QGuiApplication>
#include <QProcess>

namespace tessera {
namespace {

class X11ShortcutRecorder : public test::SettingsTest {};

TEST_F(X11ShortcutRecorder, AChordTypedIntoTheCapturingRecorderIsStored)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the X server that CTest starts (TESSERA_TEST_DISPLAY=xvfb+openbox)";
    SettingsView& view = openReady(PreferenceTab::shortcuts);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* tab = qobject_cast<ShortcutsTab*>(view.content());
    ASSERT_NE(tab, nullptr);
    RecordingButton* button = tab->recorder()->button();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->capturing());

    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
    ASSERT_TRUE(xdotool.waitForFinished(5000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();

    const Shortcut expected{40, 6144, QStringLiteral("⌃⌥K")};
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_library->file().settings.shortcut == expected; }, 5000));
    EXPECT_FALSE(button->capturing());
    EXPECT_EQ(button->text(), QStringLiteral("⌃⌥K"));
    EXPECT_EQ(m_preferenceCalls, 1);
}

}
}
