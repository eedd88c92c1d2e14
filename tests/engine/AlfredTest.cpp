#include "engine/Alfred.h"

#include "ToolReaderFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace tipwell;
using namespace tipwell::toolreader;

namespace {

constexpr qint64 kShift = 0x20000;
constexpr qint64 kControl = 0x40000;
constexpr qint64 kOption = 0x80000;
constexpr qint64 kCommand = 0x100000;

const QByteArray kCommandSpace = xmlPlist(
    "<dict><key>default</key><dict>"
    "<key>key</key><integer>49</integer><key>mod</key><integer>1048576</integer>"
    "<key>string</key><string> </string>"
    "</dict></dict>");

// A home folder with Alfred's two files as Alfred lays them out.
struct AlfredHome {
    QTemporaryDir dir;
    QString home() const { return dir.path(); }
    QString syncFolder() const { return dir.filePath("Sync/Alfred.alfredpreferences"); }
    QString prefsJson() const { return dir.filePath("Library/Application Support/Alfred/prefs.json"); }
    QString hotkeyPlist(const QString& hash = "abc123") const {
        return syncFolder() + "/preferences/local/" + hash + "/hotkey/prefs.plist";
    }
    bool writePrefs(const QByteArray& json) const { return writeFile(prefsJson(), json); }
    bool writeStandardPrefs() const {
        return writePrefs("{\"current\": \"" + syncFolder().toUtf8() + "\", \"localhash\": \"abc123\"}");
    }
};

}  // namespace

