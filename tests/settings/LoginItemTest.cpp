// The real login item in the test's home: its autostart entry as written and read back, and
// how the General tab shows it.
#include "SettingsTesting.h"

#include "platform/AutostartEntry.h"
#include "settings/GeneralTab.h"
#include "settings/Switch.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

namespace tessera {
namespace {

using Status = LoginItem::Status;

// The path is worked out on each call. Depending on the test, a folder, a regular file or nothing
// at all stands there.
QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// An executable of ours at a path below the test home.
QString executable(const QString& relative)
{
    const QString path = test::home() + QStringLiteral("/programs/") + relative;
    test::writeFile(path, "#!/bin/sh\n");
    // A newly written file has no execute permission of its own, so the bits are set here to make
    // it pass as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Only the program is replaced. The entry path and name stay the standard ones, which is why
// entryBytes can look in the standard place.
LoginItem::Setup setupFor(const QString& program)
{
    LoginItem::Setup setup = LoginItem::standard();
    setup.executable = program;
    return setup;
}

// A missing entry and an empty one both give empty bytes, so an empty result means that no usable
// entry was written.
QByteArray entryBytes()
{
    QFile file(autostartFolder() + QStringLiteral("/com.brenvale.tessera.desktop"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RealLoginItemTest : public test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // One test leaves a regular file where the folder belongs, so both forms are cleared. The
        // call that does not fit what is there simply fails, and its result is ignored.
        QDir(autostartFolder()).removeRecursively();
        QFile::remove(autostartFolder());
    }
    void TearDown() override
    {
        SettingsTest::TearDown();
        QFile::remove(autostartFolder());
        QDir(autostartFolder()).removeRecursively();
    }

    // The window over a ready library and the real login item.
    GeneralTab* openWith(LoginItem& item)
    {
        m_library = makeLibrary();
        m_library->refresh(Library::Refresh::automatic);
        finishScan(*m_library);
        m_view = std::make_unique<SettingsView>(*m_library, m_triggers, m_navigation, m_host, item, m_clock);
        m_view->show();
        return qobject_cast<GeneralTab*>(m_view->content());
    }
};

TEST_F(RealLoginItemTest, TheStandardEntryLivesInTheAutostartFolderAndRunsTheBundle)
{
    const LoginItem::Setup setup = LoginItem::standard();
    EXPECT_EQ(setup.entryPath, autostartFolder() + QStringLiteral("/com.brenvale.tessera.desktop"));
    EXPECT_TRUE(setup.executable.endsWith(QStringLiteral("Tessera.app/Contents/MacOS/Tessera")));
    EXPECT_EQ(setup.name, QStringLiteral("Tessera"));
}

TEST_F(RealLoginItemTest, RegisterGivesEnabledAndUnregisterNotRegistered)
{
    LoginItem item(setupFor(executable(QStringLiteral("Tessera"))));
    EXPECT_EQ(item.status(), Status::notRegistered);
    // No value means success, and a failure gives the system's error text. The status is asked
    // separately to show that the entry has really taken effect.
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), Status::enabled);
    const auto entry = AutostartEntry::parse(entryBytes());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry->value(QStringLiteral("Name")), QStringLiteral("Tessera"));
    // A missing Exec value is parsed as an empty command line, so it fails in the checks below
    // instead of being dereferenced.
    const auto arguments = AutostartEntry::arguments(entry->value(QStringLiteral("Exec")).value_or(QString()));
    ASSERT_TRUE(arguments);
    EXPECT_EQ(*arguments, (QStringList{item.setup().executable, QStringLiteral("--login-item")}));
    EXPECT_EQ(item.registerItem(), std::nullopt) << "registering again is no failure";
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt) << "nothing to remove is no failure";
}

TEST_F(RealLoginItemTest, APathWithSpacesPercentQuoteAndDollarReadsBackAsOurs)
{
    LoginItem item(setupFor(executable(QStringLiteral("My Apps/100% \"real\" $HOME `x` \\ Tessera"))));
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), Status::enabled);
    const QByteArray bytes = entryBytes();
    // Two layers of escaping meet here. Quoting for Exec puts a backslash before a quote, dollar,
    // backtick or backslash, and the file's string rules then double every backslash. A quote
    // therefore has two backslashes before it in the file, and a single backslash becomes four.
    // The percent sign is doubled because a lone one would start a field code.
    EXPECT_TRUE(bytes.contains("100%% \\\\\"real\\\\\" \\\\$HOME \\\\`x\\\\` \\\\\\\\ Tessera\" --login-item"))
        << bytes.toStdString();
    // Another executable of the same name elsewhere is not ours.
    LoginItem other(setupFor(executable(QStringLiteral("Tessera"))));
    EXPECT_EQ(other.status(), Status::notRegistered);
}

