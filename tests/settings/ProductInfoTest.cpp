/*
 * Checks which texts ProductInfo::of takes from a bundle's information list and what stands in
 * when a value is missing or is not text. The table test writes a bundle folder for each row, once
 * as XML and once as binary, reads it back through Bundle and compares five fields. The other two
 * tests cover a path with no bundle behind it and the main bundle, whose ProductInfo is one object
 * shared by later calls.
 */
#include "platform/Bundle.h"
#include "samples/SampleBundle.h"
#include "settings/ProductInfo.h"
#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessera {
namespace {

using samples::PlistFormat;

// A bundle folder whose information list holds exactly these values.
QString bundleWith(const QTemporaryDir& folder, const QVariantMap& info, PlistFormat format)
{
    const QString path = folder.path() + QStringLiteral("/Product.app");
    test::writeFile(path + QStringLiteral("/Contents/Info.plist"), samples::encodePlist(info, format));
    return path;
}

TEST(ProductInfo, TextsComeFromTheInformationListInBothFormats)
{
    const QVariantMap full = {
        {QStringLiteral("CFBundleDisplayName"), QStringLiteral("Tessera Beta")},
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.4.1")},
        {QStringLiteral("CFBundleVersion"), QStringLiteral("241")},
        {QStringLiteral("NSHumanReadableCopyright"), QStringLiteral("© Someone")},
    };
    struct Row {
        const char* name;
        QVariantMap changes; // an invalid value removes the key
        ProductInfo expected;
    };
    const QUrl suite(QStringLiteral("https://brenvale.invalid/"));
    const QString maker = QStringLiteral("Copyright © 2026 Brenvale. All rights reserved.");
    // A value of the wrong type counts as a missing one: the integer 241 as the build gives the
    // dash, not "241". An empty string is a value, so it does not fall back to "Tessera".
    const Row rows[] = {
        {"every key", {}, {"Tessera Beta", "2.4.1", "241", "© Someone", suite}},
        {"no short version", {{"CFBundleShortVersionString", QVariant()}}, {"Tessera Beta", "–", "241", "© Someone", suite}},
        {"no display name nor copyright",
         {{"CFBundleDisplayName", QVariant()}, {"NSHumanReadableCopyright", QVariant()}},
         {"Tessera", "2.4.1", "241", maker, suite}},
        {"an empty name stays empty", {{"CFBundleDisplayName", QString()}}, {"", "2.4.1", "241", "© Someone", suite}},
        {"an integer build", {{"CFBundleVersion", 241}}, {"Tessera Beta", "2.4.1", "–", "© Someone", suite}},
        {"a true version", {{"CFBundleShortVersionString", true}}, {"Tessera Beta", "–", "241", "© Someone", suite}},
    };
    for (const PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << (format == PlistFormat::xml ? " (XML)" : " (binary)"));
            QVariantMap info = full;
            for (auto it = row.changes.cbegin(); it != row.changes.cend(); ++it) {
                // QVariant(QString()) is valid though its string is empty, so that row writes an
                // empty name; only a default QVariant() takes the key out.
                if (it->isValid())
                    info.insert(it.key(), *it);
                else
                    info.remove(it.key());
            }
            QTemporaryDir folder;
            const Bundle bundle(bundleWith(folder, info, format));
            // If the list could not be read, every text would fall back and the comparisons below
            // would blame the wrong step.
            ASSERT_TRUE(bundle.info().has_value());
            const ProductInfo product = ProductInfo::of(bundle);
            EXPECT_EQ(product.name, row.expected.name);
            EXPECT_EQ(product.version, row.expected.version);
            EXPECT_EQ(product.build, row.expected.build);
            EXPECT_EQ(product.copyright, row.expected.copyright);
            EXPECT_EQ(product.suite, row.expected.suite);
        }
    }
}

TEST(ProductInfo, WithoutAnInformationListEveryTextFallsBack)
{
    QTemporaryDir folder;
    // The folder exists but nothing is written into it, so there is no list to read.
    const ProductInfo product = ProductInfo::of(Bundle(folder.path() + QStringLiteral("/Missing.app")));
    EXPECT_EQ(product.name, QStringLiteral("Tessera"));
    EXPECT_EQ(product.version, QStringLiteral("–"));
    EXPECT_EQ(product.build, QStringLiteral("–"));
    EXPECT_FALSE(product.copyright.isEmpty());
}

TEST(ProductInfo, TheMainBundleIsReadOnceAndKept)
{
    const ProductInfo& first = ProductInfo::main();
    // Comparing addresses, not values, shows that the second call returns the same object.
    EXPECT_EQ(&first, &ProductInfo::main());
    EXPECT_EQ(first, ProductInfo::of(Bundle::main()));
    EXPECT_EQ(first.name, QStringLiteral("Tessera"));
    EXPECT_EQ(first.suite.scheme(), QStringLiteral("https"));
}

}
}
