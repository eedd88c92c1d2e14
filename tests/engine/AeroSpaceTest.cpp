#include "engine/AeroSpace.h"

#include "ToolReaderFixture.h"
#include "platform/ProcessRunner.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tipwell;
using namespace tipwell::toolreader;

namespace {

const QString kTool = QStringLiteral("/usr/local/bin/aerospace");
const QStringList kListWindows = {"list-windows", "--all", "--format", "%{app-bundle-id}|%{workspace}"};
const QStringList kConfig = {"config", "--get", "mode.main.binding", "--json"};

ProcessResult exited(const QByteArray& output, int exitCode = 0) {
    ProcessResult r;
    r.started = true;
    r.exitCode = exitCode;
    r.standardOutput = output;
    return r;
}

// The fake runner with the tool at the second of its places.
struct Tool {
    fake::FakeProcessRunner runner;
    Tool() { runner.executables.insert(kTool); }
    void answer(const QStringList& arguments, const ProcessResult& result, const QString& program = kTool) {
        runner.results.insert(program + ' ' + arguments.join(' '), result);
    }
};

const QByteArray kBindings = R"({
  "alt-h": "focus left",
  "alt-j": "focus down",
  "alt-k": "focus up",
  "alt-l": "focus right",
  "alt-shift-h": "move left",
  "alt-shift-j": "move down",
  "alt-shift-k": "move up",
  "alt-shift-l": "move right",
  "alt-o": "focus-monitor --wrap-around next",
  "alt-p": "focus-monitor prev",
  "alt-shift-f": "fullscreen",
  "alt-1": "workspace 1",
  "alt-b": "workspace Browser",
  "alt-tab": "workspace-back-and-forth",
  "alt-shift-tab": ["move-node-to-monitor --wrap-around next", "focus-monitor next"],
  "alt-comma": ["layout", 3],
  "hyper-x": "close"
})";

AeroSpace::Commands commandsOf(const QByteArray& json) { return AeroSpace::parseCommands(QString::fromUtf8(json)); }

}  // namespace

TEST(AeroSpaceTest, BindingTextToShortcut) {
    const struct {
        const char* binding;
        std::optional<Shortcut> expected;
    } cases[] = {
        {"alt-shift-h", sc(O | S, "H")},
        {"cmd-enter", sc(M, "↩")},
        {"ctrl-alt-leftSquareBracket", sc(C | O, "[")},
        {"alt-backslash", sc(O, "\\")},
        {"alt-f1", sc(O, "F1")},
        {"alt-space", sc(O, "Space")},
        {"alt-1", sc(O, "1")},
        {"cmd-shift-slash", sc(S | M, "/")},
        {"alt-?", sc(O | S, "/")},       // normalized: base key plus shift
        {"cmd-é", sc(M, "É")},
        {"alt--h", sc(O, "H")},          // empty pieces dropped
        {"shift-h", std::nullopt},        // shift alone
        {"h", std::nullopt},
        {"hyper-h", std::nullopt},
        {"Alt-h", std::nullopt},          // modifier words are exact
        {"alt-home", std::nullopt},       // HOME is not a key name
        {"alt-f13", std::nullopt},
        {"alt-LEFT", std::nullopt},
        {"alt-Left", std::nullopt},
        {"", std::nullopt},
        {"---", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binding);
        EXPECT_EQ(AeroSpace::shortcut(QString::fromUtf8(c.binding)), c.expected);
    }
}

TEST(AeroSpaceTest, ParsesTheMainModeBindings) {
    const AeroSpace::Commands commands = commandsOf(kBindings);
    EXPECT_EQ(commands.value("focus left"), sc(O, "H"));
    EXPECT_EQ(commands.value("move right"), sc(O | S, "L"));
    EXPECT_EQ(commands.value("move-node-to-monitor --wrap-around next; focus-monitor next"), sc(O | S, "⇥"));
    EXPECT_FALSE(commands.contains("layout"));  // an array with a number
    EXPECT_FALSE(commands.contains("close"));   // binding not read
    EXPECT_EQ(commands.size(), 15);

    // The same command twice: the binding that sorts first wins, whatever the
    // order in the document.
    const auto twice = commandsOf(R"({"cmd-x": "fullscreen", "alt-x": "fullscreen", "alt-y": 7})");
    EXPECT_EQ(twice.value("fullscreen"), sc(O, "X"));
    EXPECT_EQ(twice.size(), 1);

    for (const char* bad : {"", "not json", "[\"alt-h\", \"focus left\"]", "{\"alt-h\": "}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(commandsOf(bad).isEmpty());
    }
}

