#include "platform/PropertyList.h"

#include <QtEndian>

#include <cstdlib>
#include <gtest/gtest.h>
#include <plist/plist.h>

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
        // Entities of the document's own, which could expand a small list into gigabytes.
        "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><dict><key>k</key><string>&a;&a;</string></dict></plist>",
        "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><dict><key>k</key><string>b</string></dict></plist>",
        "<!DOCTYPE plist [<!ENTITY % p \"<!ENTITY a 'aaaa'>\"> %p;]><plist><dict><key>&a;</key><true/></dict></plist>",
        "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist version=\"&a;\"><dict/></plist>",
        "<!DOCTYPE plist><!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><dict><key>&a;</key><true/></dict></plist>",
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(PropertyList::parse(bytes)) << bytes.left(200).toStdString();
}

namespace {

// A list written by libplist, the reference writer of both formats.
QByteArray written(plist_t root, bool binary)
{
    char* data = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(root, &data, &length);
    else
        plist_to_xml(root, &data, &length);
    QByteArray bytes(data, static_cast<qsizetype>(length));
    std::free(data);
    return bytes;
}

// A binary list built object by object: references and offsets of four bytes each.
class BinaryList {
public:
    int add(const QByteArray& object)
    {
        m_objects.append({object, -1});
        return static_cast<int>(m_objects.size() - 1);
    }
    // An object whose offset is that of an earlier one, as no sound list has.
    int alias(int object)
    {
        m_objects.append({{}, object});
        return static_cast<int>(m_objects.size() - 1);
    }

    static QByteArray reference(quint32 index)
    {
        QByteArray bytes(4, '\0');
        qToBigEndian(index, bytes.data());
        return bytes;
    }

    QByteArray bytes(quint64 top = 0, quint8 offsetSize = 4, quint8 referenceSize = 4) const
    {
        QByteArray result("bplist00");
        QByteArray table;
        QList<quint32> offsets;
        for (const auto& [object, aliased] : m_objects) {
            offsets.append(aliased < 0 ? static_cast<quint32>(result.size()) : offsets[aliased]);
            table += reference(offsets.last());
            result += object;
        }
        const quint64 tableOffset = static_cast<quint64>(result.size());
        result += table;
        QByteArray trailer(32, '\0');
        trailer[6] = static_cast<char>(offsetSize);
        trailer[7] = static_cast<char>(referenceSize);
        qToBigEndian(static_cast<quint64>(m_objects.size()), trailer.data() + 8);
        qToBigEndian(top, trailer.data() + 16);
        qToBigEndian(tableOffset, trailer.data() + 24);
        return result + trailer;
    }

private:
    QList<std::pair<QByteArray, int>> m_objects; // bytes, or the earlier object aliased
};

QByteArray dictionaryOf(const QList<std::pair<quint32, quint32>>& pairs)
{
    QByteArray object(1, static_cast<char>(0xD0 | pairs.size()));
    for (const auto& pair : pairs)
        object += BinaryList::reference(pair.first);
    for (const auto& pair : pairs)
        object += BinaryList::reference(pair.second);
    return object;
}

}

TEST(PropertyList, ReadsTheBinaryFormatLikeTheXmlForm)
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "Name", plist_new_string("Tessera & Co"));
    plist_dict_set_item(root, "Chinese", plist_new_string("启动台"));
    plist_dict_set_item(root, "Empty", plist_new_string(""));
    plist_dict_set_item(root, "Count", plist_new_uint(static_cast<uint64_t>(-42)));
    plist_dict_set_item(root, "Small", plist_new_uint(200));
    plist_dict_set_item(root, "Big", plist_new_uint(4294967296));
    plist_dict_set_item(root, "Ratio", plist_new_real(0.5));
    plist_dict_set_item(root, "Yes", plist_new_bool(1));
    plist_dict_set_item(root, "No", plist_new_bool(0));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("a"));
    plist_dict_set_item(root, "List", list);
    plist_t nested = plist_new_dict();
    plist_dict_set_item(nested, "k", plist_new_string("v"));
    plist_dict_set_item(root, "Nested", nested);
    plist_dict_set_item(root, "Blob", plist_new_data("\x00\x01", 2));
    plist_dict_set_item(root, "When", plist_new_date(100, 0));

    const QVariantMap expected{
        {"Name", QString("Tessera & Co")}, {"Chinese", QString("启动台")}, {"Empty", QString()},
        {"Count", qint64(-42)},            {"Small", qint64(200)},         {"Big", qint64(4294967296)},
        {"Ratio", 0.5},                    {"Yes", true},                  {"No", false},
    };
    const auto binary = PropertyList::parse(written(root, true));
    const auto xml = PropertyList::parse(written(root, false));
    plist_free(root);
    ASSERT_TRUE(binary);
    EXPECT_EQ(*binary, expected);
    EXPECT_EQ(xml, binary);
}

