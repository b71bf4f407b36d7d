/*
 * Checks that PropertyList::parse reads the XML and the binary form of a property list to the same
 * map, and refuses broken input as a whole. The map holds the scalars of the top dictionary;
 * arrays, dictionaries, data and dates are left out of it, but what they contain is still checked.
 * Sound lists come from libplist or from small XML texts. BinaryList writes binary lists object by
 * object, so that a test can break one reference, offset or length. Other cases hold the reader to
 * bounds on size, depth and repeated work.
 */
#include "platform/PropertyList.h"

#include <QHash>
#include <QtEndian>

#include <cstdlib>
#include <limits>
#include <optional>
#include <gtest/gtest.h>
#include <plist/plist.h>

using tessera::PropertyList;

namespace {

// Wraps a body in the usual header and root element, so that a case shows only the part it is
// about.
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
    // List, Nested, Blob and When are missing here: leaving them out is no error, and the keys do
    // not appear with empty values either.
    const QVariantMap expected{
        {"Name", QString("Tessera & Co")}, {"Empty", QString()}, {"Count", qint64(-42)},
        {"Big", qint64(4294967296)},       {"Ratio", 0.5},       {"Yes", true},
        {"No", false},
    };
    EXPECT_EQ(*info, expected);
    // QVariant compares numbers across types, so the map comparison alone would not notice a
    // different integer type.
    EXPECT_EQ(info->value("Count").typeId(), QMetaType::LongLong);
}

TEST(PropertyList, RefusesMalformedDocuments)
{
    // The spaces are one byte over kMaxBytes, the smallest size to be refused for its length. In
    // the last group declaring an entity is enough, even when the text never uses it, as in the
    // second of those documents.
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
    // The bytes are copied before libplist's buffer is freed. The tree stays with the caller,
    // which can write it again in the other format.
    QByteArray bytes(data, static_cast<qsizetype>(length));
    std::free(data);
    return bytes;
}

// A binary list built object by object: references and offsets of four bytes each.
class BinaryList {
public:
    // Returns the object's index, which is what references name. Objects may refer to later ones,
    // so the top dictionary can be added first and get index 0, the default top of bytes().
    int add(const QByteArray& object)
    {
        m_objects.append({object, -1});
        return static_cast<int>(m_objects.size() - 1);
    }
    // An object at the offset of an earlier one, or `shift` bytes into it, as no sound list has.
    int alias(int object, quint32 shift = 0)
    {
        // An alias adds no bytes of its own, only one more entry in the offset table that points
        // into an earlier object.
        m_objects.append({{}, object});
        m_shifts.insert(static_cast<int>(m_objects.size() - 1), shift);
        return static_cast<int>(m_objects.size() - 1);
    }

    // Four bytes, highest first. The same form serves for references, entries of the offset table
    // and four-byte lengths.
    static QByteArray reference(quint32 index)
    {
        QByteArray bytes(4, '\0');
        qToBigEndian(index, bytes.data());
        return bytes;
    }

    // Lays out the header, the objects, the offset table and the trailer of 32 bytes. The two
    // sizes change only what the trailer claims; the table and the references keep four bytes, so
    // another value makes a list that contradicts itself.
    QByteArray bytes(quint64 top = 0, quint8 offsetSize = 4, quint8 referenceSize = 4) const
    {
        QByteArray result("bplist00");
        QByteArray table;
        QList<quint32> offsets;
        for (const auto& [object, aliased] : m_objects) {
            // Nothing has been appended for this object yet, so offsets.size() is its own index,
            // the key under which alias() stored the shift. The first object starts at 8, right
            // after the header.
            offsets.append(aliased < 0 ? static_cast<quint32>(result.size()) : offsets[aliased] + m_shifts.value(int(offsets.size())));
            table += reference(offsets.last());
            result += object;
        }
        const quint64 tableOffset = static_cast<quint64>(result.size());
        result += table;
        QByteArray trailer(32, '\0');
        // The trailer holds the two sizes in bytes 6 and 7, then three numbers of eight bytes: the
        // count of objects at 8, the top object at 16 and the table's offset at 24.
        trailer[6] = static_cast<char>(offsetSize);
        trailer[7] = static_cast<char>(referenceSize);
        qToBigEndian(static_cast<quint64>(m_objects.size()), trailer.data() + 8);
        qToBigEndian(top, trailer.data() + 16);
        qToBigEndian(tableOffset, trailer.data() + 24);
        return result + trailer;
    }

private:
    QList<std::pair<QByteArray, int>> m_objects; // bytes, or the earlier object aliased
    QHash<int, quint32> m_shifts;
};

