/*
 * Checks the translated texts of the bundle against the list of messages, the supported languages
 * and one another. Three tests load the tables straight from the bundle's Resources folder and
 * walk through every text, using the argument counts, the placeholder reader and the word lists
 * defined first. The others ask Language for finished texts, which brings in the arguments, the
 * digits of the language, the fallback to the key and the system's preferred language.
 */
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
    // A message that gains or loses an argument must be changed here too. A key that is absent
    // counts as 0, and the first test then forbids placeholders in its text in every language.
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
    // "%%" has to be an alternative of its own, tried first: in "%%@" it takes both percent signs,
    // so the "@" left over is plain text and not an argument.
    static const QRegularExpression pattern(QStringLiteral("%(?:%|(\\d+)\\$@|@)"));
    QList<int> positions;
    int next = 1;
    for (auto match = pattern.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        if (found.captured(0) == "%%")
            continue;
        // Only an unnumbered placeholder moves the counter on: "%@ %@" gives 1 and 2, and "%2$@
        // %1$@" gives 2 and 1.
        positions.append(found.capturedLength(1) ? found.captured(1).toInt() : next++);
    }
    // Sorting lets a translation put its arguments in another order and still compare equal.
    // Duplicates stay in the list, so a text that uses the first argument twice gives 1, 1 and
    // differs from 1.
    std::sort(positions.begin(), positions.end());
    return positions;
}

// What a text must not say on this desktop: the Mac's places, programs and keys, as Apple's own
// words in each language name them. Every language gets the shared names; the rows add its own.
struct MacWords {
    // This must be spelled exactly like the key of the language's table, since the test looks the
    // table up by it.
    const char* language;
    QStringList words; // regular expressions, case-sensitive unless they say otherwise
};

const QStringList& sharedMacWords()
{
    // The word boundaries keep longer words out: "Mac" and "Maca" match, "Machine" does not.
    // "macOS" stands on its own because the pattern before it wants a capital M.
    static const QStringList words = {
        "Finder", "\\bMac(?:a|u|em|OS)?\\b", "macOS", "Launchpad", "\\bDock\\b", "\\bControl\\b", "\\bOption\\b",
        "\\bCommand\\b", "\\bReturn\\b", "(?i)\\btrackpad", "(?i)system settings", "(?i)login items", "(?i)menu bar",
    };
    return words;
}

// Each supported language has one row, and the test compares the two counts before it searches. A
// new language therefore needs a row here, with the words its own translation would use.
const QList<MacWords>& macWords()
{
    // German writes every noun with a capital, so its generic "Dock" looks like the name: there
    // the test looks for the Dock's own phrases instead.
    static const QList<MacWords> rows = {
        {"ar", {"إعدادات النظام", "لوحة (?:ال)?تعقب", "شريط القائمة", "عناصر تسجيل الدخول"}},
        {"bg", {"Системни настройки", "(?i)тракпад", "лентата с менюта", "Обекти при влизане"}},
        {"cs", {"Nastavení systému", "řádku nabídek", "otevíraných po přihlášení"}},
        {"de", {"Systemeinstellungen", "Wahltaste", "Zeilenschalter", "Control-(?:Klick|Taste)", "Menüleiste",
                "Anmeldeobjekte", "Programme-Ordner", "\\besc\\b", "Im Dock behalten"}},
        {"en-US", {"Control-click", "(?i)applications folder"}},
        {"es", {"Ajustes del Sistema", "Opción", "Retorno", "barra de menús", "Ítems de inicio de sesión"}},
        {"fr", {"Réglages Système", "Contrôle", "touche Option", "sur Retour", "barre des menus", "éléments de connexion"}},
        {"he", {"הגדרות המערכת", "שורת התפריטים", "פריטי התחברות"}},
        {"hi", {"सिस्टम सेटिंग्ज़", "ट्रैकपैड", "मेनू बार", "लॉगिन आइटम"}},
        {"id", {"Pengaturan Sistem", "bar menu", "Item Login"}},
        {"it", {"Impostazioni di Sistema", "Ctrl-clic", "Opzione\\b", "A capo", "barra dei menu", "Elementi login"}},
        {"ja", {"システム設定", "トラックパッド", "メニューバー", "ログイン項目"}},
        {"ko", {"시스템 설정", "트랙패드", "메뉴 막대", "로그인 항목"}},
        {"pl", {"(?i)ustawieni\\w* systemow", "pasku menu"}},
        {"pt-BR", {"Ajustes do Sistema", "barra de menus", "Itens de Início de Sessão", "\\bLixo\\b"}},
        {"ru", {"(?i)системные настройки", "(?i)трекпад", "строке меню", "Объектах входа"}},
        {"sv", {"Systeminställningar", "alternativtangent", "returtangent", "(?i)kontroll-klick", "menyraden", "Inloggningsobjekt"}},
        {"tr", {"Sistem Ayarları", "(?i)izleme dörtgeni", "menü çubuğu", "Giriş Öğeleri"}},
        {"uk", {"(?i)системні параметри", "(?i)трекпад", "смузі меню", "Елементах входу"}},
        {"zh-Hans", {"系统设置", "触控板", "菜单栏", "登录项", "废纸篓", "“应用程序”"}},
    };
    return rows;
}

}

