/*
 * Checks the ordering of names and the raw values and labels of the arrangements. The same order
 * can be reached by comparing two strings directly, by comparing sort keys, or through a key
 * store, and the tests require these ways to agree. Plain keys are a variant available for certain
 * locales and names, so they are checked against the collator with many generated names. Several
 * tests change the default locale, which is shared by the whole process, and put it back at the
 * end.
 */
#include "model/Arrangement.h"
#include "model/NameCollator.h"
#include "model/NameKeys.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace tessera;

namespace {

// Reduces a comparison result to -1, 0 or 1, since its size carries no meaning: 5 gives 1 - 0 = 1
// and -3 gives 0 - 1 = -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

}

// Puts each pair through the collator, its sort keys and a key store, expecting the same order
// from all three.
TEST(NameCollator, OrdersLikeTheFileManager)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int order;
    };
    const Case cases[] = {
        {u"App 2", u"App 10", -1},
        {u"Report 9b", u"Report 10a", -1},
        {u"safari", u"Safari", 0},
        {u"ＡＢＣ", u"abc", 0}, // width is ignored
        {u"Zebra", u"apple", 1},
        {u"Ärger", u"Zucker", -1},
        {u"cote", u"côte", -1},
        {u"", u"a", -1},
        // Keys that agree in their first bytes.
        {u"Microsoft Word", u"Microsoft Excel", 1},
        {u"Microsoft Word", u"microsoft word", 0},
        {u"Microsoft Word", u"Microsoft Word 2", -1},
        {u"ab", u"abc", -1},
    };
    const NameCollator& collator = NameCollator::current();
    for (const Case& c : cases) {
        // A new store for each pair keeps the names of one row from affecting how those of another
        // are keyed.
        NameKeys keys(collator);
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        SCOPED_TRACE(a.toStdString() + " / " + b.toStdString());
        EXPECT_EQ(sign(collator.compare(a, b)), c.order);
        EXPECT_EQ(sign(collator.sortKey(a).compare(collator.sortKey(b))), c.order);
        const qsizetype first = keys.add(a);
        const qsizetype second = keys.add(b);
        EXPECT_EQ(sign(keys.compare(first, second)), c.order);
        // Swapping the operands must flip the sign, and equal names must stay equal.
        EXPECT_EQ(sign(keys.compare(second, first)), -c.order);
    }
}

TEST(NameCollator, PlainKeysOrderAsTheCollatorDoes)
{
    // Locales that tailor ASCII (Czech "ch", Danish "aa") get no plain keys at all.
    struct Case {
        const char* locale;
        bool plain;
    };
    const Case cases[] = {
        {"C", true}, {"en_US", true}, {"de_DE", true}, {"sv_SE", true}, {"fr_FR", true}, {"ru_RU", true}, {"zh_CN", true},
        {"cs_CZ", false}, {"da_DK", false},
    };
    // Has the letters of the "ch" and "aa" pairs, both cases, a doubled zero that makes leading
    // zeros more frequent, and punctuation.
    const QString alphabet = QStringLiteral("aAbBcChHvVwWyYzZ00129 -_.&'(");
    // The fixed seed yields the same sequence in each run, so a failing pair can be reproduced.
    std::mt19937 random(42);
    const QLocale saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const NameCollator& collator = NameCollator::current();
        QByteArray probe;
        ASSERT_EQ(collator.appendPlainKey(u"App 2", probe), c.plain);
        if (!c.plain)
            continue;
        auto name = [&] {
            QString text;
            // Lengths run from 0 to 8, so empty names and names that are prefixes of others turn
            // up as well.
            for (int n = static_cast<int>(random() % 9); n > 0; --n)
                text.append(alphabet[static_cast<qsizetype>(random() % alphabet.size())]);
            return text;
        };
        for (int i = 0; i < 3000; ++i) {
            const QString a = name();
            const QString b = name();
            QByteArray keyA;
            QByteArray keyB;
            ASSERT_TRUE(collator.appendPlainKey(a, keyA));
            ASSERT_TRUE(collator.appendPlainKey(b, keyB));
            ASSERT_EQ(sign(keyA.compare(keyB)), sign(collator.compare(a, b))) << a.toStdString() << " / " << b.toStdString();
        }
        QByteArray none;
        EXPECT_FALSE(collator.appendPlainKey(u"Café", none));
        EXPECT_FALSE(collator.appendPlainKey(u"tab\there", none));
        // A refused name must leave the output untouched, both for a letter outside ASCII and for
        // a control character inside it.
        EXPECT_TRUE(none.isEmpty());
    }
    QLocale::setDefault(saved);
}

