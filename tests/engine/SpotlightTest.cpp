#include "engine/Spotlight.h"

#include "ToolReaderFixture.h"
#include "engine/PropertyList.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>

using namespace tipwell;
using namespace tipwell::toolreader;

namespace {

// The symbolic hot keys file with entry "64" built from the given pieces.
QByteArray hotKeys(const QByteArray& enabled, const QByteArray& parameters) {
    return xmlPlist("<dict><key>AppleSymbolicHotKeys</key><dict>"
                    "<key>60</key><dict><key>enabled</key><true/><key>value</key><dict>"
                    "<key>parameters</key><array><integer>32</integer><integer>49</integer>"
                    "<integer>262144</integer></array><key>type</key><string>standard</string></dict></dict>"
                    "<key>64</key><dict><key>enabled</key>" +
                    enabled +
                    "<key>value</key><dict><key>parameters</key><array>" + parameters +
                    "</array><key>type</key><string>standard</string></dict></dict>"
                    "</dict></dict>");
}

QByteArray ints(std::initializer_list<qint64> values) {
    QByteArray out;
    for (qint64 v : values) out += "<integer>" + QByteArray::number(v) + "</integer>";
    return out;
}

}  // namespace

TEST(SpotlightTest, KeysOfTheSearchEntry) {
    const QByteArray yes = "<true/>";
    const struct {
        const char* name;
        QByteArray plist;
        std::optional<QString> expected;
    } cases[] = {
        {"the default", hotKeys(yes, ints({32, 49, 1048576})), "⌘ Space"},
        {"no character, named key", hotKeys(yes, ints({65535, 49, 524288 | 1048576})), "⌥ ⌘ Space"},
        {"character for an unnamed key", hotKeys(yes, ints({107, 40, 262144})), "⌃ K"},
        {"character outside the BMP", hotKeys(yes, ints({0x1F600, 40, 1048576})), "⌘ 😀"},
        {"no character for an unnamed key", hotKeys(yes, ints({65535, 40, 1048576})), std::nullopt},
        {"negative character", hotKeys(yes, ints({-1, 40, 1048576})), std::nullopt},
        {"surrogate character", hotKeys(yes, ints({0xD800, 40, 1048576})), std::nullopt},
        {"character above the Unicode range", hotKeys(yes, ints({0x110000, 40, 1048576})), std::nullopt},
        {"character beyond 32 bits", hotKeys(yes, ints({(qint64(1) << 32) + 107, 40, 1048576})), std::nullopt},
        {"disabled", hotKeys("<false/>", ints({32, 49, 1048576})), std::nullopt},
        {"enabled as an integer", hotKeys("<integer>1</integer>", ints({32, 49, 1048576})), std::nullopt},
        {"two parameters", hotKeys(yes, ints({32, 49})), std::nullopt},
        {"four parameters", hotKeys(yes, ints({32, 49, 1048576, 0})), std::nullopt},
        {"a parameter that is text", hotKeys(yes, "<integer>32</integer><string>49</string><integer>1048576</integer>"),
         std::nullopt},
        {"a parameter that is real", hotKeys(yes, "<integer>32</integer><real>49</real><integer>1048576</integer>"),
         std::nullopt},
        {"no entry 64",
         xmlPlist("<dict><key>AppleSymbolicHotKeys</key><dict><key>65</key><dict><key>enabled</key><true/>"
                  "</dict></dict></dict>"),
         std::nullopt},
        {"entry 64 not a dictionary",
         xmlPlist("<dict><key>AppleSymbolicHotKeys</key><dict><key>64</key><array/></dict></dict>"),
         std::nullopt},
        {"value without parameters",
         xmlPlist("<dict><key>AppleSymbolicHotKeys</key><dict><key>64</key><dict><key>enabled</key><true/>"
                  "<key>value</key><dict/></dict></dict></dict>"),
         std::nullopt},
        {"hot keys not a dictionary", xmlPlist("<dict><key>AppleSymbolicHotKeys</key><array/></dict>"),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = PropertyList::parse(binaryOf(c.plist));
        ASSERT_TRUE(root.has_value());
        const auto hotKeys = root->member("AppleSymbolicHotKeys");
        ASSERT_TRUE(hotKeys.has_value());
        EXPECT_EQ(Spotlight::keys(*hotKeys), c.expected);
    }
}

TEST(SpotlightTest, ReadsThePreferencesFileUnderTheHomeFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString path = home.filePath("Library/Preferences/com.apple.symbolichotkeys.plist");
    EXPECT_EQ(Spotlight::preferencesPath(home.path()), path);
    EXPECT_EQ(Spotlight::readHotkey(home.path()), std::nullopt);

    ASSERT_TRUE(writeFile(path, binaryOf(hotKeys("<true/>", ints({32, 49, 1048576})))));
    EXPECT_EQ(Spotlight::readHotkey(home.path()), QStringLiteral("⌘ Space"));
    ASSERT_TRUE(writeFile(path, hotKeys("<true/>", ints({65535, 49, 524288}))));
    EXPECT_EQ(Spotlight::readHotkey(home.path()), QStringLiteral("⌥ Space"));
    ASSERT_TRUE(writeFile(path, "not a property list"));
    EXPECT_EQ(Spotlight::readHotkey(home.path()), std::nullopt);
}

TEST(SpotlightTest, ReaderKeepsItsAnswerForSixtySeconds) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString path = Spotlight::preferencesPath(home.path());
    StepClock clock;
    Spotlight::Reader reader(home.path(), clock);

    ASSERT_TRUE(writeFile(path, binaryOf(hotKeys("<true/>", ints({32, 49, 1048576})))));
    EXPECT_EQ(reader.hotkey(), QStringLiteral("⌘ Space"));
    ASSERT_TRUE(writeFile(path, binaryOf(hotKeys("<false/>", ints({32, 49, 1048576})))));
    clock.seconds += 59.99;
    EXPECT_EQ(reader.hotkey(), QStringLiteral("⌘ Space"));
    clock.seconds += 0.01;
    EXPECT_EQ(reader.hotkey(), std::nullopt);  // read again: now disabled

    // The failure is kept as well.
    ASSERT_TRUE(writeFile(path, binaryOf(hotKeys("<true/>", ints({32, 49, 524288})))));
    clock.seconds += 59;
    EXPECT_EQ(reader.hotkey(), std::nullopt);
    clock.seconds += 1;
    EXPECT_EQ(reader.hotkey(), QStringLiteral("⌥ Space"));
}
