#include "platform/PropertyList.h"

#include <gtest/gtest.h>

using tessera::PropertyList;

namespace {

QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">"
        + body + "</plist>\n";
}

}

TEST(PropertyList, ReadsTopLevelScalarsAndLeavesOtherValuesOut)
{
    const auto info = PropertyList::parse(plist("<dict>"
                                                "<key>Name</key><string>Tessera &amp; Co</string>"
                                                "<key>Empty</key><string/>"
                                                "<key>Count</key><integer>-42</integer>"
                                                "<key>Big</key><integer>4294967296</integer>"
                                                "<key>Ratio</key><real>0.5</real>"
                                                "<key>Yes</key><true/>"
                                                "<key>No</key><false/>"
                                                "<key>List</key><array><string>a</string><dict><key>k</key><true/></dict></array>"
                                                "<key>Nested</key><dict><key>k</key><string>v</string></dict>"
                                                "<key>Blob</key><data>AAEC</data>"
                                                "<key>When</key><date>2024-01-01T00:00:00Z</date>"
                                                "</dict>"));
    ASSERT_TRUE(info);
    const QVariantMap expected{
        {"Name", QString("Tessera & Co")}, {"Empty", QString()}, {"Count", qint64(-42)},
        {"Big", qint64(4294967296)},       {"Ratio", 0.5},       {"Yes", true},
        {"No", false},
    };
    EXPECT_EQ(*info, expected);
    EXPECT_EQ(info->value("Count").typeId(), QMetaType::LongLong);
}

TEST(PropertyList, RefusesMalformedDocuments)
{
    const QByteArray cases[] = {
        "",
        "bplist00\x01\x02",
        "<plist><array/></plist>",
        "<dict><key>a</key><string>b</string></dict>",
        plist("<dict><key>a</key></dict>"),
        plist("<dict><string>a</string><string>b</string></dict>"),
        plist("<dict><key>a</key><integer>12x</integer></dict>"),
        plist("<dict><key>a</key><integer>99999999999999999999</integer></dict>"),
        plist("<dict><key>a</key><real>fast</real></dict>"),
        plist("<dict><key>a</key><string>b<b>c</b></string></dict>"),
        plist("<dict><key>a</key><unknown/></dict>"),
        plist("<dict><key>a</key><string>b</string>"),
        plist("<dict></dict><dict></dict>"),
        plist("<dict></dict>") + "<more/>",
        QByteArray(PropertyList::kMaxBytes + 1, ' '),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(PropertyList::parse(bytes)) << bytes.left(200).toStdString();
}
