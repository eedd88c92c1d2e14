#include "engine/PropertyList.h"

#include "ToolReaderFixture.h"
#include "support/BinaryPlistWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

using namespace tipwell;
using namespace tipwell::toolreader;
using tipwell::test::BinaryWriter;
using tipwell::test::keysOfNuls;
using tipwell::test::namedOften;

namespace {

const QByteArray kEveryType = xmlPlist(
    "<dict>"
    "<key>positive</key><integer>49</integer>"
    "<key>negative</key><integer>-5</integer>"
    "<key>real</key><real>1.5</real>"
    "<key>yes</key><true/>"
    "<key>no</key><false/>"
    "<key>text</key><string>Cafe\xCC\x81</string>"  // e + combining acute
    "<key>data</key><data>AAEC</data>"
    "<key>date</key><date>2001-01-01T00:01:00Z</date>"
    "<key>list</key><array><integer>32</integer><string>x</string></array>"
    "<key>nested</key><dict><key>inner</key><integer>1048576</integer></dict>"
    "</dict>");


// Arrays nested `depth` deep around an empty one, in binary form.
QByteArray nestedBinary(int depth) {
    BinaryWriter w;
    int inner = w.array({});
    for (int level = 1; level < depth; ++level) inner = w.array({inner});
    return w.bytes(inner);
}

// The same in XML.
QByteArray nestedXml(int depth) {
    return xmlPlist(QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth));
}

// Levels of arrays that each refer twice to the next: a few bytes that stand
// for 2^(levels+1) - 1 nodes.
QByteArray doublingBinary(int levels) {
    BinaryWriter w(1);
    int inner = w.array({});
    for (int level = 0; level < levels; ++level) inner = w.array({inner, inner});
    return w.bytes(inner);
}

// How many nodes a parsed value has, walked without recursion.
qint64 nodeCount(const PropertyList::Value& root) {
    qint64 count = 0;
    std::vector<PropertyList::Value> pending{root};
    while (!pending.empty()) {
        const PropertyList::Value value = pending.back();
        pending.pop_back();
        ++count;
        if (const auto items = value.items()) pending.insert(pending.end(), items->begin(), items->end());
    }
    return count;
}

}  // namespace

TEST(PropertyListTest, XmlAndBinaryGiveTheSameTypedValues) {
    using Type = PropertyList::Value::Type;
    const QByteArray binary = binaryOf(kEveryType);
    ASSERT_TRUE(binary.startsWith("bplist"));
    for (const auto& [label, bytes] : {std::pair{"xml", kEveryType}, std::pair{"binary", binary}}) {
        SCOPED_TRACE(label);
        const auto root = PropertyList::parse(bytes);
        ASSERT_TRUE(root.has_value());
        EXPECT_EQ(root->type(), Type::dictionary);
        auto member = [&](const char* key) {
            auto value = root->member(QString::fromUtf8(key));
            EXPECT_TRUE(value.has_value()) << key;
            return value.value_or(*root);
        };

        EXPECT_EQ(member("positive").integer(), 49);
        // Comes back from the library as an unsigned two's complement.
        EXPECT_EQ(member("negative").integer(), -5);
        EXPECT_EQ(member("yes").boolean(), true);
        EXPECT_EQ(member("no").boolean(), false);
        EXPECT_EQ(member("text").string(), QStringLiteral("Café"));  // NFC
        EXPECT_EQ(member("real").type(), Type::other);
        EXPECT_EQ(member("data").type(), Type::other);

        // Each getter answers only for its own type.
        EXPECT_EQ(member("real").integer(), std::nullopt);
        EXPECT_EQ(member("positive").boolean(), std::nullopt);
        EXPECT_EQ(member("yes").integer(), std::nullopt);
        EXPECT_EQ(member("positive").string(), std::nullopt);
        EXPECT_EQ(member("list").member("x"), std::nullopt);
        EXPECT_EQ(root->items(), std::nullopt);
        EXPECT_EQ(root->member("absent"), std::nullopt);
        EXPECT_EQ(root->member(QString("positive") + QChar(0)), std::nullopt);

        const auto list = member("list").items();
        ASSERT_TRUE(list.has_value());
        ASSERT_EQ(list->size(), 2);
        EXPECT_EQ((*list)[0].integer(), 32);
        EXPECT_EQ((*list)[1].string(), QStringLiteral("x"));
        EXPECT_EQ(member("nested").member("inner")->integer(), 1048576);
    }
}

