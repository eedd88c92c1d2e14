#include "model/Browsers.h"
#include "model/DefaultPacks.h"
#include "model/Rule.h"
#include "model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

std::optional<Pack> decodeBuiltIn(const QString& file) {
    const QString* json = DefaultPacks::text(file);
    if (!json) return std::nullopt;
    return Pack::decode(json->toUtf8());
}

// The top-level keys of a pack text in the order they are written: the only
// lines indented by exactly two spaces that open a key.
std::vector<std::string> headerKeys(const QString& json) {
    static const QRegularExpression key(QStringLiteral(R"re(^  "(\w+)": )re"),
                                        QRegularExpression::MultilineOption);
    std::vector<std::string> keys;
    for (auto it = key.globalMatch(json); it.hasNext();) keys.push_back(str(it.next().captured(1)));
    return keys;
}

const std::vector<std::string> kBrowsers = {
    "com.apple.Safari",    "com.google.Chrome",     "com.brave.Browser",   "company.thebrowser.Browser",
    "org.mozilla.firefox", "com.microsoft.edgemac", "app.zen-browser.zen", "company.thebrowser.dia",
};

const std::vector<std::string> kVimiumBrowsers = {
    "com.brave.Browser", "com.google.Chrome", "com.microsoft.edgemac", "company.thebrowser.Browser"};

struct PackCase {
    const char* file;
    const char* name;
    qint64 version;
    std::vector<std::string> keys;  // header keys in text order, "rules" last
    int rules;
    std::optional<std::vector<std::string>> apps;
    std::optional<std::vector<std::string>> sites;
    std::optional<const char*> appName;
    std::optional<qint64> priority;
};

