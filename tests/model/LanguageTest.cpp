/*
 * Runs stored language names, lists of preferred languages, locale tags and small string tables
 * through Language and TextFormat and compares the finished texts. The system's languages are
 * state shared by the whole process, so tests that depend on them set them through a scope guard.
 * The last test joins both halves: it looks a message up in tables built on the spot, falls back
 * where an entry is missing, and formats the arguments for the language.
 */
#include "model/Language.h"
#include "model/StringTables.h"
#include "model/TextFormat.h"
#include "platform/System.h"

#include "support/QtPrinting.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessera;

namespace {

// States the system's languages for one test.
class SystemLanguages {
public:
    // The destructor hands over nullopt, not the list that was set before, so two guards must not
    // overlap: the end of the inner one would drop the outer one's list as well.
    explicit SystemLanguages(const QStringList& languages) { System::overridePreferredLanguages(languages); }
    ~SystemLanguages() { System::overridePreferredLanguages(std::nullopt); }
};

// The Unicode characters FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE. They keep an inserted
// argument from changing the order of the right-to-left text around it.
const QChar kIsolate(0x2068);
const QChar kPopIsolate(0x2069);

}

TEST(Language, RawValuesMatchExactly)
{
    // An empty optional marks a text that must be refused. Case counts, so "pt-BR" is found and
    // "pt-br" is not, and a language code is no substitute for the raw value: "en" and "zh" fail.
    const struct {
        const char* text;
        std::optional<Language::Case> language;
    } cases[] = {
        {"english", Language::english}, {"chinese", Language::chinese}, {"pt-BR", Language::portuguese},
        {"system", Language::system},   {"uk", Language::ukrainian},    {"en", std::nullopt},
        {"English", std::nullopt},      {"zh", std::nullopt},           {"pt-br", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = Language::fromRawValue(QString::fromUtf8(c.text));
        EXPECT_EQ(found.has_value(), c.language.has_value()) << c.text;
        // Both sides are checked before they are dereferenced; where only one has a value, the
        // line above has already reported it.
        if (found && c.language) {
            EXPECT_EQ(Language::Case(*found), *c.language) << c.text;
        }
    }
    // The round trip catches a language whose own raw value could be saved but not read back.
    for (Language language : Language::supported())
        EXPECT_EQ(Language::fromRawValue(language.rawValue()), language);
}

TEST(Language, SupportedListsTwentyInOrder)
{
    const auto& supported = Language::supported();
    // The assertion stops the test here, because first() and last() need a list that is not empty.
    ASSERT_EQ(supported.size(), 20);
    EXPECT_EQ(supported.first(), Language::arabic);
    EXPECT_EQ(supported.last(), Language::ukrainian);
    // The identifier is the locale tag, distinct from the raw value: the case stored as "chinese"
    // has the tag "zh-Hans".
    EXPECT_EQ(Language(Language::chinese).identifier(), "zh-Hans");
    EXPECT_EQ(Language(Language::english).identifier(), "en-US");
    EXPECT_EQ(Language(Language::portuguese).identifier(), "pt-BR");
    EXPECT_EQ(Language(Language::german).nativeName(), "Deutsch");
}

TEST(Language, PreferredTakesTheFirstSupportedCode)
{
    // The list is searched in order and the region does not have to match: "nb-NO" is passed over
    // and "pt-PT" gives portuguese. Even the traditional script "zh-Hant-TW" gives chinese.
    // Unusable entries such as "C" and the empty text are skipped, and underscores are read like
    // hyphens. When nothing fits, the result is english.
    const struct {
        QStringList identifiers;
        Language::Case expected;
    } cases[] = {
        {{"de-CH", "fr-FR"}, Language::german},
        {{"nb-NO", "pt-PT"}, Language::portuguese},
        {{"zh-Hant-TW"}, Language::chinese},
        {{"nb-NO"}, Language::english},
        {{}, Language::english},
        {{"C", "", "sv_SE"}, Language::swedish},
        {{"he"}, Language::hebrew},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Language::Case(Language::preferred(c.identifiers)), c.expected) << c.identifiers.join(",").toStdString();
}

TEST(Language, SystemIsResolvedAtEveryUse)
{
    // One object lives through both blocks, so a language remembered from the first would show up
    // as a wrong answer in the second.
    Language system;
    {
        SystemLanguages hebrew({"he-IL"});
        EXPECT_TRUE(system.isRTL());
        EXPECT_EQ(system.identifier(), "he");
        EXPECT_EQ(Language::Case(system.resolved()), Language::hebrew);
        // Resolving leaves the choice itself alone; what would be saved is still "system", not
        // hebrew.
        EXPECT_EQ(system.rawValue(), "system");
    }
    {
        SystemLanguages chinese({"zh-Hans-CN"});
        EXPECT_FALSE(system.isRTL());
        EXPECT_TRUE(system.isChinese());
        EXPECT_EQ(system.identifier(), "zh-Hans");
    }
}

TEST(TextFormat, WholeNumbersUseTheLocalesDigitsWithoutGrouping)
{
    EXPECT_EQ(TextFormat::wholeNumber(12345, "en-US"), "12345");
    EXPECT_EQ(TextFormat::wholeNumber(1234, "ar"), QString::fromUtf8("١٢٣٤"));
    EXPECT_EQ(TextFormat::wholeNumber(-7, "de"), "-7");
    // Hindi would group this number as 10,00,000, so a separator slipping in would be noticed here
    // too.
    EXPECT_EQ(TextFormat::wholeNumber(1000000, "hi"), "1000000");
    EXPECT_EQ(TextFormat::wholeNumber(42, "%%%"), "42") << "a malformed tag";
}

TEST(TextFormat, EachLocaleKeepsItsDigitsAcrossManyLocales)
{
    TextFormat::prepareWholeNumbers("ar");
    EXPECT_EQ(TextFormat::wholeNumber(7, "ar"), QString::fromUtf8("٧")) << "prepared ahead";
    // More locales than are kept at once, asked over and over in turn.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 80; ++i) {
            // Turns i into two letters, so the 80 tags are all different: 0 gives AA, 26 gives BA
            // and 79 gives DB.
            const QString region = QStringLiteral("%1%2").arg(QChar(u'A' + i / 26)).arg(QChar(u'A' + i % 26));
            EXPECT_EQ(TextFormat::wholeNumber(i, QStringLiteral("en-") + region), QString::number(i));
        }
        // Arabic is asked for after 80 other locales and again right after English, so digits
        // mixed up between locales would show.
        EXPECT_EQ(TextFormat::wholeNumber(1234, "ar"), QString::fromUtf8("١٢٣٤"));
        EXPECT_EQ(TextFormat::wholeNumber(1234, "en"), "1234");
        EXPECT_EQ(TextFormat::wholeNumber(56, "ar"), QString::fromUtf8("٥٦"));
    }
}

