#include "engine/VSCode.h"

#include "ToolReaderFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace tipwell;
using namespace tipwell::toolreader;

namespace tipwell {
namespace VSCode {
static void PrintTo(const Outcome& o, std::ostream* os) {
    if (o.kind == Outcome::Kind::bound) *os << "bound " << o.shortcut.spaced().toStdString();
    else *os << (o.kind == Outcome::Kind::unbound ? "unbound" : "undecided");
}
}  // namespace VSCode
}  // namespace tipwell

namespace {

const QString kPalette = QStringLiteral("workbench.action.showCommands");

VSCode::BindingFile fileOf(const char* json) {
    auto file = VSCode::parseFile(QString::fromUtf8(json));
    EXPECT_TRUE(file.has_value()) << json;
    return file.value_or(VSCode::BindingFile{});
}

// A home folder with an editor's files laid out as the editor keeps them.
struct EditorHome {
    QTemporaryDir dir;
    QString home() const { return dir.path(); }
    QString user(const QString& folder = "Code") const {
        return dir.filePath(".config/" + folder + "/User");
    }
    bool write(const QString& relative, const QByteArray& bytes, const QString& folder = "Code") const {
        return writeFile(user(folder) + "/" + relative, bytes);
    }
};

const QByteArray kRebound = R"([
  // Command palette on ⌘K instead
  { "key": "cmd+k", "command": "workbench.action.showCommands" },
  /* drop the default */
  { "key": "cmd+shift+p", "command": "-workbench.action.showCommands" },
  { "key": "cmd+b", "command": "workbench.action.toggleSidebarVisibility", "when": "editorFocus" },
])";

}  // namespace

TEST(VSCodeTest, FoldersOfTheTwoEditors) {
    const auto& folders = VSCode::folders();
    EXPECT_EQ(folders.size(), 5);
    for (const char* id : {"code", "com.visualstudio.code", "code_code"}) EXPECT_EQ(folders.value(id), "Code") << id;
    EXPECT_EQ(folders.value("code-oss"), "Code - OSS");
    EXPECT_EQ(folders.value("cursor"), "Cursor");
}

