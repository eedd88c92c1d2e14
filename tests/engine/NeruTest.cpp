// Neru's left-click hot key from its config.toml.

#include "engine/Neru.h"

#include "EngineFixture.h"
#include "platform/fake/VirtualTime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tipwell;

namespace {

std::optional<QString> compact(const std::optional<Shortcut>& s) {
    return s ? std::optional(s->compact()) : std::nullopt;
}

QString table(const QStringList& lines) { return QStringLiteral("[hotkeys]\n") + lines.join(QLatin1Char('\n')); }

}  // namespace

TEST(NeruConfig, FindsTheLeftClickHintsKey) {
    struct Case {
        const char* name;
        QString config;
        std::optional<QString> want;
    };
    const QString plain = QStringLiteral(R"("Cmd+Shift+Space" = "hints")");
    const QString leftClick = QStringLiteral(R"("Ctrl+F" = "hints --action left_click")");
    const std::vector<Case> cases = {
        {"explicit left click wins over an earlier plain binding", table({plain, leftClick}), QStringLiteral("⌃F")},
        {"a plain binding alone", table({plain}), QStringLiteral("⇧⌘Space")},
        {"two-word form with extra spaces", table({QStringLiteral(R"("Alt+G" = "  hints   --action=left_click ")")}),
         QStringLiteral("⌥G")},
        {"three-word form with extra spaces", table({QStringLiteral(R"("Alt+G" = "hints  --action   left_click")")}),
         QStringLiteral("⌥G")},
        {"the first plain binding that reads wins",
         table({QStringLiteral(R"("Shift+X" = "hints")"), QStringLiteral(R"("Cmd+Y" = "hints")"),
                QStringLiteral(R"("Cmd+Z" = "hints")")}),
         QStringLiteral("⌘Y")},
        {"an explicit binding that does not read leaves the plain one",
         table({QStringLiteral(R"("Shift+Q" = "hints --action left_click")"), plain}), QStringLiteral("⇧⌘Space")},
        {"other actions do not count", table({QStringLiteral(R"("Cmd+R" = "hints --action right_click")"),
                                              QStringLiteral(R"("Cmd+S" = "scroll")")}),
         std::nullopt},
        {"another section", QStringLiteral("[general]\n") + leftClick, std::nullopt},
        {"a section line with a comment is another section",
         QStringLiteral("[hotkeys] # keys\n") + leftClick, std::nullopt},
        {"the table ends at the next section", table({QStringLiteral("[other]"), leftClick}), std::nullopt},
        {"indented section and binding lines", QStringLiteral("  [hotkeys]\t\n\t") + leftClick + QStringLiteral("  "),
         QStringLiteral("⌃F")},
        {"lines ending in CR LF", QStringLiteral("[hotkeys]\r\n") + leftClick + QStringLiteral("\r\n"),
         QStringLiteral("⌃F")},
        {"a trailing comment is allowed", table({leftClick + QStringLiteral("  # click")}), QStringLiteral("⌃F")},
        {"text before the first quote", table({QStringLiteral(R"(x "Ctrl+F" = "hints --action left_click")")}),
         std::nullopt},
        {"no equals sign", table({QStringLiteral(R"("Ctrl+F" : "hints --action left_click")")}), std::nullopt},
        {"trailing text that is no comment", table({leftClick + QStringLiteral(" extra")}), std::nullopt},
        {"an unquoted key", table({QStringLiteral(R"(ctrl_f = "hints --action left_click")")}), std::nullopt},
        {"empty text", QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compact(Neru::clickHotkey(c.config)), c.want);
    }
}