TEST(AlfredTest, KeysFromKeyCodeFlagsAndCharacter) {
    const struct {
        const char* name;
        qint64 keyCode;
        qint64 modifiers;
        std::optional<QString> string;
        std::optional<QString> expected;
    } cases[] = {
        {"named key wins over the character", 49, kCommand, " ", "⌘ Space"},
        {"option instead", 49, kOption, " ", "⌥ Space"},
        {"unnamed key upper-cases the character", 40, kControl | kOption, "k", "⌃ ⌥ K"},
        {"glyphs in the order control option shift command", 40, kCommand | kShift | kOption | kControl, "k",
         "⌃ ⌥ ⇧ ⌘ K"},
        {"empty character and no name", 0, kCommand, "", std::nullopt},
        {"space and tab only", 0, kCommand, " \t ", std::nullopt},
        {"ideographic space only", 0, kCommand, QString(QChar(0x3000)), std::nullopt},
        {"no character and no name", 40, kCommand, std::nullopt, std::nullopt},
        {"function key without modifiers", 122, 0, std::nullopt, "F1"},
        {"caps lock and function flags ignored", 122, 0x10000 | 0x800000, std::nullopt, "F1"},
        {"shifted symbol becomes base key plus shift", 44, kCommand, "?", "⇧ ⌘ /"},
        {"non-ASCII letter upper-cased", 41, kOption, "é", "⌥ É"},
        {"key code beyond 32 bits does not wrap to a named key", (qint64(1) << 32) + 49, kCommand, "x", "⌘ X"},
        {"negative key code uses the character", -1, kCommand, "a", "⌘ A"},
        {"character padded with space is used as stored", 40, kCommand, " k", "⌘  K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Alfred::keys(c.keyCode, c.modifiers, c.string), c.expected);
    }
}

TEST(AlfredTest, ReadsTheHotKeyThroughPrefsJson) {
    const QString sync = QStringLiteral("SYNC");
    const struct {
        const char* name;
        QByteArray prefs;            // SYNC stands for the sync folder
        QString hash;                // folder the plist is written under
        QByteArray plist;
        bool binary;
        std::optional<QString> expected;
    } cases[] = {
        {"XML plist", "{\"current\": \"SYNC\", \"localhash\": \"abc123\"}", "abc123", kCommandSpace, false,
         "⌘ Space"},
        {"binary plist", "{\"current\": \"SYNC\", \"localhash\": \"abc123\"}", "abc123", kCommandSpace, true,
         "⌘ Space"},
        {"current with a trailing slash", "{\"current\": \"SYNC/\", \"localhash\": \"abc123\"}", "abc123",
         kCommandSpace, true, "⌘ Space"},
        {"unknown members ignored", "{\"current\": \"SYNC\", \"localhash\": \"abc123\", \"x\": [1]}", "abc123",
         kCommandSpace, false, "⌘ Space"},
        {"letter key with control and option",
         "{\"current\": \"SYNC\", \"localhash\": \"abc123\"}", "abc123",
         xmlPlist("<dict><key>default</key><dict><key>key</key><integer>40</integer>"
                  "<key>mod</key><integer>786432</integer><key>string</key><string>k</string></dict></dict>"),
         true, "⌃ ⌥ K"},
        {"string that is not a text counts as absent",
         "{\"current\": \"SYNC\", \"localhash\": \"abc123\"}", "abc123",
         xmlPlist("<dict><key>default</key><dict><key>key</key><integer>49</integer>"
                  "<key>mod</key><integer>524288</integer><key>string</key><integer>32</integer></dict></dict>"),
         false, "⌥ Space"},
        {"without localhash", "{\"current\": \"SYNC\"}", "abc123", kCommandSpace, false, std::nullopt},
        {"localhash not a text", "{\"current\": \"SYNC\", \"localhash\": 7}", "7", kCommandSpace, false,
         std::nullopt},
        {"current not a text", "{\"current\": 1, \"localhash\": \"abc123\"}", "abc123", kCommandSpace, false,
         std::nullopt},
        {"prefs.json not JSON", "current=SYNC", "abc123", kCommandSpace, false, std::nullopt},
        {"prefs.json an array", "[\"SYNC\", \"abc123\"]", "abc123", kCommandSpace, false, std::nullopt},
        {"plist default lacks mod", "{\"current\": \"SYNC\", \"localhash\": \"abc123\"}", "abc123",
         xmlPlist("<dict><key>default</key><dict><key>key</key><integer>49</integer></dict></dict>"), false,
         std::nullopt},
        {"plist key is a text", "{\"current\": \"SYNC\", \"localhash\": \"abc123\"}", "abc123",
         xmlPlist("<dict><key>default</key><dict><key>key</key><string>49</string>"
                  "<key>mod</key><integer>1048576</integer></dict></dict>"),
         false, std::nullopt},
        {"plist default not a dictionary", "{\"current\": \"SYNC\", \"localhash\": \"abc123\"}", "abc123",
         xmlPlist("<dict><key>default</key><array><integer>49</integer></array></dict>"), false, std::nullopt},
        {"plist root an array", "{\"current\": \"SYNC\", \"localhash\": \"abc123\"}", "abc123",
         xmlPlist("<array><integer>49</integer></array>"), false, std::nullopt},
        {"plist not a property list", "{\"current\": \"SYNC\", \"localhash\": \"abc123\"}", "abc123",
         "key=49", false, std::nullopt},
        {"plist missing", "{\"current\": \"SYNC\", \"localhash\": \"abc123\"}", "other", kCommandSpace, false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlfredHome fixture;
        ASSERT_TRUE(fixture.dir.isValid());
        QByteArray prefs = c.prefs;
        prefs.replace(sync.toUtf8(), fixture.syncFolder().toUtf8());
        ASSERT_TRUE(fixture.writePrefs(prefs));
        ASSERT_TRUE(writeFile(fixture.hotkeyPlist(c.hash), c.binary ? binaryOf(c.plist) : c.plist));
        EXPECT_EQ(Alfred::readHotkey(fixture.home()), c.expected);
    }
}

TEST(AlfredTest, PathsFromPrefsJsonCannotLeaveAlfredsFolder) {
    AlfredHome fixture;
    ASSERT_TRUE(fixture.dir.isValid());
    // Readable hot-key files wherever a bad hash or folder would lead: above
    // "local" (".."), in "local" itself ("." or empty), two levels down
    // ("a/b"), and under the working directory (relative folders).
    ASSERT_TRUE(writeFile(fixture.syncFolder() + "/preferences/hotkey/prefs.plist", kCommandSpace));
    ASSERT_TRUE(writeFile(fixture.syncFolder() + "/preferences/local/hotkey/prefs.plist", kCommandSpace));
    ASSERT_TRUE(writeFile(fixture.hotkeyPlist("a/b"), kCommandSpace));
    ASSERT_TRUE(writeFile(fixture.hotkeyPlist("abc123"), kCommandSpace));
    ASSERT_TRUE(writeFile(fixture.dir.filePath("~/Sync/Alfred.alfredpreferences/preferences/local/abc123/hotkey/prefs.plist"),
                          kCommandSpace));
    const QByteArray syncPath = fixture.syncFolder().toUtf8();
    const struct {
        const char* name;
        QByteArray prefs;
    } cases[] = {
        {"hash ..", "{\"current\": \"" + syncPath + "\", \"localhash\": \"..\"}"},
        {"hash .", "{\"current\": \"" + syncPath + "\", \"localhash\": \".\"}"},
        {"hash with a slash", "{\"current\": \"" + syncPath + "\", \"localhash\": \"a/b\"}"},
        {"empty hash", "{\"current\": \"" + syncPath + "\", \"localhash\": \"\"}"},
        {"hash with NUL", "{\"current\": \"" + syncPath + "\", \"localhash\": \"abc123\\u0000x\"}"},
        {"relative current", "{\"current\": \"Sync/Alfred.alfredpreferences\", \"localhash\": \"abc123\"}"},
        {"tilde current", "{\"current\": \"~/Sync/Alfred.alfredpreferences\", \"localhash\": \"abc123\"}"},
    };
    // The relative forms must not resolve against the working directory.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(fixture.home()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixture.writePrefs(c.prefs));
        EXPECT_EQ(Alfred::readHotkey(fixture.home()), std::nullopt);
    }
    QDir::setCurrent(previous);
    ASSERT_TRUE(fixture.writeStandardPrefs());
    EXPECT_EQ(Alfred::readHotkey(fixture.home()), QStringLiteral("⌘ Space"));
}

TEST(AlfredTest, ReaderKeepsItsAnswerForSixtySecondsOnTheMonotonicClock) {
    AlfredHome fixture;
    ASSERT_TRUE(fixture.dir.isValid());
    StepClock clock;
    Alfred::Reader reader(fixture.home(), clock);

    // A failed read is kept like a successful one.
    EXPECT_EQ(reader.hotkey(), std::nullopt);
    ASSERT_TRUE(fixture.writeStandardPrefs());
    ASSERT_TRUE(writeFile(fixture.hotkeyPlist(), kCommandSpace));
    clock.seconds += 59.9;
    EXPECT_EQ(reader.hotkey(), std::nullopt);
    clock.seconds += 0.1;  // 60 s after the read
    EXPECT_EQ(reader.hotkey(), QStringLiteral("⌘ Space"));

    // Within the window the disk is not read: a removed file changes nothing.
    ASSERT_TRUE(QFile::remove(fixture.hotkeyPlist()));
    clock.seconds += 30;
    EXPECT_EQ(reader.hotkey(), QStringLiteral("⌘ Space"));
    clock.seconds += 30;
    EXPECT_EQ(reader.hotkey(), std::nullopt);
}