TEST(PropertyList, RefusesMalformedBinaryLists)
{
    BinaryList good;
    good.add(dictionaryOf({{1, 2}}));
    good.add("\x51k");
    good.add("\x09");
    ASSERT_EQ(PropertyList::parse(good.bytes()), (QVariantMap{{"k", true}}));

    const QByteArray valid = good.bytes();
    const auto changed = [&](qsizetype at, char value) {
        QByteArray bytes = valid;
        bytes[at < 0 ? bytes.size() + at : at] = value;
        return bytes;
    };
    BinaryList arrayTop;
    arrayTop.add("\xA0");
    BinaryList numberKey;
    numberKey.add(dictionaryOf({{1, 2}}));
    numberKey.add(QByteArray("\x10\x05", 2));
    numberKey.add("\x09");
    BinaryList danglingValue;
    danglingValue.add(dictionaryOf({{1, 7}}));
    danglingValue.add("\x51k");
    BinaryList longString;
    longString.add(dictionaryOf({{1, 1}}));
    longString.add("\x5F\x10\x7Fk");
    BinaryList unknownKind;
    unknownKind.add(dictionaryOf({{1, 2}}));
    unknownKind.add("\x51k");
    unknownKind.add("\x70");

    const std::pair<const char*, QByteArray> cases[] = {
        {"truncated", valid.chopped(1)},
        {"header only", QByteArray("bplist00")},
        {"offset size 0", changed(-26, 0)},
        {"reference size 9", changed(-25, 9)},
        {"top object out of range", good.bytes(3)},
        {"table past the trailer", changed(-1, 0x7F)},
        {"offset into the header", changed(-33, 2)},
        {"top is an array", arrayTop.bytes()},
        {"key is a number", numberKey.bytes()},
        {"value refers past the objects", danglingValue.bytes()},
        {"string longer than the file", longString.bytes()},
        {"unknown kind of value", unknownKind.bytes()},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(PropertyList::parse(bytes)) << what;
}

TEST(PropertyList, NeverEntersNestedBinaryContainers)
{
    // Each array holds the next one twice: expanded, depth 60 would be 2^60 objects; and
    // a chain of 200,000 arrays would take any recursive reader down.
    BinaryList shared;
    shared.add(dictionaryOf({{1, 2}, {3, 4}}));
    shared.add("\x51s");
    shared.add(QByteArray(1, '\xA2') + BinaryList::reference(4) + BinaryList::reference(4));
    shared.add("\x51" "d");
    const int kDepth = 200000;
    for (int i = 0; i < kDepth; ++i)
        shared.add(i < 60 ? QByteArray(1, '\xA2') + BinaryList::reference(5 + i) + BinaryList::reference(5 + i)
                          : QByteArray(1, '\xA1') + BinaryList::reference(5 + i));
    shared.add("\xA0");
    const auto parsed = PropertyList::parse(shared.bytes());
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->isEmpty());

    // Many keys that share one long string cost one decoding.
    BinaryList many;
    QList<std::pair<quint32, quint32>> pairs;
    const int kKeys = 14;
    for (int i = 0; i < kKeys; ++i)
        pairs.append({static_cast<quint32>(1 + i), static_cast<quint32>(1 + kKeys)});
    many.add(dictionaryOf(pairs));
    for (int i = 0; i < kKeys; ++i)
        many.add("\x51" + QByteArray(1, static_cast<char>('a' + i)));
    QByteArray text(100000, 'x');
    QByteArray object("\x5F\x12", 2);
    object += BinaryList::reference(static_cast<quint32>(text.size()));
    many.add(object + text);
    const auto repeated = PropertyList::parse(many.bytes());
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->size(), kKeys);
    EXPECT_EQ(repeated->value("n").toString().size(), 100000);

    // Many references whose offsets all name that one string would each be decoded: a list of
    // 1 MB took gigabytes so. Sound lists never share bytes between objects, so this one is refused.
    BinaryList aliased;
    pairs.clear();
    for (int i = 0; i < kKeys; ++i)
        pairs.append({static_cast<quint32>(1 + i), static_cast<quint32>(1 + kKeys + i)});
    aliased.add(dictionaryOf(pairs));
    for (int i = 0; i < kKeys; ++i)
        aliased.add("\x51" + QByteArray(1, static_cast<char>('a' + i)));
    const int string = aliased.add(object + text);
    for (int i = 1; i < kKeys; ++i)
        aliased.alias(string);
    EXPECT_FALSE(PropertyList::parse(aliased.bytes()));
}
