// The built-in packs' copies in the packs folder: installed, updated with the
// user's copy and edits kept, and retired.

#include "store/StoreFixture.h"

#include "model/DefaultPacks.h"
#include "model/Json.h"
#include "store/BuiltInPacks.h"
#include "store/PackFiles.h"
#include "store/StateFiles.h"
#include "store/StoreWrites.h"

#include <QJsonObject>

namespace tipwell::testing {
namespace {

const QByteArray oldSlack = QStringLiteral(R"({ "name": "Slack", "rules": [{ "keys": "⌘ G", "text": "Old" }] })").toUtf8();

QByteArray builtInBytes(const QString& file) { return DefaultPacks::text(file)->toUtf8(); }

// The built-in packs over the pack files and the state files, nothing else.
class BuiltInPacksTest : public StoreFolderFixture {
protected:
    StoreWrites writes{base()};
    PackFiles packs{at(QStringLiteral("Packs")), writes};
    StateFiles state{base(), at(QStringLiteral("State")), writes};
    BuiltInPacks builtIns{packs, state};
};

TEST_F(BuiltInPacksTest, PrepareBringsBackADeletedBuiltInPack) {
    builtIns.install();
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Packs/discord.json"))));
    builtIns.install();
    EXPECT_EQ(packs.packData(QStringLiteral("discord.json")), builtInBytes(QStringLiteral("discord.json")));
}

TEST_F(BuiltInPacksTest, PrepareReplacesOnlyAnOlderDecodableBuiltInPack) {
    struct Case {
        const char* name;
        QByteArray stored;
        bool replaced;
    };
    const QByteArray current = builtInBytes(QStringLiteral("slack.json"));
    const std::vector<Case> cases = {
        {"no version", oldSlack, true},
        {"lower version", R"({ "name": "Slack", "version": 2, "rules": [] })", true},
        {"same version", R"({ "name": "mine", "version": 3, "rules": [] })", false},
        {"higher version", R"({ "name": "Slack", "version": 99, "rules": [] })", false},
        {"does not decode", "{ oops", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(base()).removeRecursively();
        write(at(QStringLiteral("Packs/slack.json")), c.stored);
        builtIns.install();
        const auto copy = read(at(QStringLiteral("State/replaced-packs/slack.json")));
        if (c.replaced) {
            EXPECT_EQ(packs.packData(QStringLiteral("slack.json")), current);
            EXPECT_EQ(copy, c.stored);
        } else {
            EXPECT_EQ(packs.packData(QStringLiteral("slack.json")), c.stored);
            EXPECT_FALSE(copy.has_value());
        }
    }
}

TEST_F(BuiltInPacksTest, AnOutdatedPackStaysWhenItsCopyCannotBeKept) {
    write(at(QStringLiteral("Packs/slack.json")), oldSlack);
    write(at(QStringLiteral("State/replaced-packs")), "a file where the folder should be");
    builtIns.install();
    EXPECT_EQ(packs.packData(QStringLiteral("slack.json")), oldSlack);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs.first().contains(QStringLiteral("slack.json"))) << logs.first().toStdString();
}

TEST_F(BuiltInPacksTest, AnEarlierReplacedCopyIsNeverOverwritten) {
    const QByteArray earlier = R"({ "name": "Slack", "version": 1, "rules": [] })";
    write(at(QStringLiteral("State/replaced-packs/slack.json")), earlier);
    write(at(QStringLiteral("State/replaced-packs/slack-2.json")), "another earlier copy");
    write(at(QStringLiteral("Packs/slack.json")), oldSlack);
    builtIns.install();
    EXPECT_EQ(read(at(QStringLiteral("State/replaced-packs/slack.json"))), earlier);
    EXPECT_EQ(read(at(QStringLiteral("State/replaced-packs/slack-2.json"))), QByteArray("another earlier copy"));
    EXPECT_EQ(read(at(QStringLiteral("State/replaced-packs/slack-3.json"))), oldSlack);
    EXPECT_EQ(packs.packData(QStringLiteral("slack.json")), builtInBytes(QStringLiteral("slack.json")));
}

TEST_F(BuiltInPacksTest, AnIdenticalReplacedCopyIsNotMadeAgain) {
    write(at(QStringLiteral("State/replaced-packs/slack.json")), oldSlack);
    write(at(QStringLiteral("Packs/slack.json")), oldSlack);
    builtIns.install();
    EXPECT_EQ(entries(at(QStringLiteral("State/replaced-packs"))), QStringList{QStringLiteral("slack.json")});
    EXPECT_EQ(packs.packData(QStringLiteral("slack.json")), builtInBytes(QStringLiteral("slack.json")));
}

// The macOS edition installed packs of macOS-only programs; the copies it
// wrote leave the packs folder, as a copy in replaced-packs, and anything the
// user made of them stays.
TEST_F(BuiltInPacksTest, PrepareTakesOutTheMacOSOnlyPacksAnEarlierEditionInstalled) {
    struct Case {
        const char* name;
        const char* file;
        QByteArray stored;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"the last shipped macOS pack", "macos.json",
         R"({ "name": "macOS", "version": 3, "rules": [{ "subrole": "AXCloseButton", "keys": "⌘ W", "text": "Close window" }] })",
         true},
        {"an older Dock pack", "dock-alfred.json", R"({ "name": "Dock", "version": 5, "rules": [] })", true},
        {"an unversioned Dock pack", "dock-alfred.json", R"({ "name": "Dock", "rules": [] })", true},
        {"the ChatGPT desktop pack", "chatgpt.json", R"({ "name": "ChatGPT", "version": 1, "rules": [] })", true},
        {"a version the user raised to keep it", "aerospace.json",
         R"({ "name": "AeroSpace", "version": 3, "rules": [] })", false},
        {"a file that does not decode", "macos.json", "{ oops", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(base()).removeRecursively();
        const QString file = QString::fromUtf8(c.file);
        write(at(QStringLiteral("Packs/") + file), c.stored);
        builtIns.install();
        const auto copy = read(at(QStringLiteral("State/replaced-packs/") + file));
        if (c.taken) {
            EXPECT_FALSE(packs.packData(file).has_value());
            EXPECT_EQ(copy, c.stored);
        } else {
            EXPECT_EQ(packs.packData(file), c.stored);
            EXPECT_FALSE(copy.has_value());
        }
        // What the pack list is built from: the built-in packs, nothing of
        // macOS's unless the user kept it.
        QStringList loaded;
        for (const Pack& pack : packs.loadPacks().first) loaded.append(pack.file);
        const bool listed = !c.taken && Pack::decode(c.stored).has_value();
        EXPECT_EQ(loaded.contains(file), listed);
        EXPECT_EQ(loaded.size(), DefaultPacks::all().size() + (listed ? 1 : 0));
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
}

// The Finder pack came back as the file managers' pack under its file name:
// the update path replaces the copy the macOS edition installed, keeping it
// in replaced-packs, and installs the pack where an earlier Linux build had
// moved that copy aside. What the user made of it stays.
TEST_F(BuiltInPacksTest, TheFileManagersPackTakesTheFinderPacksPlace) {
    const QByteArray macFinder = QStringLiteral(R"({ "name": "Finder", "version": 5, "apps": ["com.apple.finder"], "rules": [
    { "role": "AXButton", "title": "Back", "menu": "Back", "keys": "⌘ [", "text": "Go back" }
  ] })").toUtf8();
    struct Case {
        const char* name;
        std::optional<QByteArray> inPacks;     // Packs/finder.json before the start
        std::optional<QByteArray> movedAside;  // State/replaced-packs/finder.json before the start
        bool installed;                        // the built-in pack is there after it
    };
    const std::vector<Case> cases = {
        {"the copy the macOS edition installed", macFinder, std::nullopt, true},
        {"an unversioned copy", QByteArray(R"({ "name": "Finder", "rules": [] })"), std::nullopt, true},
        {"a copy an earlier Linux build moved aside", std::nullopt, macFinder, true},
        {"a version the user raised to keep it", QByteArray(R"({ "name": "Finder", "version": 9, "rules": [] })"),
         std::nullopt, false},
        {"a file that does not decode", QByteArray("{ oops"), std::nullopt, false},
    };
    const QString file = QStringLiteral("finder.json");
    const QString kept = QStringLiteral("State/replaced-packs/finder.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(base()).removeRecursively();
        if (c.inPacks) write(at(QStringLiteral("Packs/") + file), *c.inPacks);
        if (c.movedAside) write(at(kept), *c.movedAside);
        builtIns.install();
        EXPECT_EQ(packs.packData(file), c.installed ? builtInBytes(file) : c.inPacks);
        // The copy replaced now, or the one moved aside before, and no other.
        const std::optional<QByteArray> copy = c.movedAside ? c.movedAside : (c.installed ? c.inPacks : std::nullopt);
        EXPECT_EQ(read(at(kept)), copy);
        EXPECT_EQ(entries(at(QStringLiteral("State/replaced-packs"))).size(), copy ? 1 : 0);
        QStringList loaded;
        for (const Pack& pack : packs.loadPacks().first) {
            if (pack.file == file) loaded.append(pack.name);
        }
        const bool own = !c.installed && Pack::decode(*c.inPacks).has_value();
        EXPECT_EQ(loaded, c.installed ? QStringList{QStringLiteral("File Manager")}
                                      : own ? QStringList{QStringLiteral("Finder")} : QStringList{});
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
}

// An install of the macOS edition upgraded in place: its browser pack gives
// way to the Linux one, and the user's edits of it and own packs are kept.
TEST_F(BuiltInPacksTest, AnUpgradeFromTheMacOSEditionKeepsTheUsersEdits) {
    // The macOS edition's browser.json, cut to three of its rules.
    const QByteArray macBrowser = QStringLiteral(R"({ "name": "Browser", "version": 8, "apps": ["com.apple.Safari"], "rules": [
    { "role": "AXButton", "inside": "AXTabGroup", "outside": "AXWebArea", "labelContains": "Close", "keys": "⌘ W", "text": "Close tab. ⌘⇧T reopens it" },
    { "role": "AXRadioButton", "inside": "AXTabGroup", "outside": "AXWebArea", "keys": "⌘ 1-8", "text": "Jump to tab 1–8. ⌘9 is the last tab" },
    { "role": "AXButton", "inside": "AXToolbar", "label": "Back", "menu": "Back", "keys": "⌘ [", "text": "Back" }
  ] })").toUtf8();
    const std::optional<Pack> before = Pack::decode(macBrowser);
    ASSERT_TRUE(before.has_value());
    const QString closeTab = before->rules[0].id();
    const QString jumpTab = before->rules[1].id();
    const QString back = before->rules[2].id();