TEST(PropertyListTest, AKeyHoldingANulDoesNotAbort) {
    // A binary dictionary whose second key, stored as UTF-16, is "é", NUL,
    // "Y": the library's own key reader aborts on it; lookups must not.
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "good", plist_new_uint(7));
    plist_dict_set_item(dict, "\xC3\xA9XY", plist_new_string("damaged"));
    plist_dict_set_item(dict, "text", plist_new_string("\xC3\xA9QZ"));
    QByteArray bytes = binaryOfNode(dict);
    const qsizetype at = bytes.indexOf(QByteArray("\0X\0Y", 4));
    ASSERT_GE(at, 0);
    bytes[at + 1] = '\0';
    // Likewise a text value (the library's copying text reader aborts).
    const qsizetype textAt = bytes.indexOf(QByteArray("\0Q\0Z", 4));
    ASSERT_GE(textAt, 0);
    bytes[textAt + 1] = '\0';

    const auto root = PropertyList::parse(bytes);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->member("good")->integer(), 7);
    EXPECT_EQ(root->member("text")->string(), QString("é") + QChar(0) + "Z");
    EXPECT_EQ(root->member("absent"), std::nullopt);
}

TEST(PropertyListTest, TheWrittenFormOfTheTestWriterParses) {
    BinaryWriter w;
    const int key = w.ascii("64");
    const int value = w.integer(7);
    const int text = w.utf16(QStringLiteral("\u00e9t\u00e9"));
    const int list = w.array({value, text});
    const auto root = PropertyList::parse(w.bytes(w.dict({{key, list}})));
    ASSERT_TRUE(root.has_value());
    const auto items = root->member("64")->items();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ((*items)[0].integer(), 7);
    EXPECT_EQ((*items)[1].string(), QStringLiteral("\u00e9t\u00e9"));
}

TEST(PropertyListTest, DepthAndExpandedSizeAreCheckedBeforeAnythingIsBuilt) {
    const qint64 doublingLevels = 16;  // 2^17 - 1 nodes, more than allowed
    ASSERT_GT((qint64(1) << (doublingLevels + 1)) - 1, PropertyList::maxNodes);
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 nodes;  // 0: gives nothing
    } cases[] = {
        {"binary at the depth limit", nestedBinary(PropertyList::maxDepth), PropertyList::maxDepth},
        {"XML at the depth limit", nestedXml(PropertyList::maxDepth), PropertyList::maxDepth},
        {"binary one deeper", nestedBinary(PropertyList::maxDepth + 1), 0},
        {"XML one deeper", nestedXml(PropertyList::maxDepth + 1), 0},
        // Once a stack overflow in the library's reader.
        {"binary nested 90,000 deep", nestedBinary(90000), 0},
        // Read by the library, then a stack overflow when freed.
        {"XML nested 200,000 deep", nestedXml(200000), 0},
        {"shared references, small", doublingBinary(10), 2047},
        // Seconds of copying, then out of memory, for a few bytes.
        {"shared references to 2^24 nodes", doublingBinary(24), 0},
        {"shared references just over the limit", doublingBinary(int(doublingLevels)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), ToolFiles::maxBytes);
        const auto root = PropertyList::parse(c.bytes);
        if (c.nodes == 0) {
            EXPECT_FALSE(root.has_value());
        } else {
            ASSERT_TRUE(root.has_value());
            EXPECT_EQ(nodeCount(*root), c.nodes);
        }
    }
    EXPECT_LT(doublingBinary(24).size(), 200);
}

