#include "model/Language.h"
#include "model/StringTables.h"
#include "platform/System.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tessera;

namespace {

// How many arguments callers pass to each message; every other message takes none.
const QHash<QString, int>& argumentCounts()
{
    static const QHash<QString, int> counts = {
        {"versionBuild", 2}, {"lastChecked", 1}, {"cannotOpen", 2}, {"changeNameHelp", 1},
        {"removeTitle", 1}, {"trashTitle", 1}, {"quitFirst", 1}, {"updated", 1}, {"showAll", 1},
        {"layoutStats", 2}, {"page", 1}, {"libraryStats", 2}, {"shortcutError", 1},
        {"folderAppCount", 1}, {"noResults", 1}, {"whatsNew", 1}, {"downloading", 1},
        {"versionReady", 1}, {"downloadingProduct", 1}, {"productReady", 1}, {"installing", 1},
        {"installedVersion", 1}, {"installHelp", 1},
    };
    return counts;
}

// Which argument positions a text takes: "%@" takes the next one, "%n$@" the n-th.
QList<int> placeholders(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("%(?:%|(\\d+)\\$@|@)"));
    QList<int> positions;
    int next = 1;
    for (auto match = pattern.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        if (found.captured(0) == "%%")
            continue;
        positions.append(found.capturedLength(1) ? found.captured(1).toInt() : next++);
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

}

TEST(StringTables, EveryLanguageOfTheBundleHoldsEveryMessageWithItsPlaceholders)
{
    const StringTables tables = StringTables::load(test::bundleFolder() + "/Contents/Resources");
    ASSERT_EQ(tables.tables().size(), 20);
    for (Language language : Language::supported()) {
        const auto table = tables.tables().constFind(language.identifier());
        ASSERT_NE(table, tables.tables().constEnd()) << language.identifier().toStdString();
        EXPECT_EQ(table->size(), kMessageCount) << language.identifier().toStdString();
        for (int i = 0; i < kMessageCount; ++i) {
            const QString key = rawValue(static_cast<Message>(i));
            const auto text = table->constFind(key);
            ASSERT_NE(text, table->constEnd()) << language.identifier().toStdString() << " lacks " << key.toStdString();
            EXPECT_FALSE(text->trimmed().isEmpty()) << language.identifier().toStdString() << " " << key.toStdString();
            const int count = argumentCounts().value(key, 0);
            QList<int> expected;
            for (int n = 1; n <= count; ++n)
                expected.append(n);
            if (count > 0) {
                EXPECT_EQ(placeholders(*text), expected) << language.identifier().toStdString() << " " << key.toStdString();
            } else {
                // Without arguments a text is shown as it is, so it must hold no placeholder.
                EXPECT_FALSE(text->contains("%@") || text->contains(QRegularExpression("%\\d+\\$@")))
                    << language.identifier().toStdString() << " " << key.toStdString();
            }
        }
    }
}

TEST(StringTables, TheMainBundleFinishesTexts)
{
    const Language english = Language::english;
    EXPECT_NE(english(Message::saveError), "saveError");
    EXPECT_TRUE(english(Message::updated, 1234).contains("1234"));
    const Language arabic = Language::arabic;
    const QString arabicText = arabic(Message::updated, 1234);
    EXPECT_TRUE(arabicText.contains(QChar(0x2068) + QString::fromUtf8("١٢٣٤") + QChar(0x2069))) << arabicText.toStdString();
    // Every language names the folder of generated games, and the native names stay fixed.
    for (Language language : Language::supported())
        EXPECT_NE(language(Message::games), "games") << language.identifier().toStdString();
}

TEST(StringTables, MissingTablesFallBackToTheKey)
{
    const StringTables none = StringTables::load(test::home() + "/no-such-folder");
    EXPECT_TRUE(none.tables().isEmpty());
    EXPECT_EQ(Language(Language::french).text(Message::saveError, {}, none), "saveError");
}

TEST(StringTables, TheNativeNameOfSystemFollowsTheSystemLanguage)
{
    const Language system;
    System::overridePreferredLanguages(QStringList{"de-DE"});
    const QString german = system.nativeName();
    System::overridePreferredLanguages(QStringList{"ja-JP"});
    const QString japanese = system.nativeName();
    System::overridePreferredLanguages(std::nullopt);
    EXPECT_EQ(german, Language(Language::german)(Message::followSystem));
    EXPECT_EQ(japanese, Language(Language::japanese)(Message::followSystem));
    EXPECT_NE(german, japanese);
}
