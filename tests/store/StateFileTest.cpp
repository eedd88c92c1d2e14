// State files: missing, round trips, broken and unreadable copies, the size
// cap, and folders removed while the program runs.

#include "store/StoreFixture.h"

#include <QDateTime>

#include <functional>

namespace tipwell::testing {
namespace {

class StateFileTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        store->setClock([this] { return now; });
    }
    QString broken(const QString& name) const { return at(QStringLiteral("State/broken/") + name); }
    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
};

TEST_F(StateFileTest, AMissingStateFileIsQuietlyAbsent) {
    EXPECT_FALSE(store->loadStats().has_value());
    EXPECT_FALSE(store->loadOverrides().has_value());
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("State/broken"))));
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(StateFileTest, StateFilesRoundTrip) {
    Stats stats;
    stats.shown.insert(QStringLiteral("rule|macOS|⌘ W|Close"), 3);
    stats.muted.insert(QStringLiteral("menu|x"));
    ASSERT_TRUE(store->save(stats));
    const auto loaded = store->loadStats();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->shown, stats.shown);
    EXPECT_EQ(loaded->muted, stats.muted);

    PackOverrides overrides;
    overrides.packs.insert(QStringLiteral("a.json"), PackOverride{{QStringLiteral("x")}, {}, {}});
    ASSERT_TRUE(store->save(overrides));
    EXPECT_EQ(store->loadOverrides(), overrides);
}

TEST_F(StateFileTest, ABrokenStateFileIsCopiedIntoStateBroken) {
    struct Case {
        QString relative;  // under the base folder
        QString copy;
        std::function<bool()> load;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("State/stats.json"), QStringLiteral("stats-20260304-050607.json"),
         [&] { return store->loadStats().has_value(); }},
        {QStringLiteral("State/savings.json"), QStringLiteral("savings-20260304-050607.json"),
         [&] { return store->loadSavings().has_value(); }},
        {QStringLiteral("overrides.json"), QStringLiteral("overrides-20260304-050607.json"),
         [&] { return store->loadOverrides().has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative.toStdString());
        logs.clear();
        write(at(c.relative), "{");
        EXPECT_FALSE(c.load());
        EXPECT_EQ(read(broken(c.copy)), QByteArray("{"));
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(logs.first(), QStringLiteral("Tipwell: ") + QFileInfo(c.relative).fileName() +
                                    QStringLiteral(" is unreadable, kept a copy as broken/") + c.copy);
        EXPECT_EQ(read(at(c.relative)), QByteArray("{"));  // stays until the next save
    }
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("State/overrides-20260304-050607.json"))));
}

TEST_F(StateFileTest, TheSameBrokenBytesAreCopiedOnlyOnce) {
    write(at(QStringLiteral("overrides.json")), R"({"packs": {"a.json": {"off": []}}})");
    for (int reload = 0; reload < 3; ++reload) {
        now = now.addSecs(3600 * reload);
        EXPECT_FALSE(store->loadOverrides().has_value());
    }
    EXPECT_EQ(entries(at(QStringLiteral("State/broken"))), QStringList{QStringLiteral("overrides-20260304-050607.json")});
    for (const QString& line : logs) {
        EXPECT_EQ(line, QStringLiteral("Tipwell: overrides.json is unreadable, kept a copy as broken/overrides-20260304-050607.json"));
    }
    // A copy was kept, so the user's next edit may replace the file.
    PackOverrides edit;
    edit.edit(QStringLiteral("b.json"), [](PackOverride& e) { e.off.insert(QStringLiteral("y")); });
    EXPECT_TRUE(store->save(edit));
    EXPECT_EQ(store->loadOverrides(), edit);
}

TEST_F(StateFileTest, AFileWithoutAKeptCopyIsNeverOverwritten) {
    write(broken(QStringLiteral("stats-20260304-050607.json")), "older, different bytes");
    write(at(QStringLiteral("State/stats.json")), "{");
    EXPECT_FALSE(store->loadStats().has_value());
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs.first(), QStringLiteral("Tipwell: stats.json is unreadable, could not keep a copy"));

    Stats fresh;
    fresh.shownToday = 1;
    EXPECT_FALSE(store->save(fresh));
    EXPECT_FALSE(store->save(fresh));
    EXPECT_EQ(read(at(QStringLiteral("State/stats.json"))), QByteArray("{"));
    EXPECT_EQ(read(broken(QStringLiteral("stats-20260304-050607.json"))), QByteArray("older, different bytes"));
    EXPECT_EQ(logs.size(), 2);  // one refusal line for the whole run

    // Another state file is not affected.
    EXPECT_TRUE(store->save(Savings()));
}