const std::vector<PackCase>& packCases() {
    using V = std::vector<std::string>;
    static const std::vector<PackCase> cases = {
        {"aerospace.json", "AeroSpace", 2, {"name", "version", "requiresRunning", "priority", "rules"}, 4,
         std::nullopt, std::nullopt, std::nullopt, 10},
        {"browser.json", "Browser", 8, {"name", "version", "apps", "enableWebAccessibility", "rules"}, 21,
         kBrowsers, std::nullopt, std::nullopt, std::nullopt},
        {"browser-vimium.json", "Vimium (add-on)", 3,
         {"name", "version", "apps", "priority", "note", "enableWebAccessibility", "rules"}, 8, kVimiumBrowsers,
         std::nullopt, std::nullopt, 5},
        {"dock-alfred.json", "Dock", 7, {"name", "version", "apps", "rules"}, 4, V{"com.apple.dock"},
         std::nullopt, std::nullopt, std::nullopt},
        {"finder.json", "Finder", 5, {"name", "version", "apps", "rules"}, 3, V{"com.apple.finder"},
         std::nullopt, std::nullopt, std::nullopt},
        {"macos.json", "macOS", 3, {"name", "version", "rules"}, 3, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"vscode.json", "VS Code", 3,
         {"name", "appName", "apps", "version", "note", "enableWebAccessibility", "rules"}, 14,
         V{"com.microsoft.VSCode"}, std::nullopt, "VS Code", std::nullopt},
        {"cursor.json", "Cursor", 3,
         {"name", "appName", "apps", "version", "note", "enableWebAccessibility", "rules"}, 16,
         V{"com.todesktop.230313mzl4w4u92"}, std::nullopt, "Cursor", std::nullopt},
        {"notion.json", "Notion", 3,
         {"name", "appName", "apps", "sites", "version", "enableWebAccessibility", "rules"}, 9, V{"notion.id"},
         V{"notion.so", "notion.com"}, "Notion", std::nullopt},
        {"slack.json", "Slack", 2,
         {"name", "appName", "apps", "sites", "version", "enableWebAccessibility", "rules"}, 10,
         V{"com.tinyspeck.slackmacgap"}, V{"app.slack.com"}, "Slack", std::nullopt},
        {"figma.json", "Figma", 2,
         {"name", "appName", "apps", "sites", "version", "enableWebAccessibility", "rules"}, 9,
         V{"com.figma.Desktop"}, V{"figma.com"}, "Figma", std::nullopt},
        {"chatgpt.json", "ChatGPT", 1, {"name", "appName", "apps", "version", "rules"}, 1, V{"com.openai.codex"},
         std::nullopt, "ChatGPT", std::nullopt},
        {"google-docs.json", "Google Docs", 1, {"name", "appName", "sites", "version", "rules"}, 17,
         std::nullopt, V{"docs.google.com/document"}, "Google Docs", std::nullopt},
        {"zoom.json", "Zoom", 1, {"name", "appName", "apps", "version", "rules"}, 12, V{"us.zoom.xos"},
         std::nullopt, "Zoom", std::nullopt},
        {"teams.json", "Microsoft Teams", 1, {"name", "appName", "apps", "version", "enableWebAccessibility", "rules"},
         7, V{"com.microsoft.teams2"}, std::nullopt, "Teams", std::nullopt},
        {"jetbrains.json", "JetBrains IDEs", 1, {"name", "appName", "apps", "version", "rules"}, 14,
         V{"com.jetbrains.intellij", "com.jetbrains.intellij.ce", "com.jetbrains.PhpStorm",
           "com.jetbrains.datagrip", "com.jetbrains.WebStorm", "com.jetbrains.pycharm", "com.jetbrains.pycharm.ce",
           "com.jetbrains.goland", "com.jetbrains.rider"},
         std::nullopt, "JetBrains IDEs", std::nullopt},
        {"spotify.json", "Spotify", 1,
         {"name", "appName", "apps", "sites", "version", "enableWebAccessibility", "rules"}, 10,
         V{"com.spotify.client"}, V{"open.spotify.com"}, "Spotify", std::nullopt},
        {"discord.json", "Discord", 1,
         {"name", "appName", "apps", "sites", "version", "enableWebAccessibility", "rules"}, 12,
         V{"com.hnc.Discord"}, V{"discord.com"}, "Discord", std::nullopt},
        {"obsidian.json", "Obsidian", 1, {"name", "appName", "apps", "version", "enableWebAccessibility", "rules"},
         3, V{"md.obsidian"}, std::nullopt, "Obsidian", std::nullopt},
        {"chatgpt-web.json", "ChatGPT (web)", 1, {"name", "appName", "sites", "version", "rules"}, 1,
         std::nullopt, V{"chatgpt.com"}, "ChatGPT", std::nullopt},
        {"postman.json", "Postman", 3, {"name", "appName", "apps", "version", "enableWebAccessibility", "rules"},
         5, V{"com.postmanlabs.mac"}, std::nullopt, "Postman", std::nullopt},
        {"linear.json", "Linear", 1,
         {"name", "appName", "apps", "sites", "version", "enableWebAccessibility", "rules"}, 4, V{"com.linear"},
         V{"linear.app"}, "Linear", std::nullopt},
        {"higgsfield.json", "Higgsfield", 2, {"name", "appName", "sites", "version", "note", "rules"}, 3,
         std::nullopt, V{"higgsfield.ai"}, "Higgsfield", std::nullopt},
    };
    return cases;
}

bool hasKey(const std::vector<std::string>& keys, const char* key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(DefaultPacks, FilesAreUniqueAndInInstallationOrder) {
    std::vector<std::string> files;
    std::set<std::string> unique;
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        files.push_back(str(entry.file));
        unique.insert(str(entry.file));
    }
    std::vector<std::string> expected;
    for (const PackCase& c : packCases()) expected.push_back(c.file);
    EXPECT_EQ(files, expected);
    EXPECT_EQ(unique.size(), 23u);
}

