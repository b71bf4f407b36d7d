/*
 * Checks how a failed shortcut registration is explained to the user, from the status code to the
 * styled text. The first test covers classify, which weighs the status, the shortcut and the list
 * of system shortcuts; the next ones check the message and recovery hint made from the result. The
 * remaining tests cover the markdown behind the hint: styledHint falls back to unstyled text when
 * fromInlineMarkdown reports that the markup does not parse. Each table row is compared as a whole
 * value.
 */
#include "model/HotKeyIssue.h"

#include "support/ModelPrinting.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace tessera;

namespace {

const QString kEnabled = QStringLiteral("kHISymbolicHotKeyEnabled");
const QString kCode = QStringLiteral("kHISymbolicHotKeyCode");
const QString kModifiers = QStringLiteral("kHISymbolicHotKeyModifiers");
// The one status in these tests for which classify consults the list. With -50 or 0, even a
// matching entry leaves a registration issue that carries the status.
constexpr qint32 kTaken = -9878;

// An entry of the symbolic hot keys; an invalid value leaves its key out.
QVariantMap entry(const QVariant& enabled, const QVariant& code, const QVariant& modifiers)
{
    QVariantMap map;
    // The value goes in with the type it came with: the number 1 stays an int and does not become
    // a bool. The rows about wrong types depend on this.
    if (enabled.isValid())
        map.insert(kEnabled, enabled);
    if (code.isValid())
        map.insert(kCode, code);
    if (modifiers.isValid())
        map.insert(kModifiers, modifiers);
    return map;
}

TEST(HotKeyIssue, ClassifyTellsSystemShortcutsFromOtherApplications)
{
    const Shortcut space = Shortcut::standard(); // 49, 6144
    // Converted to 32 unsigned bits, -1 would equal this value, so the row with a negative code
    // fails if the conversion is made without a range check.
    const Shortcut largest{std::numeric_limits<quint32>::max(), std::numeric_limits<quint32>::max(), "?"};
    // A Boolean true converts to 1, so this shortcut would match an entry of Booleans if their
    // type were not looked at.
    const Shortcut one{1, 1, "?"};
    // Zero is a proper code and must not be taken for a missing one.
    const Shortcut zero{0, 0, "?"};
    const QVariantMap match = entry(true, 49, 6144);
    // No list and an empty list differ: without a list nothing can be said about who holds the
    // shortcut, so the status is reported, while a list without a match points to another app. An
    // entry matches only if it is enabled by a real Boolean and both numbers are integers equal to
    // the shortcut's; 49.0 and "49" do not count, but any integer width does.
    const struct Case {
        const char* name;
        qint32 status;
        Shortcut shortcut;
        std::optional<QList<QVariantMap>> system;
        HotKeyIssue expected;
    } cases[] = {
        {"no list", kTaken, space, std::nullopt, HotKeyIssue::registration(kTaken)},
        {"an empty list", kTaken, space, QList<QVariantMap>{}, HotKeyIssue::occupied()},
        {"empty maps", kTaken, space, QList<QVariantMap>{{}, {}}, HotKeyIssue::occupied()},
        {"an enabled entry of the chord", kTaken, space, QList{match}, HotKeyIssue::system()},
        {"a disabled entry of the chord", kTaken, space, QList{entry(false, 49, 6144)}, HotKeyIssue::occupied()},
        {"another key", kTaken, space, QList{entry(true, 50, 6144)}, HotKeyIssue::occupied()},
        {"other modifiers", kTaken, space, QList{entry(true, 49, 4096)}, HotKeyIssue::occupied()},
        {"the first match among others", kTaken, space,
         QList{entry(false, 49, 6144), QVariantMap{}, entry(true, 49, 2048), match}, HotKeyIssue::system()},
        {"enabled as the number 1", kTaken, space, QList{entry(1, 49, 6144)}, HotKeyIssue::occupied()},
        {"enabled as a text", kTaken, space, QList{entry("true", 49, 6144)}, HotKeyIssue::occupied()},
        {"enabled missing", kTaken, space, QList{entry({}, 49, 6144)}, HotKeyIssue::occupied()},
        {"the code as a text", kTaken, space, QList{entry(true, "49", 6144)}, HotKeyIssue::occupied()},
        {"the code as a floating number", kTaken, space, QList{entry(true, 49.0, 6144)}, HotKeyIssue::occupied()},
        {"the modifiers as a floating number", kTaken, space, QList{entry(true, 49, 6144.0)}, HotKeyIssue::occupied()},
        {"the modifiers missing", kTaken, space, QList{entry(true, 49, {})}, HotKeyIssue::occupied()},
        {"Booleans as code and modifiers", kTaken, one, QList{entry(true, true, true)}, HotKeyIssue::occupied()},
        {"zero code and modifiers", kTaken, zero, QList{entry(true, 0, 0)}, HotKeyIssue::system()},
        {"a negative code", kTaken, largest, QList{entry(true, -1, -1)}, HotKeyIssue::occupied()},
        {"a code beyond 32 bits", kTaken, space,
         QList{entry(true, qlonglong(49) + (qlonglong(1) << 32), 6144)}, HotKeyIssue::occupied()},
        {"the largest 32-bit values", kTaken, largest,
         QList{entry(true, qulonglong(std::numeric_limits<quint32>::max()), qlonglong(std::numeric_limits<quint32>::max()))},
         HotKeyIssue::system()},
        {"unsigned and 64-bit integers", kTaken, space, QList{entry(true, 49u, qint64(6144))}, HotKeyIssue::system()},
        {"another status with a matching list", -50, space, QList{match}, HotKeyIssue::registration(-50)},
        {"status 0", 0, space, QList{match}, HotKeyIssue::registration(0)},
    };
    // The row beyond 32 bits holds 49 + 2^32, which would shrink to 49 and match if it were cut to
    // 32 bits before the comparison.
    for (const Case& c : cases)
        EXPECT_EQ(HotKeyIssue::classify(c.status, c.shortcut, c.system), c.expected) << c.name;
}

TEST(HotKeyIssue, MessagesInEnglishAndArabic)
{
    // U+2068 opens a stretch whose direction is worked out on its own, and U+2069 closes it.
    // Without them the minus sign could be shown on the wrong side of the number in Arabic.
    const QChar isolate(0x2068);
    const QChar pop(0x2069);
    const struct Case {
        Language language;
        HotKeyIssue issue;
        QString expected;
    } cases[] = {
        {Language::english, HotKeyIssue::occupied(), "This shortcut is already used by another app."},
        {Language::english, HotKeyIssue::system(),
         "This shortcut is used by the desktop. Choose another one, or turn off the desktop’s shortcut in its "
         "keyboard settings."},
        {Language::english, HotKeyIssue::registration(-50), "The shortcut could not be set up (error -50)."},
        {Language::english, HotKeyIssue::registration(-9868), "The shortcut could not be set up (error -9868)."},
        {Language::english, HotKeyIssue::registration(0), "The shortcut could not be set up (error 0)."},
        {Language::arabic, HotKeyIssue::occupied(), "هذا الاختصار مستخدم بالفعل في تطبيق آخر."},
        // The status stays in Latin digits with its sign, isolated inside the right-to-left text.
        {Language::arabic, HotKeyIssue::registration(-50),
         QStringLiteral("تعذّر إعداد الاختصار (الخطأ %1-50%2).").arg(isolate).arg(pop)},
    };
    // English rows carry the status without isolates, so the marks are expected only where the
    // text runs from right to left.
    for (const Case& c : cases)
        EXPECT_EQ(c.issue.message(c.language), c.expected) << c.language.rawValue().toStdString();
}

TEST(HotKeyIssue, OnlyOccupiedHasARecoveryHint)
{
    // Each run is text, bold, italic. The full stop after the bold words is a run of its own,
    // since a run has a single style.
    const struct Case {
        Language language;
        HotKeyIssue issue;
        std::optional<StyledText> expected;
    } cases[] = {
        {Language::english, HotKeyIssue::occupied(),
         StyledText{{{"Choose another shortcut or quit the app that uses it. If you can’t find that app, ", false, false},
                     {"restart your computer", true, false},
                     {".", false, false}}}},
        {Language::arabic, HotKeyIssue::occupied(),
         StyledText{{{"اختر اختصارًا آخر أو أنهِ التطبيق الذي يستخدمه. إذا لم تعثر على ذلك التطبيق، ", false, false},
                     {"فأعد تشغيل الكمبيوتر", true, false},
                     {".", false, false}}}},
        {Language::english, HotKeyIssue::system(), std::nullopt},
        {Language::arabic, HotKeyIssue::system(), std::nullopt},
        {Language::english, HotKeyIssue::registration(-9878), std::nullopt},
        {Language::arabic, HotKeyIssue::registration(-50), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.issue.recoveryHint(c.language), c.expected) << c.language.rawValue().toStdString();
}

TEST(HotKeyIssue, EveryLanguagesHintHasOneBoldStretch)
{
    // Goes through the supported languages, so a translation added later is checked without a new
    // row here.
    for (Language language : Language::supported()) {
        const std::optional<StyledText> hint = HotKeyIssue::occupied().recoveryHint(language);
        // Stops the test before the hint is used below, as an empty optional must not be
        // dereferenced.
        ASSERT_TRUE(hint) << language.rawValue().toStdString();
        // A translation whose markers do not pair up falls back to plain text and gives a count of
        // 0; one with two emphasized parts gives 2.
        const qsizetype bold = std::count_if(hint->runs.cbegin(), hint->runs.cend(), [](const TextRun& run) {
            return run.bold && !run.italic;
        });
        EXPECT_EQ(bold, 1) << language.rawValue().toStdString();
        // Catches a stray single marker, which can survive in the text of a hint.
        EXPECT_FALSE(hint->plainText().contains(u'*')) << language.rawValue().toStdString();
    }
}

TEST(HotKeyIssue, AHintThatDoesNotParseLosesItsMarkersAndStyles)
{
    // The fallback takes out the double markers and leaves a single asterisk: "Quit *it.
    // **Restart**" becomes "Quit *it. Restart". The second row also loses the bold of its
    // well-formed pair, because one unclosed marker makes the whole text fail.
    const struct Case {
        const char* markdown;
        StyledText expected;
    } cases[] = {
        {"Quit it. **Restart", StyledText::plain("Quit it. Restart")},
        {"Quit *it. **Restart**", StyledText::plain("Quit *it. Restart")},
        {"Quit it. **Restart**", StyledText{{{"Quit it. ", false, false}, {"Restart", true, false}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HotKeyIssue::styledHint(QString::fromUtf8(c.markdown)), c.expected) << c.markdown;
}

TEST(StyledText, InlineMarkdownEmphasis)
{
    // Plain by default, so a row spells out only the styles that are set.
    const auto run = [](const char* text, bool bold = false, bool italic = false) {
        return TextRun{QString::fromUtf8(text), bold, italic};
    };
    // Three outcomes are kept apart: styled runs, text whose markers stay as written, and no value
    // at all. A marker with spaces on both sides, as in "a ** b", cannot open anything and stays.
    // In "**open" it can open but is not closed, so there is no value, and the same goes for pairs
    // that cross, as in "*a __b* c__". Empty text parses and gives no runs.
    const struct Case {
        const char* markdown;
        std::optional<StyledText> expected;
    } cases[] = {
        {"", StyledText{}},
        {"plain text", StyledText{{run("plain text")}}},
        {"**bold** rest", StyledText{{run("bold", true), run(" rest")}}},
        {"__bold__ rest", StyledText{{run("bold", true), run(" rest")}}},
        {"*one* and _two_", StyledText{{run("one", false, true), run(" and "), run("two", false, true)}}},
        {"***both***", StyledText{{run("both", true, true)}}},
        {"**a *b* c**", StyledText{{run("a ", true), run("b", true, true), run(" c", true)}}},
        {"请**重新启动你的 Mac**。", StyledText{{run("请"), run("重新启动你的 Mac", true), run("。")}}},
        {"、**Macを再起動**してください", StyledText{{run("、"), run("Macを再起動", true), run("してください")}}},
        // Delimiters that can neither open nor close stay as they are.
        {"2 * 3 * 4", StyledText{{run("2 * 3 * 4")}}},
        {"snake_case_name", StyledText{{run("snake_case_name")}}},
        {"a ** b", StyledText{{run("a ** b")}}},
        {"****", StyledText{{run("****")}}},
        {"\\*not\\* \\\\ \\a", StyledText{{run("*not* \\ \\a")}}},
        // Markup that does not parse.
        {"**open", std::nullopt},
        {"*open", std::nullopt},
        {"**a*", std::nullopt},
        {"*a __b* c__", std::nullopt},
        {"**a **b** c**", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyledText::fromInlineMarkdown(QString::fromUtf8(c.markdown)), c.expected) << c.markdown;
}

}
