// State files: missing, round trips, broken and unreadable copies, the size
// cap, and folders removed while the program runs.

#include "store/StoreFixture.h"

#include <QDateTime>

#include <functional>

namespace tipwell::testing {
namespace {

class StateFileTest : public StateFilesFixture {
protected:
    void SetUp() override {
        StateFilesFixture::SetUp();
        if (HasFatalFailure()) return;
        state->setClock([this] { return now; });
    }
    QString broken(const QString& name) const { return at(QStringLiteral("State/broken/") + name); }
    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
};

TEST_F(StateFileTest, AMissingStateFileIsQuietlyAbsent) {
    EXPECT_FALSE(state->loadStats().has_value());
    EXPECT_FALSE(state->loadOverrides().has_value());
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("State/broken"))));
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(StateFileTest, StateFilesRoundTrip) {
    Stats stats;
    stats.shown.insert(QStringLiteral("rule|macOS|⌘ W|Close"), 3);
    stats.muted.insert(QStringLiteral("menu|x"));
    ASSERT_TRUE(state->save(stats));
    const auto loaded = state->loadStats();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->shown, stats.shown);
    EXPECT_EQ(loaded->muted, stats.muted);

    PackOverrides overrides;
    overrides.packs.insert(QStringLiteral("a.json"), PackOverride{{QStringLiteral("x")}, {}, {}});
    ASSERT_TRUE(state->save(overrides));
    EXPECT_EQ(state->loadOverrides(), overrides);
}

TEST_F(StateFileTest, ABrokenStateFileIsCopiedIntoStateBroken) {
    struct Case {
        QString relative;  // under the base folder
        QString copy;
        std::function<bool()> load;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("State/stats.json"), QStringLiteral("stats-20260304-050607.json"),
         [&] { return state->loadStats().has_value(); }},
        {QStringLiteral("State/savings.json"), QStringLiteral("savings-20260304-050607.json"),
         [&] { return state->loadSavings().has_value(); }},
        {QStringLiteral("overrides.json"), QStringLiteral("overrides-20260304-050607.json"),
         [&] { return state->loadOverrides().has_value(); }},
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
        EXPECT_FALSE(state->loadOverrides().has_value());
    }
    EXPECT_EQ(entries(at(QStringLiteral("State/broken"))), QStringList{QStringLiteral("overrides-20260304-050607.json")});
    for (const QString& line : logs) {
        EXPECT_EQ(line, QStringLiteral("Tipwell: overrides.json is unreadable, kept a copy as broken/overrides-20260304-050607.json"));
    }
    // A copy was kept, so the user's next edit may replace the file.
    PackOverrides edit;
    edit.edit(QStringLiteral("b.json"), [](PackOverride& e) { e.off.insert(QStringLiteral("y")); });
    EXPECT_TRUE(state->save(edit));
    EXPECT_EQ(state->loadOverrides(), edit);
}

TEST_F(StateFileTest, AFileWithoutAKeptCopyIsNeverOverwritten) {
    write(broken(QStringLiteral("stats-20260304-050607.json")), "older, different bytes");
    write(at(QStringLiteral("State/stats.json")), "{");
    EXPECT_FALSE(state->loadStats().has_value());
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs.first(), QStringLiteral("Tipwell: stats.json is unreadable, could not keep a copy"));

    Stats fresh;
    fresh.shownToday = 1;
    EXPECT_FALSE(state->save(fresh));
    EXPECT_FALSE(state->save(fresh));
    EXPECT_EQ(read(at(QStringLiteral("State/stats.json"))), QByteArray("{"));
    EXPECT_EQ(read(broken(QStringLiteral("stats-20260304-050607.json"))), QByteArray("older, different bytes"));
    EXPECT_EQ(logs.size(), 2);  // one refusal line for the whole run

    // Another state file is not affected.
    EXPECT_TRUE(state->save(Savings()));
}

// A file of the store one byte over the cap: its size alone tells.
void writeOverTheCap(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(StoreFiles::maxFileBytes + 1));
}

