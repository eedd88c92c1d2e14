#include "engine/PropertyList.h"

#include "ToolReaderFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <sys/stat.h>

using namespace tipwell;
using namespace tipwell::toolreader;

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
    const QString dangling = dir.filePath("dangling.plist");
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dangling));
    const QString fifo = dir.filePath("fifo.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.plist"));

    EXPECT_EQ(ToolFiles::readRegular(regular), kEveryType);
    EXPECT_EQ(ToolFiles::readRegular(link), kEveryType);  // a linked settings file is still read
    EXPECT_EQ(ToolFiles::readRegular(regular, kEveryType.size()), kEveryType);
    EXPECT_FALSE(ToolFiles::readRegular(regular, kEveryType.size() - 1).has_value());
    EXPECT_FALSE(ToolFiles::readRegular(dir.filePath("missing.plist")).has_value());
    EXPECT_FALSE(ToolFiles::readRegular(dangling).has_value());
    EXPECT_FALSE(ToolFiles::readRegular(fifo).has_value());  // returns at once, no writer needed
    EXPECT_FALSE(ToolFiles::readRegular(dir.filePath("folder.plist")).has_value());
    EXPECT_FALSE(ToolFiles::readRegular(regular + QChar(0) + "x").has_value());
    EXPECT_FALSE(ToolFiles::readRegular(QString()).has_value());

    const auto parsed = PropertyList::readFile(link);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->member("positive")->integer(), 49);
    EXPECT_FALSE(PropertyList::readFile(fifo).has_value());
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
