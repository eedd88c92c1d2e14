#include "model/Browsers.h"
#include "model/DefaultPacks.h"
#include "model/ModelTestSupport.h"
#include "model/Pack.h"
#include "model/Rule.h"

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
    "firefox",       "firefox-esr",       "org.mozilla.firefox", "firefox_firefox", "chromium",
    "chromium-browser", "org.chromium.Chromium", "chromium_chromium", "google-chrome", "com.google.Chrome",
    "brave-browser", "com.brave.Browser", "brave_brave",         "microsoft-edge",  "com.microsoft.Edge",
    "app.zen_browser.zen",
};

const std::vector<std::string> kVimiumBrowsers = {
    "chromium",  "chromium-browser", "org.chromium.Chromium", "chromium_chromium", "google-chrome", "com.google.Chrome",
    "brave-browser", "com.brave.Browser", "brave_brave",      "microsoft-edge",    "com.microsoft.Edge"};

const std::vector<std::string> kFileManagers = {"thunar", "org.gnome.Nautilus", "org.kde.dolphin", "nemo", "caja",
                                                "caja-browser", "pcmanfm", "pcmanfm-qt"};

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
        {"browser.json", "Browser", 10, {"name", "version", "apps", "enableWebAccessibility", "rules"}, 22,
         kBrowsers, std::nullopt, std::nullopt, std::nullopt},
        {"browser-vimium.json", "Vimium (add-on)", 4,
         {"name", "version", "apps", "priority", "note", "enableWebAccessibility", "rules"}, 8, kVimiumBrowsers,
         std::nullopt, std::nullopt, 5},
        {"finder.json", "File Manager", 6, {"name", "version", "apps", "rules"}, 8, kFileManagers, std::nullopt,
         std::nullopt, std::nullopt},
        {"vscode.json", "VS Code", 4,
         {"name", "appName", "apps", "version", "note", "enableWebAccessibility", "rules"}, 14,
         V{"code", "com.visualstudio.code", "code_code", "code-oss"}, std::nullopt, "VS Code", std::nullopt},
        {"cursor.json", "Cursor", 4,
         {"name", "appName", "apps", "version", "note", "enableWebAccessibility", "rules"}, 16, V{"cursor"},
         std::nullopt, "Cursor", std::nullopt},
        {"notion.json", "Notion", 4, {"name", "appName", "sites", "version", "enableWebAccessibility", "rules"}, 8,
         std::nullopt, V{"notion.so", "notion.com"}, "Notion", std::nullopt},
        {"slack.json", "Slack", 3,
         {"name", "appName", "apps", "sites", "version", "enableWebAccessibility", "rules"}, 10,
         V{"slack", "com.slack.Slack", "slack_slack"}, V{"app.slack.com"}, "Slack", std::nullopt},
        {"figma.json", "Figma", 3, {"name", "appName", "sites", "version", "enableWebAccessibility", "rules"}, 9,
         std::nullopt, V{"figma.com"}, "Figma", std::nullopt},
        {"google-docs.json", "Google Docs", 2, {"name", "appName", "sites", "version", "rules"}, 17,
         std::nullopt, V{"docs.google.com/document"}, "Google Docs", std::nullopt},
        {"zoom.json", "Zoom", 2, {"name", "appName", "apps", "version", "rules"}, 12, V{"Zoom", "us.zoom.Zoom"},
         std::nullopt, "Zoom", std::nullopt},
        {"teams.json", "Microsoft Teams", 2,
         {"name", "appName", "sites", "version", "enableWebAccessibility", "rules"}, 7, std::nullopt,
         V{"teams.microsoft.com", "teams.cloud.microsoft", "teams.live.com"}, "Teams", std::nullopt},
        {"jetbrains.json", "JetBrains IDEs", 2, {"name", "appName", "apps", "version", "rules"}, 14,
         V{"jetbrains-idea", "jetbrains-idea-ce", "jetbrains-pycharm", "jetbrains-pycharm-ce", "jetbrains-goland",
           "jetbrains-webstorm", "jetbrains-phpstorm", "jetbrains-datagrip", "jetbrains-rider", "jetbrains-clion",
           "com.jetbrains.IntelliJ-IDEA-Ultimate", "com.jetbrains.IntelliJ-IDEA-Community",
           "com.jetbrains.PyCharm-Professional", "com.jetbrains.PyCharm-Community", "com.jetbrains.GoLand",
           "com.jetbrains.WebStorm", "com.jetbrains.PhpStorm", "com.jetbrains.DataGrip", "com.jetbrains.Rider",
           "com.jetbrains.CLion", "intellij-idea-ultimate_intellij-idea-ultimate",
           "intellij-idea-community_intellij-idea-community", "pycharm-professional_pycharm-professional",
           "pycharm-community_pycharm-community", "goland_goland", "webstorm_webstorm", "phpstorm_phpstorm",
           "datagrip_datagrip", "rider_rider", "clion_clion"},
         std::nullopt, "JetBrains IDEs", std::nullopt},
        {"spotify.json", "Spotify", 2,
         {"name", "appName", "apps", "sites", "version", "enableWebAccessibility", "rules"}, 10,
         V{"spotify", "com.spotify.Client", "spotify_spotify"}, V{"open.spotify.com"}, "Spotify", std::nullopt},
        {"discord.json", "Discord", 2,
         {"name", "appName", "apps", "sites", "version", "enableWebAccessibility", "rules"}, 12,
         V{"discord", "com.discordapp.Discord", "discord_discord"}, V{"discord.com"}, "Discord", std::nullopt},
        {"obsidian.json", "Obsidian", 2, {"name", "appName", "apps", "version", "enableWebAccessibility", "rules"},
         3, V{"obsidian", "md.obsidian.Obsidian", "obsidian_obsidian"}, std::nullopt, "Obsidian", std::nullopt},
        {"chatgpt-web.json", "ChatGPT (web)", 2, {"name", "appName", "sites", "version", "rules"}, 1,
         std::nullopt, V{"chatgpt.com"}, "ChatGPT", std::nullopt},
        {"postman.json", "Postman", 4, {"name", "appName", "apps", "version", "enableWebAccessibility", "rules"},
         5, V{"com.getpostman.Postman", "postman_postman"}, std::nullopt, "Postman", std::nullopt},
        {"linear.json", "Linear", 2, {"name", "appName", "sites", "version", "enableWebAccessibility", "rules"}, 4,
         std::nullopt, V{"linear.app"}, "Linear", std::nullopt},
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
    EXPECT_EQ(unique.size(), 19u);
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