TEST(VSCodeTest, StripsCommentsAndTrailingCommas) {
    const struct {
        const char* name;
        QString input;
        QString expected;
    } cases[] = {
        {"line comment after a binding", "[{\"a\":1} // note\n]", "[{\"a\":1} \n]"},
        {"block comment between objects", "[{\"a\":1}, /* x */ {\"b\":2}]", "[{\"a\":1},  {\"b\":2}]"},
        {"trailing comma before ]", "[1, 2, ]", "[1, 2 ]"},
        {"trailing comma before } across lines", "{\"a\": 1,\n}", "{\"a\": 1\n}"},
        {"trailing comma before a comment", "[1, /* c */ ]", "[1  ]"},
        {"trailing comma then a line comment", "[1,\n// c\n]", "[1\n\n]"},
        {"comma before Unicode white space", QString("[1,") + QChar(0x3000) + "]", QString("[1") + QChar(0x3000) + "]"},
        {"slashes inside a string", "[\"http://x/*y*/\"]", "[\"http://x/*y*/\"]"},
        {"escaped quote inside a string", "[\"a\\\"//b\"]", "[\"a\\\"//b\"]"},
        {"escaped backslash ends the string", "[\"a\\\\\"]// c", "[\"a\\\\\"]"},
        {"comma and bracket inside a string", "[\"a,]\"]", "[\"a,]\"]"},
        {"line comment ends at the LF of CRLF", "[1, // c\r\n2]", "[1, \n2]"},
        {"line comment at the end", "[1] // end", "[1] "},
        {"unclosed block comment", "[1] /* open", "[1] "},
        {"block comment closes after its own star", "/*/ x */[1]", "[1]"},
        {"lone slash copied", "[1 / 2]", "[1 / 2]"},
        {"combining mark after a quote", QString("[\"") + QChar(0x301) + " // kept\"]",
         QString("[\"") + QChar(0x301) + " // kept\"]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VSCode::stripJSONC(c.input), c.expected);
    }
}

TEST(VSCodeTest, ParsesKeybindingFiles) {
    const auto file = VSCode::parseFile(QString::fromUtf8(kRebound));
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->size(), 3);
    EXPECT_EQ((*file)[1].command, "-workbench.action.showCommands");
    EXPECT_EQ((*file)[2].when, QStringLiteral("editorFocus"));
    EXPECT_EQ((*file)[0].when, std::nullopt);

    // Entries without a text command take part in nothing.
    const auto mixed = VSCode::parseFile(R"([{"key":"cmd+k"},{"key":"cmd+j","command":3},{"command":"x","key":5}])");
    ASSERT_TRUE(mixed.has_value());
    ASSERT_EQ(mixed->size(), 1);
    EXPECT_EQ((*mixed)[0].key, std::nullopt);

    const struct {
        const char* name;
        const char* text;
        bool ok;
        qsizetype size;
    } cases[] = {
        {"empty", "", true, 0},
        {"white space", " \n\t\r\n", true, 0},
        {"comments only", "// keybindings\n/* none yet */\n", true, 0},
        {"empty array", "[]", true, 0},
        {"object", "{\"key\": \"cmd+k\"}", false, 0},
        {"array with a number", "[{\"command\":\"x\"}, 1]", false, 0},
        {"broken", "[{\"command\": }]", false, 0},
        {"two documents", "[] []", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = VSCode::parseFile(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.has_value(), c.ok);
        if (parsed) {
            EXPECT_EQ(parsed->size(), c.size);
        }
    }
}

TEST(VSCodeTest, KeyTextToShortcut) {
    const struct {
        const char* text;
        std::optional<Shortcut> expected;
    } cases[] = {
        {"cmd+shift+p", sc(S | M, "P")},
        {"  CMD+Shift+P\t", sc(S | M, "P")},
        {"alt+up", sc(O, "↑")},
        {"meta+home", sc(M, "Home")},
        {"ctrl+pagedown", sc(C, "PgDn")},
        {"cmd+escape", sc(M, "Esc")},
        {"cmd+f12", sc(M, "F12")},
        {"cmd+\\", sc(M, "\\")},
        {"cmd+?", sc(S | M, "/")},  // normalized
        {"cmd++", sc(S | M, "=")},  // the plus key, normalized
        {"cmd+é", sc(M, "É")},
        {"ctrl+k ctrl+c", std::nullopt},  // a chord
        {"shift+f5", std::nullopt},
        {"f5", std::nullopt},
        {"cmd+f13", std::nullopt},
        {"option+x", std::nullopt},
        {"cmd+k+c", std::nullopt},
        {"cmd+", std::nullopt},
        {"+", std::nullopt},
        {"cmd", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VSCode::shortcut(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(VSCodeTest, ResolvesOneFile) {
    using VSCode::Outcome;
    const Shortcut palette = sc(S | M, "P");
    const struct {
        const char* name;
        const char* json;
        std::optional<Shortcut> defaultShortcut;
        Outcome expected;
    } cases[] = {
        {"nothing about the command", R"([{"key":"cmd+j","command":"other"}])", palette, Outcome::bound(palette)},
        {"rebound, no when", R"([{"key":"cmd+k","command":"workbench.action.showCommands"}])", palette,
         Outcome::bound(sc(M, "K"))},
        {"removed without key", R"([{"command":"-workbench.action.showCommands"}])", palette, Outcome::unbound()},
        {"removed with the default key", R"([{"key":"cmd+shift+p","command":"-workbench.action.showCommands"}])",
         palette, Outcome::unbound()},
        {"removal of another key is ignored", R"([{"key":"cmd+j","command":"-workbench.action.showCommands"}])",
         palette, Outcome::bound(palette)},
        {"removal with an unreadable key is ignored",
         R"([{"key":"cmd+k cmd+p","command":"-workbench.action.showCommands"}])", palette, Outcome::bound(palette)},
        {"two when clauses", R"([
            {"key":"cmd+k","command":"workbench.action.showCommands","when":"editorFocus"},
            {"key":"cmd+j","command":"workbench.action.showCommands","when":"terminalFocus"}])",
         palette, Outcome::undecided()},
        {"when clause with a removal under it", R"([
            {"key":"cmd+k","command":"workbench.action.showCommands","when":"editorFocus"},
            {"command":"-workbench.action.showCommands","when":"editorFocus"}])",
         palette, Outcome::bound(sc(M, "K"))},
        {"when clauses compared trimmed", R"([
            {"key":"cmd+k","command":"workbench.action.showCommands","when":" editorFocus\t"},
            {"command":"-workbench.action.showCommands","when":"editorFocus "}])",
         palette, Outcome::bound(sc(M, "K"))},
        {"when clause without a removal", R"([
            {"key":"cmd+k","command":"workbench.action.showCommands","when":"editorFocus"}])",
         palette, Outcome::undecided()},
        {"when clause with a removal under another", R"([
            {"key":"cmd+k","command":"workbench.action.showCommands","when":"editorFocus"},
            {"command":"-workbench.action.showCommands"}])",
         palette, Outcome::undecided()},
        {"last addition wins", R"([
            {"key":"cmd+k","command":"workbench.action.showCommands"},
            {"key":"cmd+j","command":"workbench.action.showCommands","when":""}])",
         palette, Outcome::bound(sc(M, "J"))},
        {"last addition without key", R"([
            {"key":"cmd+k","command":"workbench.action.showCommands"},
            {"command":"workbench.action.showCommands"}])",
         palette, Outcome::undecided()},
        {"last addition a chord", R"([{"key":"cmd+k cmd+p","command":"workbench.action.showCommands"}])", palette,
         Outcome::undecided()},
        {"no default and nothing bound", "[]", std::nullopt, Outcome::unbound()},
        {"command compared exactly", R"([{"key":"cmd+k","command":"workbench.action.showcommands"}])", palette,
         Outcome::bound(palette)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VSCode::resolve(fileOf(c.json), kPalette, c.defaultShortcut), c.expected);
    }
}