QByteArray dictionaryOf(const QList<std::pair<quint32, quint32>>& pairs)
{
    // The count sits in the low four bits, where 15 announces a separate length, so this form
    // takes at most 14 pairs. The key references come first and the value references after them:
    // {{1, 2}, {3, 4}} is written as 0xD2 and then 1, 3, 2, 4.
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
    // Setting an item hands it over to its container, so freeing the root frees the nested list
    // and dictionary too. Both forms have been written by then.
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
    // The unchanged list has to be accepted first; otherwise the refusals below would prove
    // nothing about the byte that was changed.
    ASSERT_EQ(PropertyList::parse(good.bytes()), (QVariantMap{{"k", true}}));

    const QByteArray valid = good.bytes();
    // A negative position counts from the end, where the trailer lies. In this list of 64 bytes,
    // -26 is byte 6 of the trailer, the offset size, and -33 is the last byte of the table, the
    // low byte of object 2's offset.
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
    // There are two objects, 0 and 1, so reference 7 names none.
    danglingValue.add(dictionaryOf({{1, 7}}));
    danglingValue.add("\x51k");
    BinaryList longString;
    longString.add(dictionaryOf({{1, 1}}));
    // 0x5F is a string whose length follows as an integer, here one byte of 0x7F. It claims 127
    // characters where one is written.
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

TEST(PropertyList, ChecksSharedContainersOnceAndBoundsTheirDepth)
{
    // Each array holds the next one twice: expanded, depth 60 would be 2^60 objects, while each
    // is checked once. Below them a chain of arrays `depth` deep.
    const auto chained = [](int depth) {
        BinaryList shared;
        shared.add(dictionaryOf({{1, 2}, {3, 4}}));
        shared.add("\x51s");
        shared.add(QByteArray(1, '\xA2') + BinaryList::reference(4) + BinaryList::reference(4));
        // The literal is split because d is a hexadecimal digit: written together, it would become
        // part of the escape.
        shared.add("\x51" "d");
        // Object 4 + i refers to object 5 + i, so the last array in the chain refers to the empty
        // one added after the loop. The first 60 hold that reference twice.
        for (int i = 0; i < depth; ++i)
            shared.add(i < 60 ? QByteArray(1, '\xA2') + BinaryList::reference(5 + i) + BinaryList::reference(5 + i)
                              : QByteArray(1, '\xA1') + BinaryList::reference(5 + i));
        shared.add("\xA0");
        return shared.bytes();
    };
    const auto parsed = PropertyList::parse(chained(500));
    ASSERT_TRUE(parsed);
    // Both values of the top dictionary are arrays, so a list that was read successfully still
    // gives an empty map.
    EXPECT_TRUE(parsed->isEmpty());
    // 200,000 levels would take a recursive reader down; the bound refuses them at once.
    EXPECT_FALSE(PropertyList::parse(chained(200000)));

    // The XML form has the same bound.
    const auto nested = [](int depth) {
        return plist("<dict><key>k</key>" + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</dict>");
    };
    EXPECT_TRUE(PropertyList::parse(nested(500)));
    EXPECT_FALSE(PropertyList::parse(nested(200000)));

    // Many keys that share one long string cost one decoding.
    BinaryList many;
    QList<std::pair<quint32, quint32>> pairs;
    // The most pairs that dictionaryOf can count in its four bits.
    const int kKeys = 14;
    for (int i = 0; i < kKeys; ++i)
        pairs.append({static_cast<quint32>(1 + i), static_cast<quint32>(1 + kKeys)});
    // Objects 1 to 14 are the keys, and all of them name object 15, the string. This is sharing by
    // reference, which a sound list may do.
    many.add(dictionaryOf(pairs));
    for (int i = 0; i < kKeys; ++i)
        many.add("\x51" + QByteArray(1, static_cast<char>('a' + i)));
    QByteArray text(100000, 'x');
    // 0x12 announces a length of four bytes, needed because 100000 does not fit into two.
    QByteArray object("\x5F\x12", 2);
    object += BinaryList::reference(static_cast<quint32>(text.size()));
    many.add(object + text);
    const auto repeated = PropertyList::parse(many.bytes());
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->size(), kKeys);
    // "n" is the last of the fourteen keys, 'a' + 13.
    EXPECT_EQ(repeated->value("n").toString().size(), 100000);

    // Objects of a sound list never share bytes. Many references whose offsets name that one
    // string would each be decoded (a list of 1 MB took gigabytes so), many that name one long
    // array would each be walked (the square of the file), and objects inside others add up
    // the same way: all are refused.
    const auto sharing = [&](const QByteArray& shared, quint32 shift) {
        // Objects 1 to 14 are the keys and 15 to 28 their values. Each value has a reference of
        // its own, but only object 15 has bytes; the others point at it, `shift` bytes further in
        // each time. Counting references would therefore not reveal the sharing.
        BinaryList list;
        QList<std::pair<quint32, quint32>> values;
        for (int i = 0; i < kKeys; ++i)
            values.append({static_cast<quint32>(1 + i), static_cast<quint32>(1 + kKeys + i)});
        list.add(dictionaryOf(values));
        for (int i = 0; i < kKeys; ++i)
            list.add("\x51" + QByteArray(1, static_cast<char>('a' + i)));
        const int first = list.add(shared);
        for (int i = 1; i < kKeys; ++i)
            list.alias(first, shift * static_cast<quint32>(i));
        return list.bytes();
    };
    // An array of 20000 elements, all of them references to object 1, which is the key "a".
    QByteArray array("\xAF\x12", 2);
    array += BinaryList::reference(20000) + BinaryList::reference(1).repeated(20000);
    QByteArray nestedStrings;
    // Fourteen string headers of six bytes stand one after another before the text. Each string
    // takes in the headers behind it and ends with the text: the first claims 100000 + 6 * 13 =
    // 100078 bytes and the last 100000. A shift of 6 moves from one header to the next.
    for (int i = 0; i < kKeys; ++i)
        nestedStrings += "\x5F\x12" + BinaryList::reference(static_cast<quint32>(text.size() + 6 * (kKeys - 1 - i)));
    const std::pair<const char*, QByteArray> cases[] = {
        {"one string", sharing(object + text, 0)},
        {"one array", sharing(array, 0)},
        {"strings inside a string", sharing(nestedStrings + text, 6)},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(PropertyList::parse(bytes)) << what;
}

TEST(PropertyList, RefusesBrokenObjectGraphsWhereverTheyLie)
{
    // A dictionary at the top whose one value is the list's first (top) object again.
    BinaryList selfContaining;
    // The value's reference is 0, the dictionary itself.
    selfContaining.add(dictionaryOf({{1, 0}}));
    selfContaining.add("\x51k");
    // A nested array whose element refers past the objects.
    BinaryList nestedOutOfRange;
    nestedOutOfRange.add(dictionaryOf({{1, 2}}));
    nestedOutOfRange.add("\x51k");
    nestedOutOfRange.add(QByteArray(1, '\xA1') + BinaryList::reference(9));
    // Two arrays that hold each other.
    BinaryList cycle;
    cycle.add(dictionaryOf({{1, 2}}));
    cycle.add("\x51k");
    cycle.add(QByteArray(1, '\xA1') + BinaryList::reference(3));
    cycle.add(QByteArray(1, '\xA1') + BinaryList::reference(2));
    // A nested dictionary that holds itself as a value.
    BinaryList nestedSelf;
    nestedSelf.add(dictionaryOf({{1, 2}}));
    nestedSelf.add("\x51k");
    nestedSelf.add(dictionaryOf({{1, 2}}));
    // Broken values inside a nested container.
    const auto nestedValue = [](const QByteArray& object) {
        // The object under test becomes object 3, inside the array that is the value of "k". The
        // map leaves that array out, so a refusal shows that skipped values are checked too.
        BinaryList list;
        list.add(dictionaryOf({{1, 2}}));
        list.add("\x51k");
        list.add(QByteArray(1, '\xA1') + BinaryList::reference(3));
        list.add(object);
        return list.bytes();
    };
    // A container as the key of a nested dictionary.
    BinaryList containerKey;
    containerKey.add(dictionaryOf({{1, 2}}));
    containerKey.add("\x51k");
    // The key reference is 3, the empty array added next, and the value is the string "k".
    containerKey.add(dictionaryOf({{3, 1}}));
    containerKey.add("\xA0");
    // An object the table names that starts past the objects, though nothing refers to it.
    BinaryList strayOffset;
    strayOffset.add(dictionaryOf({{1, 2}}));
    strayOffset.add("\x51k");
    strayOffset.add("\x09");
    QByteArray stray = strayOffset.bytes();
    const qsizetype table = qFromBigEndian<quint64>(stray.constData() + stray.size() - 8);
    // Table entries are four bytes long, so table + 8 is the entry of object 2. With the table at
    // 20, its offset becomes 120 in a list of 64 bytes.
    qToBigEndian(quint32(table + 100), stray.data() + table + 8);

    const std::pair<const char*, QByteArray> cases[] = {
        {"self-containing dictionary", selfContaining.bytes()},
        {"nested reference out of range", nestedOutOfRange.bytes()},
        {"cycle through an array", cycle.bytes()},
        {"nested dictionary that holds itself", nestedSelf.bytes()},
        {"nested string longer than the file", nestedValue("\x5F\x10\x7Fk")},
        {"nested unknown kind", nestedValue("\x70")},
        {"nested real of 3 bytes", nestedValue("\x21\x00\x00")},
        {"nested integer of 32 bytes", nestedValue(QByteArray(1, '\x15') + QByteArray(32, '\0'))},
        {"container as a key", containerKey.bytes()},
        {"stray offset in the table", stray},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(PropertyList::parse(bytes)) << what;
    // The same shapes with sound parts read.
    EXPECT_EQ(PropertyList::parse(nestedValue("\x09")), QVariantMap());
    EXPECT_EQ(PropertyList::parse(nestedValue("\x5F\x10\x03" "abc")), QVariantMap());

    // The faults lie inside arrays and dictionaries that the map would leave out, and still make
    // the whole document fail.
    const QByteArray xml[] = {
        plist("<dict><key>a</key><array><integer>12x</integer></array></dict>"),
        plist("<dict><key>a</key><array><unknown/></array></dict>"),
        plist("<dict><key>a</key><dict><key>b</key></dict></dict>"),
        plist("<dict><key>a</key><dict><string>b</string><true/></dict></dict>"),
        plist("<dict><key>a</key><array><dict><key>b</key><real>x</real></dict></array></dict>"),
        plist("<dict><key>a</key><array><string>b<b/></string></array></dict>"),
        plist("<dict><key>a</key><array><string>b</string></dict>"),
    };
    for (const QByteArray& bytes : xml)
        EXPECT_FALSE(PropertyList::parse(bytes)) << bytes.toStdString();
}

namespace {

QByteArray integerObject(quint64 high, quint64 low, bool wide)
{
    // The low digit of the marker is a power of two: 0x13 is an integer of 2^3 = 8 bytes and 0x14
    // one of 16. `high` is written for the wide form only.
    QByteArray object(1, wide ? '\x14' : '\x13');
    char number[8];
    if (wide) {
        qToBigEndian(high, number);
        object.append(number, 8);
    }
    qToBigEndian(low, number);
    return object.append(number, 8);
}

QByteArray binaryWithInteger(const QByteArray& object)
{
    BinaryList list;
    // The integer is the value of "n". The string under "s" comes with it to show that the rest of
    // the list is read as usual.
    list.add(dictionaryOf({{1, 2}, {3, 4}}));
    list.add("\x51n");
    list.add(object);
    list.add("\x51s");
    list.add("\x51v");
    return list.bytes();
}

}

TEST(PropertyList, ReadsIntegersFromTheLowestSignedToTheHighestUnsigned)
{
    constexpr quint64 kTop = std::numeric_limits<quint64>::max();
    struct Case {
        const char* text;
        QByteArray binary; // the same value in the binary form
        // Empty when the document has to be refused as a whole.
        std::optional<QVariant> value;
    };
    // The eight-byte form is signed, so the bits of 2^63 mean the lowest negative number there,
    // and 2^63 itself needs sixteen bytes with a high half of 0. A high half of all ones makes the
    // wide form negative. The values just outside are 2^64, with a high half of 1, and -2^63 - 1.
    const Case cases[] = {
        {"-9223372036854775808", integerObject(0, quint64(1) << 63, false), QVariant(std::numeric_limits<qint64>::min())},
        {"-9223372036854775808", integerObject(kTop, quint64(1) << 63, true), QVariant(std::numeric_limits<qint64>::min())},
        {"9223372036854775807", integerObject(0, (quint64(1) << 63) - 1, false), QVariant(std::numeric_limits<qint64>::max())},
        {"9223372036854775808", integerObject(0, quint64(1) << 63, true), QVariant(quint64(1) << 63)},
        {"9223372036854775852", integerObject(0, (quint64(1) << 63) + 44, true), QVariant((quint64(1) << 63) + 44)},
        {"18446744073709551615", integerObject(0, kTop, true), QVariant(kTop)},
        {"0xFFFFFFFFFFFFFFFF", integerObject(0, kTop, true), QVariant(kTop)},
        {"-1", integerObject(kTop, kTop, true), QVariant(qint64(-1))},
        {"18446744073709551616", integerObject(1, 0, true), std::nullopt},
        {"-9223372036854775809", integerObject(kTop, (quint64(1) << 63) - 1, true), std::nullopt},
        {"twelve", QByteArray("\x51x"), std::nullopt},
        {"", QByteArray(), std::nullopt},
        {"1 2", QByteArray(), std::nullopt},
        {"--1", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QVariantMap expected{{"n", c.value.value_or(QVariant())}, {"s", QString("v")}};
        const auto xml = PropertyList::parse(plist("<dict><key>n</key><integer>" + QByteArray(c.text) + "</integer><key>s</key><string>v</string></dict>"));
        EXPECT_EQ(xml.has_value(), c.value.has_value());
        // Compared only when both are present, so the null value that value_or puts into
        // `expected` for a refused case is never used.
        if (xml && c.value) {
            EXPECT_EQ(*xml, expected);
            // Values up to the highest signed one are qint64 and those above it quint64. The type
            // is checked separately because equality of QVariants converts between the two.
            EXPECT_EQ(xml->value("n").typeId(), c.value->typeId());
        }
        // In a nested container the range is the same.
        EXPECT_EQ(PropertyList::parse(plist("<dict><key>a</key><array><integer>" + QByteArray(c.text) + "</integer></array></dict>")).has_value(),
                  c.value.has_value());
        // These texts have no binary counterpart to test: the object is either left empty or a
        // string, which is read as a string after the loop.
        if (c.binary.isEmpty() || c.binary.startsWith('\x51'))
            continue;
        const auto binary = PropertyList::parse(binaryWithInteger(c.binary));
        EXPECT_EQ(binary.has_value(), c.value.has_value());
        if (binary && c.value) {
            EXPECT_EQ(*binary, expected);
            EXPECT_EQ(binary->value("n").typeId(), c.value->typeId());
        }
    }
    // A string where a number stands is no number, but a value of its own.
    EXPECT_EQ(PropertyList::parse(binaryWithInteger("\x51x")), (QVariantMap{{"n", QString("x")}, {"s", QString("v")}}));

    // The reference writer of the other kind gives the same values.
    plist_t root = plist_new_dict();
    // Both numbers lie above the signed range, so they must come back as quint64 from either
    // format.
    plist_dict_set_item(root, "Top", plist_new_uint(kTop));
    plist_dict_set_item(root, "Above", plist_new_uint((quint64(1) << 63) + 44));
    for (const bool binary : {true, false}) {
        const auto read = PropertyList::parse(written(root, binary));
        ASSERT_TRUE(read) << binary;
        EXPECT_EQ(*read, (QVariantMap{{"Top", QVariant(kTop)}, {"Above", QVariant((quint64(1) << 63) + 44)}})) << binary;
    }
    plist_free(root);
}