TEST(DefaultPacks, NoPackIsGlobal) {
    // The two global packs were macOS's (AeroSpace, the window buttons).
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        const std::optional<Pack> pack = Pack::decode(entry.json.toUtf8());
        ASSERT_TRUE(pack.has_value()) << str(entry.file);
        EXPECT_FALSE(pack->isGlobal()) << str(entry.file);
    }
}

// Command stands for Super in the key notation, which no Linux application
// here binds: a ⌘ left in a rule's keys or text is a macOS key not ported.
TEST(DefaultPacks, NoRuleNamesSuperOrAMacOSApplication) {
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        SCOPED_TRACE(str(entry.file));
        const std::optional<Pack> pack = Pack::decode(entry.json.toUtf8());
        ASSERT_TRUE(pack.has_value());
        for (const Rule& rule : pack->rules) {
            EXPECT_FALSE(rule.keys.contains(u'⌘')) << str(rule.keys);
            EXPECT_FALSE(rule.text.contains(u'⌘')) << str(rule.text);
            EXPECT_FALSE(rule.keys.startsWith(QStringLiteral("fn "))) << str(rule.keys);
        }
        // The macOS bundle ids the packs named before; the Flathub ids that
        // happen to look alike (com.google.Chrome) are Linux ids.
        static const QSet<QString> macIds = {
            QStringLiteral("com.apple.Safari"),          QStringLiteral("company.thebrowser.Browser"),
            QStringLiteral("com.microsoft.edgemac"),     QStringLiteral("app.zen-browser.zen"),
            QStringLiteral("com.microsoft.VSCode"),      QStringLiteral("com.todesktop.230313mzl4w4u92"),
            QStringLiteral("notion.id"),                 QStringLiteral("com.tinyspeck.slackmacgap"),
            QStringLiteral("com.figma.Desktop"),         QStringLiteral("us.zoom.xos"),
            QStringLiteral("com.microsoft.teams2"),      QStringLiteral("com.jetbrains.intellij"),
            QStringLiteral("com.spotify.client"),        QStringLiteral("com.hnc.Discord"),
            QStringLiteral("md.obsidian"),               QStringLiteral("com.postmanlabs.mac"),
            QStringLiteral("com.linear"),
        };
        for (const QString& app : pack->apps.value_or(QStringList())) {
            EXPECT_FALSE(macIds.contains(app) || app.startsWith(QStringLiteral("com.apple."))) << str(app);
        }
    }
}