TEST(VSCodeTest, KeysOverAllFiles) {
    using Files = QList<VSCode::BindingFile>;
    const auto rebound = fileOf(R"([{"key":"cmd+k","command":"workbench.action.showCommands"}])");
    const auto reboundJ = fileOf(R"([{"key":"cmd+j","command":"workbench.action.showCommands"}])");
    const auto same = fileOf(R"([{"key":"shift+cmd+p","command":"workbench.action.showCommands"}])");
    const auto removed = fileOf(R"([{"command":"-workbench.action.showCommands"}])");
    const VSCode::BindingFile none;
    const struct {
        const char* name;
        std::optional<Files> files;
        const char* defaultKeys;
        std::optional<QString> expected;
    } cases[] = {
        {"files unreadable", std::nullopt, "⇧ ⌘ P", std::nullopt},
        {"no files: the default as written", Files{}, "⌘⇧P", QStringLiteral("⌘⇧P")},
        {"default keys that do not parse", Files{}, "Cmd+Shift+P", std::nullopt},
        {"default in force", Files{none}, "⌘⇧P", QStringLiteral("⌘⇧P")},
        {"rebound to the default", Files{same}, "⌘⇧P", QStringLiteral("⌘⇧P")},
        {"rebound", Files{rebound}, "⇧ ⌘ P", QStringLiteral("⌘ K")},
        {"user and profile agree", Files{rebound, rebound}, "⇧ ⌘ P", QStringLiteral("⌘ K")},
        {"user and profile disagree", Files{rebound, reboundJ}, "⇧ ⌘ P", std::nullopt},
        {"profile rebinds, user file silent", Files{none, rebound}, "⇧ ⌘ P", std::nullopt},
        {"unbound", Files{removed}, "⇧ ⌘ P", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VSCode::keys(c.files, kPalette, QString::fromUtf8(c.defaultKeys)), c.expected);
    }
}