// The library copies a shared text at every reference: the bytes it would
// make are counted per reference before it builds anything, and each key is
// looked at once however many entries name it.
TEST(PropertyListTest, TextNamedManyTimesOverIsCountedAtEveryReference) {
    const qsizetype mib = 1024 * 1024;
    const auto ascii = [](qsizetype length) {
        return [length](BinaryWriter& w) { return w.ascii(QByteArray(length, 'a')); };
    };
    const auto euros = [](qsizetype length) {  // three bytes each in UTF-8
        return [length](BinaryWriter& w) { return w.utf16(QString(length, QChar(0x20AC))); };
    };
    const auto data = [](qsizetype length) {
        return [length](BinaryWriter& w) { return w.data(QByteArray(length, 'd')); };
    };
    const struct {
        const char* name;
        QByteArray bytes;
        int items;  // 0: gives nothing
    } cases[] = {
        // Once 2.5 GB and 11 s.
        {"a 50 KB text named 50,000 times", namedOften(50000, ascii(50 * 1024)), 0},
        // Once 2.1 GB inside the key check.
        {"11,600 keys naming one text of 22,600 NULs", keysOfNuls(11600, 22600), 0},
        // Once std::bad_alloc.
        {"a million keys naming one text of 4 MiB of NULs", keysOfNuls(1000000, 4 * mib), 0},
        {"a 1 MiB text named 7 times", namedOften(7, ascii(mib)), 7},
        {"a 1 MiB text named 9 times", namedOften(9, ascii(mib)), 0},
        {"UTF-16 text named twice, 6 MiB as UTF-8", namedOften(2, euros(mib)), 2},
        {"UTF-16 text named three times, 9 MiB as UTF-8", namedOften(3, euros(mib)), 0},
        {"1 MiB of data named 9 times", namedOften(9, data(mib)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), ToolFiles::maxBytes);
        const auto root = PropertyList::parse(c.bytes);
        if (c.items == 0) {
            EXPECT_FALSE(root.has_value());
            continue;
        }
        ASSERT_TRUE(root.has_value());
        const auto items = root->items();
        ASSERT_TRUE(items.has_value());
        EXPECT_EQ(items->size(), c.items);
    }
    EXPECT_LT(namedOften(50000, ascii(50 * 1024)).size(), 110 * 1024);
}

TEST(PropertyListTest, ReferencesInACircleGiveNothing) {
    BinaryWriter w;
    const int first = w.reserve();
    const int second = w.array({first});
    w.set(first, w.array({second}));
    EXPECT_FALSE(PropertyList::parse(w.bytes(first)).has_value());

    BinaryWriter self;
    const int loop = self.reserve();
    self.set(loop, self.array({loop}));
    EXPECT_FALSE(PropertyList::parse(self.bytes(loop)).has_value());
}

