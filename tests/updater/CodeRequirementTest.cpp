/*
 * Fixes the wording of the signing requirement, the clauses compile() reads back from it, and the
 * neighbouring texts it must refuse. text() and compile() are tested as a pair: what one writes,
 * the other has to understand. The last test turns to BundleScan and checks, on a map of entries
 * and without touching the disk, whether a link leads out of the bundle.
 */
#include "updater/BundleScan.h"
#include "updater/CodeRequirement.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

using namespace tessera;

namespace {

using Clause = CodeRequirement::Clause;

}

TEST(CodeRequirement, TextOfTheUpdateRequirement)
{
    EXPECT_EQ(CodeRequirement::text(QStringLiteral("B7RV4LT3SS"), CodeKind::application),
              QStringLiteral("anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and "
                             "certificate leaf[field.1.2.840.113635.100.6.1.13] exists and "
                             "certificate leaf[subject.OU] = \"B7RV4LT3SS\" and identifier \"com.brenvale.tessera\""));
    // A disk image gets the same clauses without the identifier.
    EXPECT_EQ(CodeRequirement::text(QStringLiteral("B7RV4LT3SS"), CodeKind::diskImage),
              QStringLiteral("anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and "
                             "certificate leaf[field.1.2.840.113635.100.6.1.13] exists and "
                             "certificate leaf[subject.OU] = \"B7RV4LT3SS\""));
}

TEST(CodeRequirement, CompilesTheClausesItWrites)
{
    const auto requirement = CodeRequirement::compile(CodeRequirement::text(QStringLiteral("B7RV4LT3SS"), CodeKind::application));
    ASSERT_TRUE(requirement);
    // The clauses come in the order of the text, and "leaf" reads back as certificate 0.
    const QList<Clause> expected{
        {Clause::Kind::anchor, 0, {}},
        {Clause::Kind::certificateField, 1, CodeRequirement::intermediateMarker()},
        {Clause::Kind::certificateField, 0, CodeRequirement::leafMarker()},
        {Clause::Kind::organizationalUnit, 0, QStringLiteral("B7RV4LT3SS")},
        {Clause::Kind::identifier, 0, QStringLiteral("com.brenvale.tessera")},
    };
    EXPECT_EQ(requirement->clauses, expected);
    // A quotation mark in a value survives the round trip.
    const auto quoted = CodeRequirement::compile(CodeRequirement::text(QStringLiteral("A\"B\\C"), CodeKind::diskImage));
    ASSERT_TRUE(quoted);
    // The value holds a quotation mark and a backslash, so text() must escape both and compile()
    // must undo it. It sits in the last clause because the text for a disk image ends with the
    // team.
    EXPECT_EQ(quoted->clauses.last().value, QStringLiteral("A\"B\\C"));
}

TEST(CodeRequirement, RefusesEveryOtherClause)
{
    const char* texts[] = {
        "",
        "anchor apple",
        "anchor apple generic or identifier \"com.brenvale.tessera\"",
        "anchor apple generic and",
        "anchor trusted",
        "not anchor apple generic",
        "(anchor apple generic)",
        "identifier com.brenvale.tessera",
        "identifier \"com.brenvale.tessera",
        "certificate leaf[field.1.2.3.4] exists",
        "certificate leaf[field.2.25.261021809789656905361565623268761441961] exists",
        "certificate root[field.1.2.840.113635.100.6.2.6] exists",
        "certificate 12[field.1.2.840.113635.100.6.2.6] exists",
        "certificate leaf[field.1.2.840.113635.100.6.1.13]",
        "certificate leaf[subject.CN] = \"x\"",
        "certificate 1[subject.OU] = \"B7RV4LT3SS\"",
        "certificate leaf[subject.OU] \"B7RV4LT3SS\"",
        "info[CFBundleVersion] = \"1.0\"",
        "entitlement[\"x\"] exists",
        "cdhash H\"00\"",
    };
    // A text counts only as a whole: one unknown part refuses all of it, as "or" does after a
    // valid first clause. Dropping that part instead would change what the requirement demands.
    for (const char* text : texts)
        EXPECT_FALSE(CodeRequirement::compile(QString::fromLatin1(text))) << text;
}

TEST(CodeRequirement, LinksStayInsideTheBundle)
{
    auto link = [](const char* target) { return CodeEntry{CodeEntry::Type::link, false, {}, QString::fromLatin1(target)}; };
    const CodeEntry folder{CodeEntry::Type::directory, false, {}, {}};
    // The entry "loop" points at itself: a walk through it never arrives, and counts as not
    // inside.
    QMap<QString, CodeEntry> entries{
        {QStringLiteral("Contents"), folder},
        {QStringLiteral("Contents/Resources"), folder},
        {QStringLiteral("Contents/up"), link("..")},
        {QStringLiteral("Contents/loop"), link("loop")},
    };
    struct Case {
        const char* path;
        const char* target;
        bool inside;
    } cases[] = {
        {"Contents/Resources/current", "../Resources", true},
        {"Contents/Resources/dangling", "missing/file", true},
        {"Contents/Resources/root", "../..", true},
        {"Contents/Resources/out", "../../..", false},
        {"Contents/Resources/absolute", "/etc/passwd", false},
        {"Contents/Resources/through", "../up/Contents", true},
        {"Contents/Resources/escape", "../up/../x", false},
        {"Contents/Resources/looping", "../loop/x", false},
        {"top", "Contents/./Resources//x", true},
    };
    for (const Case& row : cases) {
        // A copy for each row, so no row sees another's link. Links met on the way are followed:
        // in ../up/../x, "up" leads to the bundle's root and the next ".." leaves it, though the
        // bare text would come out as Contents/x. The target ../.. ends at the root itself and
        // still counts as inside.
        QMap<QString, CodeEntry> withLink = entries;
        withLink.insert(QString::fromLatin1(row.path), link(row.target));
        EXPECT_EQ(BundleScan::staysInside(withLink, QString::fromLatin1(row.path)), row.inside) << row.path << " -> " << row.target;
    }

    // Targets of as many components as a link can hold, many times over: each step costs its own
    // component only (joining the whole path at every step made this take minutes).
    QMap<QString, CodeEntry> many;
    const QString deep = QStringLiteral("a/").repeated(2040);
    for (int index = 0; index < 500; ++index)
        many.insert(QStringLiteral("l%1").arg(index), CodeEntry{CodeEntry::Type::link, false, {}, deep});
    // 2040 steps down and 2041 up from the root: one ".." too many, met only at the very end of
    // the walk.
    many.insert(QStringLiteral("out"), CodeEntry{CodeEntry::Type::link, false, {}, deep + QStringLiteral("../").repeated(2041)});
    for (auto entry = many.cbegin(); entry != many.cend(); ++entry)
        EXPECT_EQ(BundleScan::staysInside(many, entry.key()), entry.key() != u"out") << entry.key().toStdString();
}