// What is in a state file's place and cannot be read at all: it is never
// read, so only a rename takes it out of the way. The run's counts are then
// saved, and the user hears where the old one went.
TEST_F(StateFileTest, AStateFileThatCannotBeReadIsMovedAsideAndSavedAgain) {
    enum class Kind { fifo, folder, overTheCap, seventyMegabytes };
    const struct {
        const char* name;
        Kind kind;
        QString relative;
        std::function<bool()> load;
        std::function<bool()> save;
    } cases[] = {
        {"a FIFO as stats.json", Kind::fifo, QStringLiteral("State/stats.json"),
         [&] { return state->loadStats().has_value(); }, [&] { return state->save(Stats()); }},
        {"a folder as stats.json", Kind::folder, QStringLiteral("State/stats.json"),
         [&] { return state->loadStats().has_value(); }, [&] { return state->save(Stats()); }},
        {"a FIFO as savings.json", Kind::fifo, QStringLiteral("State/savings.json"),
         [&] { return state->loadSavings().has_value(); }, [&] { return state->save(Savings()); }},
        {"stats.json a byte over the cap", Kind::overTheCap, QStringLiteral("State/stats.json"),
         [&] { return state->loadStats().has_value(); }, [&] { return state->save(Stats()); }},
        {"a 70 MB stats.json", Kind::seventyMegabytes, QStringLiteral("State/stats.json"),
         [&] { return state->loadStats().has_value(); }, [&] { return state->save(Stats()); }},
        {"overrides.json over the cap", Kind::overTheCap, QStringLiteral("overrides.json"),
         [&] { return state->loadOverrides().has_value(); }, [&] { return state->save(PackOverrides()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newRun();  // a new run
        state->setClock([this] { return now; });
        QStringList told;
        state->setSetAsideObserver([&](const QStringList& lines) { told = lines; });
        QDir(at(QStringLiteral("State/broken"))).removeRecursively();
        logs.clear();
        const QString path = at(c.relative);
        QFile::remove(path);  // the file the case before saved
        QDir().mkpath(QFileInfo(path).path());
        switch (c.kind) {
        case Kind::fifo: makeFifo(path); break;
        case Kind::folder: write(path + QStringLiteral("/inside"), "kept"); break;
        case Kind::overTheCap: writeOverTheCap(path); break;
        case Kind::seventyMegabytes: write(path, QByteArray(70 * 1024 * 1024, ' ')); break;
        }

        EXPECT_FALSE(c.load());
        const QString stem = QFileInfo(c.relative).completeBaseName();
        const QString copy = stem + QStringLiteral("-20260304-050607.json");
        const QString moved = broken(copy);
        ASSERT_EQ(logs.size(), 1);
        EXPECT_TRUE(logs[0].startsWith(QStringLiteral("Tipwell: ") + QFileInfo(c.relative).fileName() +
                                       QStringLiteral(" is unreadable (")));
        EXPECT_TRUE(logs[0].endsWith(QStringLiteral("), moved it to broken/") + copy)) << logs[0].toStdString();
        switch (c.kind) {
        case Kind::fifo: EXPECT_TRUE(isFifo(moved)); break;
        case Kind::folder: EXPECT_EQ(read(moved + QStringLiteral("/inside")), QByteArray("kept")); break;
        case Kind::overTheCap: EXPECT_EQ(QFileInfo(moved).size(), StoreFiles::maxFileBytes + 1); break;
        case Kind::seventyMegabytes: EXPECT_EQ(QFileInfo(moved).size(), 70 * 1024 * 1024); break;
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("%1 could not be read (").arg(c.relative))) << told[0].toStdString();
        EXPECT_TRUE(told[0].endsWith(QStringLiteral("it was moved to State/broken/") + copy)) << told[0].toStdString();
        EXPECT_EQ(state->setAside(), told);

        // The run's counts are saved, and read back at the next start.
        EXPECT_TRUE(c.save());
        EXPECT_TRUE(c.load());
        EXPECT_EQ(logs.size(), 1);
    }
}

TEST_F(StateFileTest, AStateFileSetAsideTwiceInOneSecondKeepsBothCopies) {
    makeFifo(at(QStringLiteral("State/stats.json")));
    EXPECT_FALSE(state->loadStats().has_value());
    write(at(QStringLiteral("State/stats.json/inside")), "x");
    EXPECT_FALSE(state->loadStats().has_value());
    EXPECT_EQ(QDir(at(QStringLiteral("State/broken"))).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("stats-20260304-050607-2.json"), QStringLiteral("stats-20260304-050607.json")}));
    EXPECT_TRUE(isFifo(broken(QStringLiteral("stats-20260304-050607.json"))));
    EXPECT_EQ(state->setAside().size(), 1);  // the latest line for the file
    EXPECT_TRUE(state->setAside().value(0).endsWith(QStringLiteral("stats-20260304-050607-2.json")));
    EXPECT_TRUE(state->save(Stats()));
}