    PackOverrides edits;
    edits.edit(QStringLiteral("browser.json"), [&](PackOverride& e) {
        e.off.insert(closeTab);
        e.keys.insert(jumpTab, QStringLiteral("⌃ 1-8"));
        e.keys.insert(back, QStringLiteral("⌥ ⌫"));
    });
    edits.edit(QStringLiteral("my-code.json"), [&](PackOverride& e) { e.off.insert(QStringLiteral("mine")); });
    const QByteArray mine = R"({ "name": "My shortcuts – VS Code", "apps": ["code"], "rules": [{ "label": "Outline", "keys": "⌃ ⇧ O", "text": "Outline" }] })";
    write(at(QStringLiteral("Packs/browser.json")), macBrowser);
    write(at(QStringLiteral("Packs/my-code.json")), mine);
    write(at(QStringLiteral("overrides.json")), Json::write(edits.toJson()));

    builtIns.install();

    EXPECT_EQ(packs.packData(QStringLiteral("browser.json")), builtInBytes(QStringLiteral("browser.json")));
    EXPECT_EQ(read(at(QStringLiteral("State/replaced-packs/browser.json"))), macBrowser);
    EXPECT_EQ(packs.packData(QStringLiteral("my-code.json")), mine);

    const std::optional<PackOverrides> kept = state.loadOverrides();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->packs.value(QStringLiteral("my-code.json")).off, QSet<QString>{QStringLiteral("mine")});
    std::optional<Pack> after = Pack::decode(builtInBytes(QStringLiteral("browser.json")));
    ASSERT_TRUE(after.has_value());
    after->file = QStringLiteral("browser.json");
    const Pack shown = kept->apply(*after);
    const auto rule = [&](const QString& text) -> std::optional<Rule> {
        for (const Rule& r : shown.rules) {
            if (r.text == text) return r;
        }
        return std::nullopt;
    };
    // The switched-off Close tab rule is still off though its text changed.
    EXPECT_FALSE(rule(QStringLiteral("Close tab. ⌃⇧T reopens it")).has_value());
    const auto jump = rule(QStringLiteral("Jump to tab 1–8. ⌥9 is the last tab"));
    ASSERT_TRUE(jump.has_value());
    EXPECT_EQ(jump->keys, QStringLiteral("⌃ 1-8"));
    const auto backRule = rule(QStringLiteral("Back"));
    ASSERT_TRUE(backRule.has_value());
    EXPECT_EQ(backRule->keys, QStringLiteral("⌥ ⌫"));
    EXPECT_EQ(shown.rules.size(), after->rules.size() - 1);
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();

    // A second start changes nothing more.
    const auto overridesBefore = read(at(QStringLiteral("overrides.json")));
    builtIns.install();
    EXPECT_EQ(read(at(QStringLiteral("overrides.json"))), overridesBefore);
}

TEST_F(BuiltInPacksTest, AnUnreadableBuiltInPackFileIsLeftAloneAndLogged) {
    makeFifo(at(QStringLiteral("Packs/discord.json")));
    builtIns.install();
    EXPECT_TRUE(isFifo(at(QStringLiteral("Packs/discord.json"))));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs.first().contains(QStringLiteral("discord.json"))) << logs.first().toStdString();
}

}  // namespace
}  // namespace tipwell::testing