TEST(DefaultPacks, EachPackDecodesWithItsHeaderAndRuleCount) {
    for (const PackCase& c : packCases()) {
        SCOPED_TRACE(c.file);
        const QString* json = DefaultPacks::text(QString::fromUtf8(c.file));
        ASSERT_NE(json, nullptr);
        EXPECT_EQ(headerKeys(*json), c.keys);

        QString error;
        const std::optional<Pack> pack = Pack::decode(json->toUtf8(), &error);
        ASSERT_TRUE(pack.has_value()) << str(error);
        EXPECT_EQ(str(pack->name), c.name);
        EXPECT_EQ(pack->version, std::optional<qint64>(c.version));
        EXPECT_EQ(pack->rules.size(), c.rules);
        EXPECT_EQ(pack->apps.has_value(), c.apps.has_value());
        if (pack->apps && c.apps) {
            EXPECT_EQ(strs(*pack->apps), *c.apps);
        }
        EXPECT_EQ(pack->sites.has_value(), c.sites.has_value());
        if (pack->sites && c.sites) {
            EXPECT_EQ(strs(*pack->sites), *c.sites);
        }
        EXPECT_EQ(pack->appName.has_value(), c.appName.has_value());
        if (pack->appName && c.appName) {
            EXPECT_EQ(str(*pack->appName), *c.appName);
        }
        EXPECT_EQ(pack->priority, c.priority);
        // Keys written in the text are the fields the pack carries, nothing more.
        EXPECT_EQ(pack->note.has_value(), hasKey(c.keys, "note"));
        EXPECT_EQ(pack->requiresRunning.has_value(), hasKey(c.keys, "requiresRunning"));
        EXPECT_EQ(pack->enableWebAccessibility.has_value(), hasKey(c.keys, "enableWebAccessibility"));
        if (pack->enableWebAccessibility) {
            EXPECT_TRUE(*pack->enableWebAccessibility);
        }
        for (const Rule& rule : pack->rules) {
            EXPECT_FALSE(rule.keys.isEmpty());
            EXPECT_FALSE(rule.text.isEmpty());
        }
    }
}

TEST(DefaultPacks, TheTwoGlobalPacksAreAeroSpaceAndMacOS) {
    std::vector<std::string> global;
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        const std::optional<Pack> pack = Pack::decode(entry.json.toUtf8());
        ASSERT_TRUE(pack.has_value()) << str(entry.file);
        if (pack->isGlobal()) global.push_back(str(entry.file));
    }
    EXPECT_EQ(global, (std::vector<std::string>{"aerospace.json", "macos.json"}));
    const std::optional<Pack> aerospace = decodeBuiltIn(QStringLiteral("aerospace.json"));
    ASSERT_TRUE(aerospace.has_value());
    EXPECT_EQ(aerospace->requiresRunning, std::optional<QString>(QStringLiteral("bobko.aerospace")));
}

// The layout a person writes: two-space indentation, one rule per line with a
// space inside the braces, keys and text last, commas between rules only.
TEST(DefaultPacks, TextsAreLaidOutOneRulePerLine) {
    static const QRegularExpression ruleLine(
        QStringLiteral(R"re(^    \{ (?:"\w+": (?:"(?:[^"\\]|\\.)*"), )*"keys": "(?:[^"\\]|\\.)*", )re"
                       R"re("text": "(?:[^"\\]|\\.)*" \}(,?)$)re"));
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        SCOPED_TRACE(str(entry.file));
        EXPECT_TRUE(entry.json.startsWith(QStringLiteral("{\n  \"name\": ")));
        EXPECT_TRUE(entry.json.endsWith(QStringLiteral("\n  ]\n}")));
        const QStringList lines = entry.json.split(QLatin1Char('\n'));
        const qsizetype open = lines.indexOf(QStringLiteral("  \"rules\": ["));
        ASSERT_GT(open, 0);
        const qsizetype close = lines.size() - 2;
        ASSERT_EQ(lines[close], QStringLiteral("  ]"));
        const std::optional<Pack> pack = Pack::decode(entry.json.toUtf8());
        ASSERT_TRUE(pack.has_value());
        ASSERT_EQ(close - open - 1, pack->rules.size());
        for (qsizetype i = open + 1; i < close; ++i) {
            const QRegularExpressionMatch match = ruleLine.match(lines[i]);
            ASSERT_TRUE(match.hasMatch()) << str(lines[i]);
            EXPECT_EQ(match.captured(1).isEmpty(), i == close - 1) << str(lines[i]);
        }
    }
}