TEST(NeruConfig, ReadsKeyTexts) {
    struct Case {
        QString key;
        std::optional<QString> want;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Shift+Space"), std::nullopt},  // no command, option or control
        {QStringLiteral("Cmd+A+B"), std::nullopt},      // two keys
        {QStringLiteral("Cmd+Shift"), std::nullopt},    // no key
        {QStringLiteral("Primary+Return"), QStringLiteral("⌘↩")},
        {QStringLiteral("Alt+Esc"), QStringLiteral("⌥Esc")},
        {QStringLiteral("option+escape"), QStringLiteral("⌥Esc")},
        {QStringLiteral("Cmd+Home"), std::nullopt},  // not a key name
        {QStringLiteral("ctrl+f5"), QStringLiteral("⌃F5")},
        {QStringLiteral("CONTROL + opt + tab"), QStringLiteral("⌃⌥⇥")},
        {QStringLiteral("Cmd+Enter"), QStringLiteral("⌘↩")},
        {QStringLiteral("Cmd+a"), QStringLiteral("⌘A")},
        {QStringLiteral("Cmd+?"), QStringLiteral("⇧⌘/")},  // a shifted symbol becomes its base key
        {QStringLiteral("Cmd++A"), QStringLiteral("⌘A")},  // empty pieces are dropped
        {QStringLiteral("Cmd+ +A"), QStringLiteral("⌘A")},  // and so are blank ones
        {QStringLiteral("Cmd+ "), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const QString line = QLatin1Char('"') + c.key + QStringLiteral(R"(" = "hints")");
        EXPECT_EQ(compact(Neru::clickHotkey(table({line}))), c.want);
    }
}

TEST(NeruConfig, TheConfigFolderIsAnAbsoluteXdgConfigHomeOrTheHomeConfig) {
    struct Case {
        std::optional<QString> xdg;
        QString want;
    };
    const std::vector<Case> cases = {
        {std::nullopt, QStringLiteral("/home/u/.config/neru/config.toml")},
        {QString(), QStringLiteral("/home/u/.config/neru/config.toml")},
        {QStringLiteral("relative/conf"), QStringLiteral("/home/u/.config/neru/config.toml")},
        {QStringLiteral("~/conf"), QStringLiteral("/home/u/.config/neru/config.toml")},
        {QStringLiteral("/srv/conf"), QStringLiteral("/srv/conf/neru/config.toml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or(QStringLiteral("(unset)")).toStdString());
        EXPECT_EQ(Neru::configPath(QStringLiteral("/home/u"), c.xdg), c.want);
    }
}

class NeruReaderTest : public ::testing::Test {
protected:
    Neru::Reader reader(std::optional<QByteArray>* file) {
        return Neru::Reader(QStringLiteral("/home/u"), std::nullopt, clock, [this, file](const QString& path) {
            ++reads;
            lastPath = path;
            return *file;
        });
    }

    fake::VirtualTime time;
    fake::FakeClock clock{time};
    int reads = 0;
    QString lastPath;
};

TEST_F(NeruReaderTest, AnAnswerIsKeptForAMinuteAlsoWhenNothingWasFound) {
    std::optional<QByteArray> file;  // missing
    Neru::Reader neru = reader(&file);
    EXPECT_FALSE(neru.clickHotkey());
    EXPECT_EQ(lastPath, QStringLiteral("/home/u/.config/neru/config.toml"));
    file = QByteArrayLiteral("[hotkeys]\n\"Ctrl+F\" = \"hints\"\n");
    time.advance(59);
    EXPECT_FALSE(neru.clickHotkey());
    EXPECT_EQ(reads, 1);
    time.advance(1);
    EXPECT_EQ(compact(neru.clickHotkey()), QStringLiteral("⌃F"));
    EXPECT_EQ(reads, 2);
    file.reset();
    time.advance(30);
    EXPECT_EQ(compact(neru.clickHotkey()), QStringLiteral("⌃F"));
    EXPECT_EQ(reads, 2);
}

TEST_F(NeruReaderTest, AFileThatIsNotUtf8GivesNothing) {
    std::optional<QByteArray> file = QByteArrayLiteral("[hotkeys]\n\"Ctrl+F\" = \"hints\" # \xff\xfe\n");
    Neru::Reader neru = reader(&file);
    EXPECT_FALSE(neru.clickHotkey());
}

TEST(NeruReaderFiles, ReadsOnlyARegularFileOfModestSize) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".config/neru")));
    const QString path = home.path() + QStringLiteral("/.config/neru/config.toml");
    fake::VirtualTime time;
    fake::FakeClock clock{time};

    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::optional<QString> want;
    };
    const auto write = [&](const QByteArray& bytes) {
        QFile::remove(path);
        QDir().rmdir(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QByteArray config = QByteArrayLiteral("[hotkeys]\n\"Cmd+Shift+J\" = \"hints --action=left_click\"\n");
    const std::vector<Case> cases = {
        {"a regular file", [&] { write(config); }, QStringLiteral("⇧⌘J")},
        {"a file over the cap", [&] { write(config + QByteArray(Neru::maxConfigBytes, '#')); }, std::nullopt},
        {"a folder in the file's place",
         [&] {
             QFile::remove(path);
             QDir().mkdir(path);
         },
         std::nullopt},
        {"no file",
         [&] {
             QDir().rmdir(path);
             QFile::remove(path);
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        Neru::Reader neru(home.path(), std::nullopt, clock);
        EXPECT_EQ(compact(neru.clickHotkey()), c.want);
    }
}