TEST(AeroSpaceTest, KeysOfEachVerb) {
    const AeroSpace::Commands all = commandsOf(kBindings);
    const struct {
        const char* name;
        QByteArray bindings;
        const char* verb;
        std::optional<QString> workspace;
        std::optional<QString> expected;
    } cases[] = {
        {"focus", kBindings, "focus", std::nullopt, "⌥ H/J/K/L"},
        {"move with two modifiers", kBindings, "move", std::nullopt, "⌥ ⇧ H/J/K/L"},
        {"monitor: first command text wins", kBindings, "monitor", std::nullopt, "⌥ O"},
        {"fullscreen", kBindings, "fullscreen", std::nullopt, "⌥ ⇧ F"},
        {"workspace by name", kBindings, "workspace", QString("Browser"), "⌥ B"},
        {"workspace by number", kBindings, "workspace", QString("1"), "⌥ 1"},
        {"workspace not bound", kBindings, "workspace", QString("Mail"), std::nullopt},
        {"workspace without a name", kBindings, "workspace", std::nullopt, std::nullopt},
        {"workspace name must match exactly", kBindings, "workspace", QString("browser"), std::nullopt},
        {"unknown verb", kBindings, "close", std::nullopt, std::nullopt},
        {"one focus on another modifier",
         R"({"alt-h":"focus left","alt-j":"focus down","cmd-k":"focus up","alt-l":"focus right"})", "focus",
         std::nullopt, std::nullopt},
        {"one direction unbound", R"({"alt-h":"focus left","alt-j":"focus down","alt-l":"focus right"})", "focus",
         std::nullopt, std::nullopt},
        {"arrows with options", R"({"ctrl-left":"focus --boundaries all-monitors-outer-frame left",
            "ctrl-down":"focus down","ctrl-up":"focus up","ctrl-right":"focus right"})",
         "focus", std::nullopt, "⌃ ←/↓/↑/→"},
        {"monitor: command text order decides",
         R"({"alt-n":"focus-monitor prev","alt-m":"focus-monitor --wrap-around prev","alt-o":"focus-monitor next"})",
         "monitor", std::nullopt, "⌥ M"},
        {"monitor needs next or prev last", R"({"alt-o":"focus-monitor left"})", "monitor", std::nullopt,
         std::nullopt},
        {"fullscreen must be exactly the command", R"({"alt-f":"fullscreen on"})", "fullscreen", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AeroSpace::keys(commandsOf(c.bindings), QString::fromUtf8(c.verb), c.workspace), c.expected);
    }
    EXPECT_EQ(AeroSpace::words("  focus   --wrap  left "), (QStringList{"focus", "--wrap", "left"}));
}

TEST(AeroSpaceTest, ParsesTheWindowList) {
    const QString output = QStringLiteral(
        "com.apple.Safari|2\n"
        "com.apple.Safari|5\n"       // a second window: the first wins
        "\n"
        "com.apple.mail|Mail Box \n" // taken as written
        "no-bar-here\n"
        "org.x.trailing|\n"
        "|leading|bar\n"
        "com.y|a|b\n"
        "com.z||w\n");
    const auto workspaces = AeroSpace::parseWorkspaces(output);
    EXPECT_EQ(workspaces.value("com.apple.Safari"), "2");
    EXPECT_EQ(workspaces.value("com.apple.mail"), "Mail Box ");
    EXPECT_EQ(workspaces.value("leading"), "bar");
    EXPECT_EQ(workspaces.value("com.y"), "a|b");
    EXPECT_EQ(workspaces.value("com.z"), "|w");
    EXPECT_FALSE(workspaces.contains("no-bar-here"));
    EXPECT_FALSE(workspaces.contains("org.x.trailing"));
    EXPECT_EQ(workspaces.size(), 5);
    EXPECT_TRUE(AeroSpace::parseWorkspaces(QString()).isEmpty());
}

TEST(AeroSpaceTest, RunsOnlyAtTheFixedPathsWithTheDeadlineAndTheOutputCap) {
    {
        Tool tool;
        tool.runner.executables.clear();
        tool.answer(kListWindows, exited("a|1\n"));
        EXPECT_EQ(AeroSpace::run(tool.runner, kListWindows), std::nullopt);
        EXPECT_TRUE(tool.runner.calls.empty());  // nothing is started without the tool
    }
    {
        Tool tool;  // only the second place has it
        tool.answer(kListWindows, exited("a|1\n"));
        EXPECT_EQ(AeroSpace::run(tool.runner, kListWindows), QStringLiteral("a|1\n"));
        ASSERT_EQ(tool.runner.calls.size(), 1u);
        EXPECT_EQ(tool.runner.calls[0].program, kTool);
        EXPECT_EQ(tool.runner.calls[0].arguments, kListWindows);
        EXPECT_DOUBLE_EQ(tool.runner.calls[0].deadline, 0.5);
        EXPECT_EQ(tool.runner.calls[0].maxOutputBytes, 4 * 1024 * 1024);
    }
    {
        Tool tool;  // both places have it: the first is used
        const QString first = QStringLiteral("/opt/homebrew/bin/aerospace");
        tool.runner.executables.insert(first);
        tool.answer(kListWindows, exited("a|1\n"), first);
        EXPECT_EQ(AeroSpace::run(tool.runner, kListWindows), QStringLiteral("a|1\n"));
        ASSERT_EQ(tool.runner.calls.size(), 1u);
        EXPECT_EQ(tool.runner.calls[0].program, first);
    }
}