TEST(DefaultPacks, LookUpByFileName) {
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        SCOPED_TRACE(str(entry.file));
        EXPECT_TRUE(DefaultPacks::isBuiltIn(entry.file));
        const QString* json = DefaultPacks::text(entry.file);
        ASSERT_NE(json, nullptr);
        EXPECT_EQ(*json, entry.json);
    }
    // Names are compared exactly: a taught or imported file never counts.
    for (const char* file : {"", "Browser.json", "macos", "macos.json ", "my-com.apple.finder.json",
                             "shared-finder.json", "Packs/finder.json"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(DefaultPacks::isBuiltIn(QString::fromUtf8(file)));
        EXPECT_EQ(DefaultPacks::text(QString::fromUtf8(file)), nullptr);
    }
}

TEST(DefaultPacks, JoinedTextsAreTheListedOnes) {
    EXPECT_EQ(*DefaultPacks::text(QStringLiteral("browser.json")), DefaultPacks::browser());
    EXPECT_EQ(*DefaultPacks::text(QStringLiteral("vscode.json")), DefaultPacks::vscode());
    EXPECT_EQ(*DefaultPacks::text(QStringLiteral("cursor.json")), DefaultPacks::cursor());
    EXPECT_TRUE(DefaultPacks::browser().contains(QStringLiteral("\"apps\": ") + Browsers::idsJson() +
                                                 QStringLiteral(",\n")));
}

TEST(Browsers, IdsAreTheEightBrowsersOfTheBrowserPack) {
    EXPECT_EQ(strs(Browsers::ids()), kBrowsers);
    EXPECT_EQ(Browsers::idSet().size(), 8);
    for (const std::string& id : kBrowsers) EXPECT_TRUE(Browsers::idSet().contains(QString::fromStdString(id)));
    EXPECT_FALSE(Browsers::idSet().contains(QStringLiteral("com.google.Chrome.canary")));

    const std::optional<Pack> browser = decodeBuiltIn(QStringLiteral("browser.json"));
    ASSERT_TRUE(browser.has_value());
    ASSERT_TRUE(browser->apps.has_value());
    EXPECT_EQ(*browser->apps, Browsers::ids());
}

TEST(DefaultPacks, CursorEndsWithTheVSCodeRules) {
    const std::optional<Pack> vscode = decodeBuiltIn(QStringLiteral("vscode.json"));
    const std::optional<Pack> cursor = decodeBuiltIn(QStringLiteral("cursor.json"));
    ASSERT_TRUE(vscode.has_value());
    ASSERT_TRUE(cursor.has_value());
    ASSERT_EQ(vscode->rules.size(), 14);
    ASSERT_EQ(cursor->rules.size(), 16);
    for (qsizetype i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(cursor->rules[i + 2] == vscode->rules[i]);
    }
    EXPECT_EQ(cursor->rules[0].labelContains, std::optional<QString>(QStringLiteral("Cursor Settings")));
    EXPECT_EQ(cursor->rules[1].labelContains, std::optional<QString>(QStringLiteral("New Chat")));
}

TEST(DefaultPacks, BareLettersOfTheBuiltInPacks) {
    QList<Pack> packs;
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        const std::optional<Pack> pack = Pack::decode(entry.json.toUtf8());
        ASSERT_TRUE(pack.has_value()) << str(entry.file);
        packs.append(*pack);
    }
    const QHash<QString, QSet<QString>> letters = Pack::bareLetters(packs);

    // Figma and Linear also serve sites, but their apps decide the targets.
    // Every browser gets F through the Higgsfield site pack; the Vimium
    // browsers add X and R; the global packs give nothing.
    std::map<std::string, std::set<std::string>> expected = {
        {"com.figma.Desktop", {"V", "F", "R", "T", "P", "H", "C"}},
        {"com.linear", {"C"}},
    };
    for (const std::string& browser : kBrowsers) expected[browser] = {"F"};
    for (const std::string& browser : kVimiumBrowsers) expected[browser] = {"X", "R", "F"};

    std::map<std::string, std::set<std::string>> got;
    for (auto it = letters.cbegin(); it != letters.cend(); ++it) {
        for (const QString& letter : it.value()) got[str(it.key())].insert(str(letter));
    }
    EXPECT_EQ(got, expected);
}