// The Finder pack comes back as the Linux file managers' pack under its old
// file name, so the update path replaces the macOS edition's copy.
TEST(DefaultPacks, TheMacOSOnlyPacksAreRetired) {
    std::vector<std::pair<std::string, qint64>> retired;
    for (const DefaultPacks::Retired& r : DefaultPacks::retired()) {
        retired.emplace_back(str(r.file), r.lastVersion);
        EXPECT_FALSE(DefaultPacks::isBuiltIn(r.file)) << str(r.file);
    }
    EXPECT_EQ(retired, (std::vector<std::pair<std::string, qint64>>{
                           {"aerospace.json", 2}, {"dock-alfred.json", 7}, {"macos.json", 3}, {"chatgpt.json", 1}}));
    const std::optional<Pack> files = decodeBuiltIn(QStringLiteral("finder.json"));
    ASSERT_TRUE(files.has_value());
    EXPECT_GT(files->version.value_or(0), 5) << "the macOS edition shipped finder.json at version 5";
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
    // The macOS edition's own packs are no longer built in.
    for (const char* file : {"", "Browser.json", "vscode", "vscode.json ", "my-code.json", "shared-slack.json",
                             "Packs/slack.json", "macos.json", "Finder.json", "dock-alfred.json"}) {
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

TEST(Browsers, IdsAreTheBrowsersOfTheBrowserPack) {
    EXPECT_EQ(strs(Browsers::ids()), kBrowsers);
    EXPECT_EQ(Browsers::idSet().size(), 16);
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

    // Figma, Linear and Higgsfield run in the browsers: every browser gets
    // their letters; the Vimium browsers add X and R.
    std::map<std::string, std::set<std::string>> expected;
    for (const std::string& browser : kBrowsers) expected[browser] = {"V", "F", "R", "T", "P", "H", "C"};
    for (const std::string& browser : kVimiumBrowsers) expected[browser].insert("X");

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
        // Control and a backslash: three characters.
        {"vscode.json", 9, Field::keys, "\u2303 \\"},
        {"cursor.json", 11, Field::keys, "\u2303 \\"},
        {"notion.json", 2, Field::keys, "\u2303 \\"},
        {"google-docs.json", 13, Field::keys, "\u2303 \\"},
        {"vscode.json", 6, Field::keys, "\u2303 `"},
        {"jetbrains.json", 11, Field::keys, "\u21E7 \u21E7"},
        {"browser.json", 1, Field::keys, "\u2325 1-8"},
        {"browser.json", 1, Field::text, "Jump to tab 1\u20138. \u23259 is the last tab"},
        {"browser.json", 0, Field::text, "Close tab. \u2303\u21E7T reopens it"},
        {"browser.json", 3, Field::keys, "\u2325 \u2190"},
        {"google-docs.json", 7, Field::text, "Normal text. \u2303\u23251\u20136 for headings 1\u20136"},
        {"slack.json", 9, Field::text, "All unreads. \u2325\u21E7\u2193 / \u2191 jumps to the next / previous one"},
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
    EXPECT_TRUE(DefaultPacks::vscode().contains(QString::fromUtf8("\"keys\": \"\u2303 \\\\\"")));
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