TEST(VSCodeTest, ReadsUserAndProfileFiles) {
    const QByteArray storage = R"({
      "theme": "x",
      "userDataProfiles": [
        {"location": "work", "name": "Work"},
        {"location": "defaults", "name": "Defaults", "useDefaultFlags": {"keybindings": true}},
        {"location": "absent", "name": "No file"},
        {"location": "../../escape", "name": "Bad"},
        {"location": 5, "name": "Odd"}
      ]
    })";
    const struct {
        const char* name;
        QList<std::pair<QString, QByteArray>> files;  // relative to the User folder
        std::optional<QString> expected;               // keys for ⇧ ⌘ P
    } cases[] = {
        {"nothing there", {}, QStringLiteral("⇧ ⌘ P")},
        {"user file with comments and commas", {{"keybindings.json", kRebound}}, QStringLiteral("⌘ K")},
        {"empty user file", {{"keybindings.json", ""}}, QStringLiteral("⇧ ⌘ P")},
        {"comment-only user file", {{"keybindings.json", "// Place your key bindings here\n"}},
         QStringLiteral("⇧ ⌘ P")},
        {"byte-order mark", {{"keybindings.json", "\xEF\xBB\xBF" + kRebound}}, QStringLiteral("⌘ K")},
        {"CRLF line comments", {{"keybindings.json", "[ // a\r\n{\"key\":\"cmd+k\",\"command\":\"workbench.action.showCommands\"} // b\r\n]\r\n"}},
         QStringLiteral("⌘ K")},
        {"broken user file", {{"keybindings.json", "[{\"key\": }"}}, std::nullopt},
        {"user file not an array", {{"keybindings.json", "{}"}}, std::nullopt},
        {"user file not UTF-8", {{"keybindings.json", "[\"\xff\"]"}}, std::nullopt},
        {"profile agrees with user",
         {{"keybindings.json", kRebound},
          {"globalStorage/storage.json", storage},
          {"profiles/work/keybindings.json", kRebound}},
         QStringLiteral("⌘ K")},
        {"profile disagrees with user",
         {{"keybindings.json", kRebound},
          {"globalStorage/storage.json", storage},
          {"profiles/work/keybindings.json", "[]"}},
         std::nullopt},
        {"broken profile file",
         {{"globalStorage/storage.json", storage}, {"profiles/work/keybindings.json", "[,"}}, std::nullopt},
        {"default-keybindings profile and bad location are not read",
         {{"keybindings.json", kRebound},
          {"globalStorage/storage.json", storage},
          {"profiles/work/keybindings.json", kRebound},
          {"profiles/defaults/keybindings.json", "broken"},
          {"profiles/../../escape/keybindings.json", "broken"}},
         QStringLiteral("⌘ K")},
        {"broken storage.json adds no profiles",
         {{"keybindings.json", kRebound},
          {"globalStorage/storage.json", "{"},
          {"profiles/work/keybindings.json", "broken"}},
         QStringLiteral("⌘ K")},
        {"profiles that are not all objects add none",
         {{"keybindings.json", kRebound},
          {"globalStorage/storage.json", R"({"userDataProfiles": [{"location": "work"}, "x"]})"},
          {"profiles/work/keybindings.json", "broken"}},
         QStringLiteral("⌘ K")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHome fixture;
        ASSERT_TRUE(fixture.dir.isValid());
        for (const auto& [path, bytes] : c.files) ASSERT_TRUE(fixture.write(path, bytes));
        const auto files = VSCode::readFiles(fixture.home(), "Code");
        EXPECT_EQ(VSCode::keys(files, kPalette, QStringLiteral("⇧ ⌘ P")), c.expected);
    }
}

TEST(VSCodeTest, ACursorFolderAndAFolderInPlaceOfTheFile) {
    EditorHome fixture;
    ASSERT_TRUE(fixture.dir.isValid());
    ASSERT_TRUE(fixture.write("keybindings.json", kRebound, "Cursor"));
    EXPECT_EQ(VSCode::keys(VSCode::readFiles(fixture.home(), "Cursor"), kPalette, "⇧ ⌘ P"), QStringLiteral("⌘ K"));
    EXPECT_EQ(VSCode::keys(VSCode::readFiles(fixture.home(), "Code"), kPalette, "⇧ ⌘ P"), QStringLiteral("⇧ ⌘ P"));

    ASSERT_TRUE(QDir().mkpath(fixture.user() + "/keybindings.json"));
    EXPECT_EQ(VSCode::readFiles(fixture.home(), "Code"), std::nullopt);
}

TEST(VSCodeTest, ReaderRereadsAFolderOnlyAfterSixtySeconds) {
    EditorHome fixture;
    ASSERT_TRUE(fixture.dir.isValid());
    StepClock clock;
    VSCode::Reader reader(fixture.home(), clock);

    ASSERT_TRUE(fixture.write("keybindings.json", "[{\"key\": "));
    EXPECT_EQ(reader.keys("Code", kPalette, "⇧ ⌘ P"), std::nullopt);
    ASSERT_TRUE(fixture.write("keybindings.json", kRebound));
    clock.seconds += 60;  // still within the minute
    EXPECT_EQ(reader.keys("Code", kPalette, "⇧ ⌘ P"), std::nullopt);
    // Each folder has its own entry.
    EXPECT_EQ(reader.keys("Cursor", kPalette, "⇧ ⌘ P"), QStringLiteral("⇧ ⌘ P"));
    clock.seconds += 0.5;
    EXPECT_EQ(reader.keys("Code", kPalette, "⇧ ⌘ P"), QStringLiteral("⌘ K"));
    // Other commands are answered from the same read.
    ASSERT_TRUE(QFile::remove(fixture.user() + "/keybindings.json"));
    EXPECT_EQ(reader.keys("Code", "workbench.action.toggleSidebarVisibility", "⌘ B"), std::nullopt);
    EXPECT_EQ(reader.keys("Code", "workbench.action.files.save", "⌘ S"), QStringLiteral("⌘ S"));
}