TEST(TextFormat, PercentagesAreWholeInTheLocalesForm)
{
    // Halves go to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14. The sign follows the
    // locale too: German puts a no-break space before it, Turkish writes it first, and Arabic has
    // its own sign followed by an invisible direction mark. NaN counts as zero.
    const struct {
        double fraction;
        const char* locale;
        const char* expected;
    } cases[] = {
        {0.5, "en-US", "50%"},      {0.125, "en-US", "12%"},     {0.135, "en-US", "14%"},
        {1.0, "en-US", "100%"},     {0.0, "en-US", "0%"},        {0.5, "de", "50\u00a0%"},
        {0.5, "tr", "%50"},         {0.5, "ar", "٥٠٪\u061c"},  {0.5, "zh-Hans", "50%"},
        {std::nan(""), "en-US", "0%"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(TextFormat::percent(row.fraction, row.locale), QString::fromUtf8(row.expected)) << row.locale << " " << row.fraction;
}

TEST(TextFormat, RelativeDatesNameTodayAndYesterdayInTheLocalesWords)
{
    // Read once, so that both English and the other locales are asked about the same moment, in
    // seconds since 1970; 86400 seconds less is one day earlier.
    const double now = double(QDateTime::currentSecsSinceEpoch());
    EXPECT_TRUE(TextFormat::relativeDateTime(now, "en-US").startsWith("today")) << TextFormat::relativeDateTime(now, "en-US").toStdString();
    EXPECT_TRUE(TextFormat::relativeDateTime(now - 86400, "en-US").startsWith("yesterday"));
    EXPECT_TRUE(TextFormat::relativeDateTime(now, "zh-Hans").startsWith(QString::fromUtf8("今天")));
    EXPECT_TRUE(TextFormat::relativeDateTime(now, "ar").startsWith(QString::fromUtf8("اليوم")));
    // Further back the short date itself, with a time.
    const QString old = TextFormat::relativeDateTime(0, "en-US");
    EXPECT_TRUE(old.contains("70")) << old.toStdString();
    EXPECT_TRUE(old.contains(':')) << old.toStdString();
}

TEST(TextFormat, SubstitutesPlaceholdersWithoutReadingArguments)
{
    // Plain placeholders take the arguments in turn, numbered ones count from 1. The "%d" row
    // shows that an unknown sequence uses up no argument: "now" still goes to the "%@" after it.
    const struct {
        const char* pattern;
        QStringList texts;
        const char* expected;
    } cases[] = {
        {"%@ apps", {"12"}, "12 apps"},
        {"%@ of %@", {"a", "b"}, "a of b"},
        {"%2$@ before %1$@", {"a", "b"}, "b before a"},
        {"100%% sure, %@", {"x"}, "100% sure, x"},
        {"%@ and %@", {"only"}, "only and "},         // a placeholder without an argument gives nothing
        {"%3$@!", {"a"}, "!"},
        {"%@", {"%@ %% %1$@"}, "%@ %% %1$@"},          // an argument is never a pattern
        {"50% off %d %@", {"now"}, "50% off %d now"},  // other sequences stand for themselves
        {"trailing %", {"x"}, "trailing %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFormat::substitute(QString::fromUtf8(c.pattern), c.texts), QString::fromUtf8(c.expected)) << c.pattern;
}

TEST(Language, CallFinishesTheText)
{
    // The gaps are deliberate: Arabic lacks saveError, and no table has folderDissolved, so each
    // stage of the fallback is reached.
    const StringTables tables({
        {"en-US", {{"updated", "Updated: %@ apps"}, {"privacy", "100% local"}, {"saveError", "Could not save."}}},
        {"ar", {{"updated", "تم التحديث: %@"}}},
        {"de", {{"layoutStats", "%1$@ Seiten, %2$@ Ordner"}}},
    });
    const Language arabic = Language::arabic;
    // The number is written in Arabic digits first and then wrapped in the isolates; the German
    // case below expects no isolates.
    EXPECT_EQ(arabic.text(Message::updated, {qint64(1234)}, tables),
              QString::fromUtf8("تم التحديث: ") + kIsolate + QString::fromUtf8("١٢٣٤") + kPopIsolate);
    // Missing in Arabic: English; missing everywhere: the key itself.
    EXPECT_EQ(arabic.text(Message::saveError, {}, tables), "Could not save.");
    EXPECT_EQ(Language(Language::german).text(Message::folderDissolved, {}, tables), "folderDissolved");
    // Without arguments the text is not a pattern.
    EXPECT_EQ(Language(Language::english).text(Message::privacy, {}, tables), "100% local");
    EXPECT_EQ(Language(Language::german).text(Message::layoutStats, {qint64(3), qint64(12)}, tables), "3 Seiten, 12 Ordner");
    // A text argument that looks like a placeholder must come out unchanged.
    EXPECT_EQ(Language(Language::english).text(Message::updated, {QString("%@")}, tables), "Updated: %@ apps");
}