TEST(StringTables, EveryLanguageOfTheBundleHoldsEveryMessageWithItsPlaceholders)
{
    const StringTables tables = StringTables::load(test::bundleFolder() + "/Contents/Resources");
    // The number is fixed on purpose: a table that fails to load, or a language added to the
    // bundle, shows up here before the loop over the supported languages.
    ASSERT_EQ(tables.tables().size(), 20);
    for (Language language : Language::supported()) {
        const auto table = tables.tables().constFind(language.identifier());
        ASSERT_NE(table, tables.tables().constEnd()) << language.identifier().toStdString();
        // The size together with the lookup of each key below proves that the table holds exactly
        // the messages: none is lacking, and no stale key is left over.
        EXPECT_EQ(table->size(), kMessageCount) << language.identifier().toStdString();
        for (int i = 0; i < kMessageCount; ++i) {
            // The loop counts on the messages being numbered from 0 to kMessageCount - 1 without
            // gaps.
            const QString key = rawValue(static_cast<Message>(i));
            const auto text = table->constFind(key);
            ASSERT_NE(text, table->constEnd()) << language.identifier().toStdString() << " lacks " << key.toStdString();
            EXPECT_FALSE(text->trimmed().isEmpty()) << language.identifier().toStdString() << " " << key.toStdString();
            const int count = argumentCounts().value(key, 0);
            QList<int> expected;
            // Two arguments give the list 1, 2, so each argument has to appear in the text exactly
            // once, in either order.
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

TEST(StringTables, NoTextNamesAPlaceProgramOrKeyOfTheMac)
{
    // The tables are searched as loaded, before any argument is put in, so a match comes from the
    // translation itself.
    const StringTables tables = StringTables::load(test::bundleFolder() + "/Contents/Resources");
    ASSERT_EQ(macWords().size(), Language::supported().size());
    for (const MacWords& row : macWords()) {
        const auto table = tables.tables().constFind(QString::fromLatin1(row.language));
        ASSERT_NE(table, tables.tables().constEnd()) << row.language;
        // The patterns are searched for anywhere in a text, so a phrase is found in the middle of
        // a sentence too.
        for (const QString& word : sharedMacWords() + row.words) {
            // German nouns are capitalised, so "Dock" alone is the generic word there.
            if (word == "\\bDock\\b" && QLatin1String(row.language) == "de")
                continue;
            const QRegularExpression pattern(word);
            // An invalid pattern matches nothing, so without this check a typing mistake in a row
            // would let every text pass.
            ASSERT_TRUE(pattern.isValid()) << word.toStdString();
            for (auto text = table->constBegin(); text != table->constEnd(); ++text)
                EXPECT_FALSE(pattern.match(text.value()).hasMatch())
                    << row.language << " " << text.key().toStdString() << " says " << word.toStdString() << ": "
                    << text.value().toStdString();
        }
    }
}

TEST(StringTables, EveryLanguageKeepsTheEnglishPlaceholdersOfEveryKey)
{
    // Unlike the first test, this one needs no table of counts: the English texts are the measure,
    // so a wrong count above cannot hide a difference between languages.
    const StringTables tables = StringTables::load(test::bundleFolder() + "/Contents/Resources");
    const auto english = tables.tables().constFind("en-US");
    ASSERT_NE(english, tables.tables().constEnd());
    for (Language language : Language::supported()) {
        const auto table = tables.tables().constFind(language.identifier());
        ASSERT_NE(table, tables.tables().constEnd()) << language.identifier().toStdString();
        // Sets are compared because the order of the keys carries no meaning. The comparison works
        // both ways, catching a key that English lacks as well as one that the translation lacks.
        EXPECT_EQ(QSet<QString>(table->keyBegin(), table->keyEnd()), QSet<QString>(english->keyBegin(), english->keyEnd()))
            << language.identifier().toStdString();
        for (auto text = english->constBegin(); text != english->constEnd(); ++text)
            EXPECT_EQ(placeholders(table->value(text.key())), placeholders(text.value()))
                << language.identifier().toStdString() << " " << text.key().toStdString();
    }
}

TEST(StringTables, TheMainBundleFinishesTexts)
{
    const Language english = Language::english;
    // A text that cannot be found comes back as its key, so any other answer shows that the main
    // bundle's table was read.
    EXPECT_NE(english(Message::saveError), "saveError");
    // The digits must stand together: a grouped "1,234" would fail.
    EXPECT_TRUE(english(Message::updated, 1234).contains("1234"));
    const Language arabic = Language::arabic;
    const QString arabicText = arabic(Message::updated, 1234);
    // Arabic gets its own digits, and the argument is wrapped in U+2068 and U+2069, the Unicode
    // marks that isolate a run of text so that its direction does not disturb the sentence around
    // it.
    EXPECT_TRUE(arabicText.contains(QChar(0x2068) + QString::fromUtf8("١٢٣٤") + QChar(0x2069))) << arabicText.toStdString();
    // Every language names the folder of generated games, and the native names stay fixed.
    for (Language language : Language::supported())
        EXPECT_NE(language(Message::games), "games") << language.identifier().toStdString();
}

TEST(StringTables, MissingTablesFallBackToTheKey)
{
    const StringTables none = StringTables::load(test::home() + "/no-such-folder");
    EXPECT_TRUE(none.tables().isEmpty());
    // The empty tables are passed in explicitly, so the texts of the main bundle cannot answer in
    // their place.
    EXPECT_EQ(Language(Language::french).text(Message::saveError, {}, none), "saveError");
}

TEST(StringTables, TheNativeNameOfSystemFollowsTheSystemLanguage)
{
    // One object is asked under both settings, so its name has to be worked out at each call and
    // not once at construction.
    const Language system;
    System::overridePreferredLanguages(QStringList{"de-DE"});
    const QString german = system.nativeName();
    System::overridePreferredLanguages(QStringList{"ja-JP"});
    const QString japanese = system.nativeName();
    // This lifts the override before the comparisons, so it does not carry over into later tests.
    System::overridePreferredLanguages(std::nullopt);
    EXPECT_EQ(german, Language(Language::german)(Message::followSystem));
    EXPECT_EQ(japanese, Language(Language::japanese)(Message::followSystem));
    // If both names fell back to the same key, the two comparisons above would still hold; this
    // one would not.
    EXPECT_NE(german, japanese);
}
