/*
 * Pins down the version type: which texts parse, how versions compare, which successors are tried
 * after an installed version, and where the release notes are. Parsing and ordering work on three
 * numbers, and the candidate rows show how the upper limit of 999999 per number cuts the list
 * short.
 */
#include "updater/UpdateVersion.h"

#include "support/QtPrinting.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tessera;

namespace {

// Joins a list into one line so that its order is compared too; an empty list gives an empty text.
QString texts(const QList<UpdateVersion>& versions)
{
    QStringList result;
    for (const UpdateVersion& version : versions)
        result.append(version.description());
    return result.join(u' ');
}

}

TEST(UpdateVersion, ParsesOnlyTheStrictForm)
{
    // Each part has one to six digits, with no sign, leading zero or surrounding space. The row
    // with an Arabic-Indic three shows that only ASCII digits count, although Unicode calls it a
    // digit as well.
    struct Case {
        const char* text;
        std::optional<UpdateVersion> version;
    } cases[] = {
        {"1.2.3", UpdateVersion{1, 2, 3}},
        {"999999.999999.999999", UpdateVersion{999999, 999999, 999999}},
        {"0.0.0", UpdateVersion{0, 0, 0}},
        {"01.2.3", std::nullopt},
        {"+1.2.3", std::nullopt},
        {"-0.1.2", std::nullopt},
        {"1.-2.3", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1..3", std::nullopt},
        {"1234567.0.0", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1.2.3 ", std::nullopt},
        {"1.2.3\n", std::nullopt},
        {"1.2.x", std::nullopt},
        {"1.2.٣", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& row : cases)
        EXPECT_EQ(UpdateVersion::parse(QString::fromUtf8(row.text)), row.version) << row.text;
    EXPECT_EQ(UpdateVersion::parse(u"1.4.12")->description(), u"1.4.12");
}

TEST(UpdateVersion, OrdersByMajorMinorPatch)
{
    // 1.9.99 comes before 1.10.0 because parts compare as numbers; as text, 9 would sort after 10.
    struct Case {
        UpdateVersion smaller;
        UpdateVersion larger;
    } cases[] = {
        {{1, 9, 99}, {1, 10, 0}},
        {{1, 999999, 999999}, {2, 0, 0}},
        {{1, 2, 3}, {1, 2, 4}},
    };
    for (const Case& row : cases) {
        EXPECT_LT(row.smaller, row.larger) << row.smaller.description().toStdString();
        EXPECT_GT(row.larger, row.smaller);
        EXPECT_NE(row.smaller, row.larger);
    }
    EXPECT_EQ((UpdateVersion{1, 2, 3}), (UpdateVersion{1, 2, 3}));
    EXPECT_LE((UpdateVersion{1, 2, 3}), (UpdateVersion{1, 2, 3}));
}

TEST(UpdateVersion, CandidatesInProbingOrder)
{
    // Up to three following patches are listed, highest first. From patch 100 on, the next minor
    // version leads: 1.2.99 does not offer 1.3.0, 1.2.100 does. After 1.2.999998 only one patch is
    // left, and nothing ever moves on to the next major version.
    struct Case {
        UpdateVersion installed;
        const char* candidates;
    } cases[] = {
        {{1, 2, 5}, "1.2.8 1.2.7 1.2.6"},
        {{1, 2, 99}, "1.2.102 1.2.101 1.2.100"},
        {{1, 2, 100}, "1.3.0 1.2.103 1.2.102 1.2.101"},
        {{1, 2, 999998}, "1.3.0 1.2.999999"},
        {{1, 999999, 999999}, ""},
        {{0, 0, 0}, "0.0.3 0.0.2 0.0.1"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(texts(row.installed.candidates()), QString::fromLatin1(row.candidates)) << row.candidates;
}

TEST(UpdateVersion, ReleaseNotesOnTheProductSite)
{
    const QUrl root(QStringLiteral("https://site.example/"));
    const UpdateVersion version{1, 4, 12};
    EXPECT_EQ(version.releaseNotesURL(QStringLiteral("zh-Hans"), root).toString(), u"https://site.example/#release-notes-v1.4.12");
    EXPECT_EQ(version.releaseNotesURL(QStringLiteral("en"), root).toString(), u"https://site.example/en.html#release-notes-v1.4.12");
    // A language without a page of its own, here de, falls back to the English one.
    EXPECT_EQ(version.releaseNotesURL(QStringLiteral("de"), root).toString(), u"https://site.example/en.html#release-notes-v1.4.12");
    EXPECT_EQ(UpdateVersion::siteRoot().scheme(), u"https");
    EXPECT_TRUE(UpdateVersion::siteRoot().host().endsWith(u".invalid"));
}
