// What the coordinator does around a taught rule: the site's pack read for
// the next click on the page, a taught pack that cannot be read left alone
// with the result by the pointer, and earlier edits of an identical rule.

#include "teach/CoreTeachFixture.h"

#include <QJsonArray>

#include <sys/stat.h>
#include <unistd.h>

namespace tipwell::testing {
namespace {

// A page in a browser: the rule goes into the site's pack, and the site
// stands in for the browser's name.
TEST_F(CoreTeach, ATaughtPageShortcutGoesIntoTheSitesPack) {
    FakeApp browser = os.app(300, QStringLiteral("chromium"), QStringLiteral("Chromium"));
    FakeElement window = browser.window(QStringLiteral("Inbox"), {100, 100, 800, 600});
    os.windows.windows.prepend(os.windows.windows.takeLast());  // the browser in front
    FakeElement page = window.add(QStringLiteral("AXWebArea"), QRectF(100, 160, 800, 540));
    page.set(QStringLiteral("AXURL"), AXValue(QUrl(QStringLiteral("https://Mail.Example.com:8443/inbox?q=1#top"))));
    page.button(QStringLiteral("Archive"), QRectF(110, 170, 60, 30));
    os.workspace.frontmost = 300;
    startTeachingApp();

    teachHotKey();
    clickAt({120, 180});
    ASSERT_TRUE(core->teachStep().target);
    EXPECT_EQ(core->teachStep().target->siteHost, QStringLiteral("mail.example.com"));
    key(keyB, EventFlags::command | EventFlags::shift);
    ASSERT_EQ(prompt->asked, QStringList{QStringLiteral("Click “Archive” in Chromium → Shift+Super+B")});
    prompt->answer(true);
    os.time.runUntilIdle();

    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Saved Shift+Super+B for “Archive” in mail.example.com"));
    const std::optional<Pack> saved = pack(QStringLiteral("my-site-mail.example.com.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->sites, QStringList{QStringLiteral("mail.example.com")});
    EXPECT_FALSE(saved->apps.has_value());
    EXPECT_FALSE(QFile::exists(packPath(QStringLiteral("my-chromium.json"))));

    clickAt({120, 180});
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⇧ ⌘ B"), QStringLiteral("Archive")));
}

// A pack file the user cannot have meant to lose is left as it is, and the
// notice says why.
TEST_F(CoreTeach, AnUnreadableOrMistypedTaughtPackIsNeverOverwritten) {
    struct Row {
        const char* what;
        std::function<void(const QString& path)> make;
        QString notice;
    };
    const std::vector<Row> rows = {
        {"a typo",
         [](const QString& path) {
             QFile out(path);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(R"({"name": "Mine", "rules": [ {"keys": "⌘ B",)");
         },
         mailPack + QStringLiteral(" has a typo. Fix it or delete it, then teach again")},
        {"a wrong type",
         [](const QString& path) {
             QFile out(path);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(R"({"name": "Mine", "rules": {"keys": "⌘ B"}})");
         },
         mailPack + QStringLiteral(" has a typo. Fix it or delete it, then teach again")},
        // Not a file that can be read, whoever runs the test.
        {"a pipe", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); },
         QStringLiteral("Couldn't read ") + mailPack + QStringLiteral(". Check its permissions, then teach again")},
    };
    QDir().mkpath(base + QStringLiteral("/Packs"));
    startTeachingApp();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(packPath(mailPack));
        row.make(packPath(mailPack));
        const QFileInfo before(packPath(mailPack));
        QByteArray bytes;
        if (before.isFile()) {
            QFile in(packPath(mailPack));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            bytes = in.readAll();
        }
        upToTheKeys();
        key(keyB, EventFlags::command);
        prompt->answer(true);
        os.time.runUntilIdle();

        EXPECT_EQ(core->state().packNotice(), row.notice);
        ASSERT_FALSE(bubble->shown.empty());
        EXPECT_EQ(lastBubble().hint.text, row.notice);
        const QFileInfo after(packPath(mailPack));
        EXPECT_EQ(after.isFile(), before.isFile());
        if (after.isFile()) {
            QFile in(packPath(mailPack));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), bytes);
        }
        EXPECT_FALSE(QFile::exists(base + QStringLiteral("/overrides.json")));
    }
    QFile::remove(packPath(mailPack));
}

// The user once switched off, rebound and deleted a rule identical to the
// one now taught: the new rule is in force all the same.
TEST_F(CoreTeach, ATaughtRuleLeavesEarlierEditsOfAnIdenticalRule) {
    Rule same;
    same.role = QStringLiteral("AXButton");
    same.label = QStringLiteral("Archive");
    same.keys = QStringLiteral("⌘ B");
    same.text = QStringLiteral("Archive");
    const QString id = same.id();
    PackOverrides edits;
    edits.edit(mailPack, [&](PackOverride& entry) {
        entry.off.insert(id);
        entry.deleted.insert(id);
        entry.keys.insert(id, QStringLiteral("⌘ J"));
    });
    edits.edit(QStringLiteral("other.json"), [](PackOverride& entry) { entry.off.insert(QStringLiteral("x")); });
    QDir().mkpath(base);
    {
        QFile out(base + QStringLiteral("/overrides.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(edits.toJson()).toJson());
    }
    startTeachingApp();
    upToTheKeys();
    key(keyB, EventFlags::command);
    prompt->answer(true);
    os.time.runUntilIdle();
    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Saved Super+B for “Archive” in Mail"));

    QFile in(base + QStringLiteral("/overrides.json"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const std::optional<PackOverrides> now = PackOverrides::fromJson(QJsonDocument::fromJson(in.readAll()).object());
    ASSERT_TRUE(now);
    EXPECT_FALSE(now->packs.contains(mailPack));
    EXPECT_TRUE(now->packs.contains(QStringLiteral("other.json")));

    clickAt(archiveAt);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⌘ B"), QStringLiteral("Archive")));
}

}  // namespace
}  // namespace tipwell::testing