TEST(AeroSpaceTest, OnlyACleanExitWithBoundedOutputIsAnAnswer) {
    auto result = [](bool started, bool timedOut, bool crashed, int exitCode, QByteArray out) {
        ProcessResult r;
        r.started = started;
        r.timedOut = timedOut;
        r.crashed = crashed;
        r.exitCode = exitCode;
        r.standardOutput = std::move(out);
        return r;
    };
    const QByteArray limit(AeroSpace::maxOutputBytes, 'x');
    const struct {
        const char* name;
        ProcessResult result;
        std::optional<QString> expected;
    } cases[] = {
        {"success", result(true, false, false, 0, "ok\n"), QStringLiteral("ok\n")},
        {"invalid UTF-8 replaced", result(true, false, false, 0, "a\xff" "b"), QStringLiteral("a\uFFFDb")},
        {"output at the cap", result(true, false, false, 0, limit), QString::fromLatin1(limit)},
        {"huge output", result(true, false, false, 0, limit + "y"), std::nullopt},
        {"stopped for too much output", [&] {
             ProcessResult r = result(true, false, false, 0, "");
             r.tooMuchOutput = true;
             return r;
         }(), std::nullopt},
        {"non-zero exit", result(true, false, false, 1, "a|1\n"), std::nullopt},
        {"timed out", result(true, true, false, -1, "a|1\n"), std::nullopt},
        {"crashed", result(true, false, true, 0, "a|1\n"), std::nullopt},
        {"could not start", result(false, false, false, -1, ""), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tool tool;
        tool.answer(kConfig, c.result);
        EXPECT_EQ(AeroSpace::run(tool.runner, kConfig), c.expected);
    }
}

TEST(AeroSpaceTest, ReaderCachesBindingsButNotWorkspaces) {
    StepClock clock;
    Tool tool;
    tool.answer(kConfig, exited(kBindings));
    tool.answer(kListWindows, exited("com.apple.Safari|2\n"));
    AeroSpace::Reader reader(tool.runner, clock);
    const auto& calls = tool.runner.calls;

    EXPECT_EQ(reader.keys("focus", std::nullopt), QStringLiteral("⌥ H/J/K/L"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, kConfig);

    // Within 60 s the tool is not asked again, even when it changed.
    tool.answer(kConfig, exited(R"({"ctrl-h":"focus left","ctrl-j":"focus down","ctrl-k":"focus up","ctrl-l":"focus right"})"));
    clock.seconds += 59.9;
    EXPECT_EQ(reader.keys("focus", std::nullopt), QStringLiteral("⌥ H/J/K/L"));
    EXPECT_EQ(reader.keys("fullscreen", std::nullopt), QStringLiteral("⌥ ⇧ F"));
    EXPECT_EQ(calls.size(), 1u);
    clock.seconds += 0.1;
    EXPECT_EQ(reader.keys("focus", std::nullopt), QStringLiteral("⌃ H/J/K/L"));
    EXPECT_EQ(calls.size(), 2u);

    // A failed run is kept too: an empty answer for 60 s.
    tool.answer(kConfig, exited(kBindings, 1));
    clock.seconds += 60;
    EXPECT_TRUE(reader.commands().isEmpty());
    tool.answer(kConfig, exited(kBindings));
    clock.seconds += 30;
    EXPECT_TRUE(reader.commands().isEmpty());
    EXPECT_EQ(calls.size(), 3u);

    // Questions without an answer do not start the tool.
    clock.seconds += 60;
    EXPECT_EQ(reader.keys("close", std::nullopt), std::nullopt);
    EXPECT_EQ(reader.keys("workspace", std::nullopt), std::nullopt);
    EXPECT_EQ(calls.size(), 3u);

    // The window list is read on every call.
    EXPECT_EQ(reader.workspaces().value("com.apple.Safari"), "2");
    tool.answer(kListWindows, exited("com.apple.Safari|7\n"));
    EXPECT_EQ(reader.workspaces().value("com.apple.Safari"), "7");
    EXPECT_EQ(calls.size(), 5u);
}