TEST_F(StateFileTest, AnUnreadableStateFileIsNeverOverwritten) {
    makeFifo(at(QStringLiteral("State/savings.json")));
    EXPECT_FALSE(store->loadSavings().has_value());
    EXPECT_EQ(logs.value(0), QStringLiteral("Tipwell: savings.json is unreadable, could not keep a copy"));
    EXPECT_FALSE(store->save(Savings()));
    EXPECT_TRUE(isFifo(at(QStringLiteral("State/savings.json"))));
}

TEST_F(StateFileTest, ARepairedFileMayBeSavedAgain) {
    write(broken(QStringLiteral("stats-20260304-050607.json")), "older, different bytes");
    write(at(QStringLiteral("State/stats.json")), "{");
    EXPECT_FALSE(store->loadStats().has_value());
    write(at(QStringLiteral("State/stats.json")), "{}");  // the user fixed it by hand
    EXPECT_TRUE(store->loadStats().has_value());
    EXPECT_TRUE(store->save(Stats()));
}

// A file of the store one byte over the cap: its size alone tells.
void writeOverTheCap(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(Store::maxFileBytes + 1));
}

TEST_F(StateFileTest, AFileOverTheCapIsNeitherReadNorReplaced) {
    const struct {
        QString relative;
        std::function<bool()> load;
        std::function<bool()> save;
    } cases[] = {
        {QStringLiteral("State/stats.json"), [&] { return store->loadStats().has_value(); },
         [&] { return store->save(Stats()); }},
        {QStringLiteral("overrides.json"), [&] { return store->loadOverrides().has_value(); },
         [&] { return store->save(PackOverrides()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative.toStdString());
        logs.clear();
        writeOverTheCap(at(c.relative));
        EXPECT_FALSE(c.load());
        EXPECT_EQ(logs.value(0), QStringLiteral("Tipwell: ") + QFileInfo(c.relative).fileName() +
                                     QStringLiteral(" is unreadable, could not keep a copy"));
        EXPECT_FALSE(c.save());
        EXPECT_EQ(QFileInfo(at(c.relative)).size(), Store::maxFileBytes + 1);
    }
    EXPECT_TRUE(entries(at(QStringLiteral("State/broken"))).isEmpty());

    writeOverTheCap(at(QStringLiteral("settings.json")));
    EXPECT_EQ(store->loadSettings().mode, Settings().mode);
    EXPECT_FALSE(store->updateSettings([](Settings& s) { s.mode = QStringLiteral("strict"); }));
    EXPECT_EQ(QFileInfo(at(QStringLiteral("settings.json"))).size(), Store::maxFileBytes + 1);
}

TEST_F(StateFileTest, ASaveBeforeAnyLoadNeverReplacesAFileOnDisk) {
    const struct {
        const char* name;
        std::optional<QByteArray> onDisk;  // nothing: no file
        bool saved;
    } cases[] = {
        {"broken", QByteArray("{"), false},
        {"readable", QByteArray(R"({"packs": {}})"), false},
        {"missing", std::nullopt, true},
    };
    PackOverrides edit;
    edit.edit(QStringLiteral("b.json"), [](PackOverride& e) { e.off.insert(QStringLiteral("y")); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        store.emplace(base());  // a new run
        store->setClock([this] { return now; });
        QFile::remove(at(QStringLiteral("overrides.json")));
        if (c.onDisk) write(at(QStringLiteral("overrides.json")), *c.onDisk);
        EXPECT_EQ(store->save(edit), c.saved);
        EXPECT_EQ(store->save(edit), c.saved);
        if (c.onDisk) {
            EXPECT_EQ(read(at(QStringLiteral("overrides.json"))), *c.onDisk);
            EXPECT_EQ(logs, QStringList{QStringLiteral(
                                "Tipwell: overrides.json not saved: this run has not read it, so it stays as it is")});
        } else {
            EXPECT_EQ(store->loadOverrides(), edit);
        }
        // Once read (a broken file's copy kept), the next save may replace it.
        store->loadOverrides();
        EXPECT_TRUE(store->save(edit));
        EXPECT_EQ(store->loadOverrides(), edit);
    }
    EXPECT_EQ(read(broken(QStringLiteral("overrides-20260304-050607.json"))), QByteArray("{"));
}

TEST_F(StateFileTest, WritersRecreateAFolderRemovedWhileRunning) {
    store->prepare();
    ASSERT_TRUE(QDir(store->stateDir()).removeRecursively());
    Stats stats;
    stats.shownToday = 4;
    EXPECT_TRUE(store->save(stats));
    EXPECT_TRUE(store->save(Savings()));
    ASSERT_TRUE(store->loadStats().has_value());
    EXPECT_EQ(store->loadStats()->shownToday, 4);

    ASSERT_TRUE(QDir(base()).removeRecursively());
    EXPECT_TRUE(store->save(PackOverrides()));
    EXPECT_TRUE(store->updateSettings([](Settings& s) { s.mode = QStringLiteral("strict"); }));
    EXPECT_TRUE(store->loadSettings().isStrict());
}

}  // namespace
}  // namespace tipwell::testing
