#include "model/SearchText.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

#include <random>

using namespace tessera;

// The shortcuts for ASCII, Latin letters and ideographs give what the whole procedure gives.
TEST(SearchText, ShortcutsAgreeWithTheWholeProcedure)
{
    QStringList texts;
    for (char16_t c = 0; c < 0x0250; ++c)
        texts.append(QString(QChar(c)));
    for (char16_t c = 0x3400; c <= 0x9FFF; c += 7)
        texts.append(QString(QChar(c)));
    texts.append(QString(QChar(0x4DC0))); // a hexagram symbol among the ideographs
    // Mixtures, including marks and letters from outside the shortcuts' ranges.
    const QString alphabet = QStringLiteral("aZ9 -_.ÀéÏøßĲŉǅǰȘ微信䷀ｶＡ\u0301\u0308İΣσς한")
        + QChar(0xD800) + QChar(0xDC00);
    std::mt19937 random(17);
    for (int i = 0; i < 3000; ++i) {
        QString text;
        for (int length = static_cast<int>(random() % 10); length > 0; --length)
            text.append(alphabet[static_cast<qsizetype>(random() % static_cast<quint32>(alphabet.size()))]);
        texts.append(text);
    }
    for (const QString& text : texts)
        ASSERT_EQ(SearchText::normalize(text), SearchText::normalizeFully(text)) << text.toStdString();
}

TEST(SearchText, LettersAndNumbers)
{
    for (const char32_t c : {U'a', U'Z', U'7', U'é', U'微', U'ß', U'½', U'①', U'Ⅷ', U'ا', U'한'})
        EXPECT_TRUE(SearchText::isLetterOrNumber(c)) << static_cast<quint32>(c);
    for (const char32_t c : {U' ', U'-', U'.', U'$', U'\u0301', U'🚀', U'䷀', U'\u200d'})
        EXPECT_FALSE(SearchText::isLetterOrNumber(c)) << static_cast<quint32>(c);
}