TEST_F(RealLoginItemTest, APathWithAControlCharacterIsRefused)
{
    LoginItem item(setupFor(executable(QStringLiteral("new\nline"))));
    EXPECT_EQ(item.registerItem(), QString::fromLocal8Bit(std::strerror(EINVAL)));
    // The refusal comes before anything is written. An entry is read line by line, so a line break
    // in the path would split the command.
    EXPECT_TRUE(entryBytes().isEmpty());
    // The program itself exists, so the status is not registered rather than not found.
    EXPECT_EQ(item.status(), Status::notRegistered);
}

TEST_F(RealLoginItemTest, WithoutOurExecutableTheItemIsNotFound)
{
    // This path is never created, unlike those made by executable, and that alone decides between
    // not found and not registered.
    LoginItem item(setupFor(test::home() + QStringLiteral("/programs/missing/Tessera")));
    EXPECT_EQ(item.status(), Status::notFound);
    EXPECT_EQ(item.registerItem(), QString::fromLocal8Bit(std::strerror(ENOENT)));
}

TEST_F(RealLoginItemTest, TheSwitchRegistersAndUnregistersTheRealItem)
{
    LoginItem item(setupFor(executable(QStringLiteral("Tessera"))));
    GeneralTab* tab = openWith(item);
    ASSERT_NE(tab, nullptr);
    QTest::mouseClick(tab->loginSwitch(), Qt::LeftButton);
    // The item is asked as well as the switch, so a switch that only changed its look would fail.
    EXPECT_EQ(item.status(), Status::enabled);
    EXPECT_TRUE(tab->loginSwitch()->isChecked());
    QTest::mouseClick(tab->loginSwitch(), Qt::LeftButton);
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_FALSE(tab->loginSwitch()->isChecked());
    EXPECT_FALSE(m_view->showDialog());
}

TEST_F(RealLoginItemTest, AFailedWriteShowsTheSystemsTextAndTheSwitchStaysOff)
{
    // A regular file where the autostart folder should be: no user, root included, can write there.
    test::writeFile(autostartFolder(), "not a folder");
    LoginItem item(setupFor(executable(QStringLiteral("Tessera"))));
    GeneralTab* tab = openWith(item);
    QTest::mouseClick(tab->loginSwitch(), Qt::LeftButton);
    EXPECT_TRUE(m_view->showDialog());
    ASSERT_NE(m_view->dialog(), nullptr);
    // The expected text is taken from strerror at run time, so the check holds in whatever
    // language the system reports its errors.
    EXPECT_EQ(m_view->dialog()->text(), QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_FALSE(tab->loginSwitch()->isChecked());
    EXPECT_EQ(m_view->login(), Status::notRegistered);
}

TEST_F(RealLoginItemTest, AnEntryTurnedOffBehindOurBackReadsOffAfterActivation)
{
    LoginItem item(setupFor(executable(QStringLiteral("Tessera"))));
    ASSERT_EQ(item.registerItem(), std::nullopt);
    GeneralTab* tab = openWith(item);
    EXPECT_TRUE(tab->loginSwitch()->isChecked());

    const QByteArray turnedOff[] = {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"};
    for (const QByteArray& line : turnedOff) {
        SCOPED_TRACE(line.toStdString());
        // Registering again replaces the entry, including the line added in the round before, so
        // each round starts from an enabled item and tests its own line alone.
        ASSERT_EQ(item.registerItem(), std::nullopt);
        // The signal is sent by hand in place of a real return to the application. It is what
        // makes the view read the status again.
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        EXPECT_TRUE(tab->loginSwitch()->isChecked());
        // The line is added to the bytes as they stand, so the command still matches ours and only
        // the added key can turn the item off.
        test::writeFile(item.setup().entryPath, entryBytes() + line);
        EXPECT_TRUE(tab->loginSwitch()->isChecked()) << "nothing reads it before the activation";
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        EXPECT_EQ(m_view->login(), Status::notRegistered);
        EXPECT_FALSE(tab->loginSwitch()->isChecked());
    }
}

}
}