// The positions returned by `add` must stay usable when a later name cannot have a plain key, so
// the same comparisons are made before and after that point.
TEST(NameKeys, TurnFullWhenANameIsNotPlain)
{
    NameKeys keys(NameCollator::current());
    const qsizetype zebra = keys.add(QStringLiteral("Zebra"));
    const qsizetype apple = keys.add(QStringLiteral("apple 10"));
    const qsizetype apple9 = keys.add(QStringLiteral("Apple 9"));
    EXPECT_GT(keys.compare(zebra, apple), 0);
    EXPECT_LT(keys.compare(apple9, apple), 0);
    const qsizetype accented = keys.add(QStringLiteral("Über"));
    EXPECT_GT(keys.compare(zebra, apple), 0);
    EXPECT_LT(keys.compare(apple9, apple), 0);
    EXPECT_LT(keys.compare(accented, zebra), 0);
    EXPECT_GT(keys.compare(accented, apple), 0);
}

TEST(NameCollator, CodePointOrderPutsSupplementaryCharactersLast)
{
    // UTF-16 code units would put U+10000 (a surrogate pair) before U+FFFD.
    const QString high = QString::fromUtf16(u"\U00010000");
    const QString replacement = QString::fromUtf16(u"\uFFFD");
    // By code units 0xD800 is less than 0xFFFD; by code points 0x10000 is greater.
    EXPECT_GT(NameCollator::compareCodePoints(high, replacement), 0);
    EXPECT_LT(NameCollator::compareCodePoints(u"com.a", u"com.b"), 0);
    EXPECT_EQ(NameCollator::compareCodePoints(u"x", u"x"), 0);
}

TEST(NameCollator, FollowsTheCurrentLocale)
{
    // Swedish sorts "ö" after "z", German with "o".
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    // The collator is fetched again after each locale change, because `current` is what must
    // notice the change.
    const int swedish = NameCollator::current().compare(u"öl", u"zebra");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const int german = NameCollator::current().compare(u"öl", u"zebra");
    QLocale::setDefault(saved);
    EXPECT_GT(swedish, 0);
    EXPECT_LT(german, 0);
}

// Mismatches are counted in an atomic and checked once, after the threads have been joined.
TEST(NameCollator, EachThreadHasItsOwn)
{
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 2000; ++i) {
                const NameCollator& collator = NameCollator::current();
                if (collator.compare(u"App 2", u"App 10") >= 0 || collator.sortKey(u"Safari") != collator.sortKey(u"safari"))
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(Arrangement, RawValuesAndLabels)
{
    const QList<Arrangement> all = allArrangements();
    // The two arrays below are matched by position, so both the count and the order of the list
    // matter.
    ASSERT_EQ(all.size(), 5);
    const char* raw[] = {"apple", "alphabetic", "added", "recent", "usage"};
    const Message labels[] = {Message::systemAppsFirst, Message::sortName, Message::dateAdded, Message::recent, Message::mostUsed};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rawValue(all[i]), QLatin1String(raw[i]));
        EXPECT_EQ(arrangementFromRawValue(QString::fromLatin1(raw[i])), all[i]);
        EXPECT_EQ(label(all[i]), labels[i]);
    }
    // Raw values are matched exactly: other case, empty text and a trailing space are refused.
    for (const char16_t* text : {u"Apple", u"USAGE", u"", u"recent "})
        EXPECT_EQ(arrangementFromRawValue(QStringView(text)), std::nullopt);
}