TEST_F(StateFileTest, AnUnreadableStateFileThatCannotBeMovedIsNeverOverwritten) {
    // Nothing can be made under State/broken when it is a file.
    write(at(QStringLiteral("State/broken")), "in the way");
    makeFifo(at(QStringLiteral("State/savings.json")));
    EXPECT_FALSE(state->loadSavings().has_value());
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].contains(QStringLiteral("could not move it aside"))) << logs[0].toStdString();
    EXPECT_FALSE(state->save(Savings()));
    EXPECT_FALSE(state->save(Savings()));
    EXPECT_TRUE(isFifo(at(QStringLiteral("State/savings.json"))));
    EXPECT_TRUE(state->setAside().isEmpty());
    EXPECT_EQ(logs.size(), 2);  // one refusal line for the whole run
}

TEST_F(StateFileTest, ARepairedFileMayBeSavedAgain) {
    write(broken(QStringLiteral("stats-20260304-050607.json")), "older, different bytes");
    write(at(QStringLiteral("State/stats.json")), "{");
    EXPECT_FALSE(state->loadStats().has_value());
    write(at(QStringLiteral("State/stats.json")), "{}");  // the user fixed it by hand
    EXPECT_TRUE(state->loadStats().has_value());
    EXPECT_TRUE(state->save(Stats()));
}

TEST_F(StateFileTest, ASettingsFileOverTheCapIsNeitherReadNorReplaced) {
    writeOverTheCap(at(QStringLiteral("settings.json")));
    EXPECT_EQ(settings->read().settings.mode, Settings().mode);
    EXPECT_FALSE(settings->update([](Settings& s) { s.mode = QStringLiteral("strict"); }));
    EXPECT_EQ(QFileInfo(at(QStringLiteral("settings.json"))).size(), StoreFiles::maxFileBytes + 1);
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
        newRun();  // a new run
        state->setClock([this] { return now; });
        QFile::remove(at(QStringLiteral("overrides.json")));
        if (c.onDisk) write(at(QStringLiteral("overrides.json")), *c.onDisk);
        EXPECT_EQ(state->save(edit), c.saved);
        EXPECT_EQ(state->save(edit), c.saved);
        if (c.onDisk) {
            EXPECT_EQ(read(at(QStringLiteral("overrides.json"))), *c.onDisk);
            EXPECT_EQ(logs, QStringList{QStringLiteral(
                                "Tipwell: overrides.json not saved: this run has not read it, so it stays as it is")});
        } else {
            EXPECT_EQ(state->loadOverrides(), edit);
        }
        // Once read (a broken file's copy kept), the next save may replace it.
        state->loadOverrides();
        EXPECT_TRUE(state->save(edit));
        EXPECT_EQ(state->loadOverrides(), edit);
    }
    EXPECT_EQ(read(broken(QStringLiteral("overrides-20260304-050607.json"))), QByteArray("{"));
}

TEST_F(StateFileTest, WritersRecreateAFolderRemovedWhileRunning) {
    QDir().mkpath(state->stateDir());
    ASSERT_TRUE(QDir(state->stateDir()).removeRecursively());
    Stats stats;
    stats.shownToday = 4;
    EXPECT_TRUE(state->save(stats));
    EXPECT_TRUE(state->save(Savings()));
    ASSERT_TRUE(state->loadStats().has_value());
    EXPECT_EQ(state->loadStats()->shownToday, 4);

    ASSERT_TRUE(QDir(base()).removeRecursively());
    EXPECT_TRUE(state->save(PackOverrides()));
    EXPECT_TRUE(settings->update([](Settings& s) { s.mode = QStringLiteral("strict"); }));
    EXPECT_TRUE(settings->read().settings.isStrict());
}

}  // namespace
}  // namespace tipwell::testing