enum class Field { keys, text, note };

struct StringCase {
    const char* file;
    int rule;  // ignored for the note
    Field field;
    const char* expected;
};

TEST(DefaultPacks, TrickyStringsReadAsWritten) {
    const std::vector<StringCase> cases = {
        // Command and a backslash: three characters.
        {"vscode.json", 9, Field::keys, "\u2318 \\"},
        {"cursor.json", 11, Field::keys, "\u2318 \\"},
        {"notion.json", 2, Field::keys, "\u2318 \\"},
        {"google-docs.json", 13, Field::keys, "\u2318 \\"},
        {"vscode.json", 6, Field::keys, "\u2303 `"},
        {"jetbrains.json", 11, Field::keys, "\u21E7 \u21E7"},
        {"browser.json", 1, Field::keys, "\u2318 1-8"},
        {"browser.json", 1, Field::text, "Jump to tab 1\u20138. \u23189 is the last tab"},
        {"google-docs.json", 7, Field::text, "Normal text. \u2318\u23251\u20136 for headings 1\u20136"},
        {"slack.json", 9, Field::text, "All unreads. \u2325\u21E7\u2193 / \u2191 jumps to the next / previous one"},
        {"dock-alfred.json", 0, Field::keys, "\u2325 {workspace}"},
        {"vscode.json", 0, Field::note,
         "VS Code shows \u201CScreen Reader Optimized\u201D once Tipwell reads its buttons. To keep the editor "
         "as usual, set editor.accessibilitySupport to off in VS Code's settings."},
        {"cursor.json", 0, Field::note,
         "Cursor is built on VS Code: if the editor switches to \u201CScreen Reader Optimized\u201D, set "
         "editor.accessibilitySupport to off."},
        {"browser-vimium.json", 0, Field::note,
         "Quiet for now. Vimium lets you change every key and Tipwell can't read your Vimium settings yet, so it "
         "shows no Vimium keys instead of guessing."},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.rule));
        const std::optional<Pack> pack = decodeBuiltIn(QString::fromUtf8(c.file));
        ASSERT_TRUE(pack.has_value());
        QString got;
        if (c.field == Field::note) {
            ASSERT_TRUE(pack->note.has_value());
            got = *pack->note;
        } else {
            ASSERT_LT(c.rule, pack->rules.size());
            got = c.field == Field::keys ? pack->rules[c.rule].keys : pack->rules[c.rule].text;
        }
        EXPECT_EQ(str(got), std::string(c.expected));
    }
    EXPECT_EQ(decodeBuiltIn(QStringLiteral("vscode.json"))->rules[9].keys.size(), 3);
    // In the text the backslash is doubled, as JSON requires.
    EXPECT_TRUE(DefaultPacks::vscode().contains(QString::fromUtf8("\"keys\": \"\u2318 \\\\\"")));
}

TEST(DefaultPacks, HiggsfieldNoteTellsVimiumUsersToExcludeF) {
    const std::optional<Pack> pack = decodeBuiltIn(QStringLiteral("higgsfield.json"));
    ASSERT_TRUE(pack.has_value());
    ASSERT_TRUE(pack->note.has_value());
    EXPECT_FALSE(pack->note->contains(QLatin1Char('\n')));
    EXPECT_TRUE(pack->note->contains(QStringLiteral("Vimium")));
    EXPECT_TRUE(pack->note->contains(QStringLiteral("higgsfield.ai")));
    EXPECT_TRUE(pack->note->contains(QStringLiteral("the key f ")));
    for (const Rule& rule : pack->rules) EXPECT_EQ(rule.keys, QStringLiteral("F"));
}

}  // namespace
}  // namespace tipwell