TEST(PropertyListTest, AKeyHoldingANulNeverMatchesAShorterKey) {
    const QByteArray nul("\0", 1);
    {
        // One-byte and two-byte key forms.
        BinaryWriter w;
        const int one = w.integer(1);
        const int two = w.integer(2);
        const int inner = w.dict({{w.ascii("64" + nul + "x"), one}, {w.utf16(QString("64") + QChar(0)), two}});
        const int root = w.dict({{w.utf16(QString("AppleSymbolicHotKeys") + QChar(0)), inner},
                                 {w.ascii("name"), w.ascii("kept")}});
        const auto parsed = PropertyList::parse(w.bytes(root));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->member("AppleSymbolicHotKeys"), std::nullopt);
        EXPECT_EQ(parsed->member("name")->string(), QStringLiteral("kept"));
    }
    {
        BinaryWriter w;
        const int inner = w.dict({{w.ascii("64" + nul + "x"), w.integer(1)}, {w.ascii("65"), w.integer(2)}});
        const auto parsed = PropertyList::parse(w.bytes(w.dict({{w.ascii("AppleSymbolicHotKeys"), inner}})));
        ASSERT_TRUE(parsed.has_value());
        const auto keys = parsed->member("AppleSymbolicHotKeys");
        ASSERT_TRUE(keys.has_value());
        EXPECT_EQ(keys->member("64"), std::nullopt);
        EXPECT_EQ(keys->member("65")->integer(), 2);
    }
    {
        // One key object in two dictionaries: looked at once, replaced for both.
        BinaryWriter w;
        const int key = w.ascii("64" + nul + "x");
        const int first = w.dict({{key, w.integer(1)}});
        const int second = w.dict({{key, w.integer(2)}, {w.ascii("65"), w.integer(3)}});
        const auto parsed = PropertyList::parse(w.bytes(w.array({first, second})));
        ASSERT_TRUE(parsed.has_value());
        const auto items = parsed->items();
        ASSERT_TRUE(items.has_value());
        ASSERT_EQ(items->size(), 2);
        EXPECT_EQ((*items)[0].member("64"), std::nullopt);
        EXPECT_EQ((*items)[1].member("64"), std::nullopt);
        EXPECT_EQ((*items)[1].member("65")->integer(), 3);
    }
    // XML may hold no NUL at all.
    EXPECT_FALSE(PropertyList::parse(xmlPlist("<dict><key>64" + nul + "x</key><integer>1</integer></dict>")));
    EXPECT_FALSE(PropertyList::parse(xmlPlist("<dict><key>64</key><string>a" + nul + "</string></dict>")));
}

TEST(PropertyListTest, BytesThatAreNoPropertyListGiveNothing) {
    const QByteArray binary = binaryOf(kEveryType);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"plain text", QByteArray("hello world")},
        {"JSON", QByteArray("{\"a\": 1}")},
        {"cut XML", kEveryType.left(kEveryType.size() / 2)},
        {"cut binary", binary.left(binary.size() / 2)},
        {"binary header only", QByteArray("bplist00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PropertyList::parse(c.bytes).has_value());
    }
}

TEST(PropertyListTest, ReadsOnlyRegularFilesUpToTheLimit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString regular = dir.filePath("prefs.plist");
    ASSERT_TRUE(writeFile(regular, kEveryType));
    const QString link = dir.filePath("link.plist");
    ASSERT_TRUE(QFile::link(regular, link));
    const QString fifo = dir.filePath("fifo.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = dir.filePath("big.plist");
    QFile bigFile(big);
    ASSERT_TRUE(bigFile.open(QIODevice::WriteOnly) && bigFile.write(kEveryType) == kEveryType.size());
    ASSERT_TRUE(bigFile.resize(ToolFiles::maxBytes + 1));  // trailing NULs after a whole document
    bigFile.close();

    const auto parsed = PropertyList::readFile(link);  // a linked settings file is still read
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->member("positive")->integer(), 49);
    EXPECT_FALSE(PropertyList::readFile(fifo).has_value());  // returns at once, no writer needed
    EXPECT_FALSE(PropertyList::readFile(big).has_value());
    EXPECT_FALSE(PropertyList::readFile(dir.filePath("missing.plist")).has_value());
}

TEST(PropertyListTest, PathPiecesFromOtherProgramsAreChecked) {
    const struct {
        QString text;
        bool component;
        bool absolute;
    } cases[] = {
        {"abc123.local", true, false},
        {"..hidden", true, false},
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {"a/b", false, false},
        {"../x", false, false},
        {QString("a") + QChar(0) + "b", false, false},
        {"/Users/me/Alfred", false, true},
        {"/", false, true},
        {"~/Alfred", false, false},
        {"~", true, false},
        {QString("/a") + QChar(0), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ToolFiles::isSafeComponent(c.text), c.component);
        EXPECT_EQ(ToolFiles::isSafeAbsolutePath(c.text), c.absolute);
    }
}
