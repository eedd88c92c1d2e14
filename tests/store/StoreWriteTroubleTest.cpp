// A disk that takes no more: the store says so once (one notice to its
// observer, one log line per file), clears it once the files that failed are
// written, and says it again when writing fails after that. A file-size limit
// on this process stands in for the full disk.

#include "store/StoreFixture.h"

#include "model/DefaultPacks.h"
#include "support/FileSizeLimit.h"

#include <algorithm>
#include <vector>

namespace tipwell::testing {
namespace {

using test::FileSizeLimit;

// The writes of the state files and the settings file, which share one
// notice.
class StoreWriteTrouble : public StateFilesFixture {
protected:
    void SetUp() override {
        StateFilesFixture::SetUp();
        if (HasFatalFailure()) return;
        writes->setObserver([this](const std::optional<QString>& trouble) { told.push_back(trouble); });
    }

    // Stats whose written form is far larger than `bytes`.
    static Stats statsLargerThan(qsizetype bytes) {
        Stats stats;
        for (qsizetype i = 0; i * 20 < bytes; ++i) stats.shown.insert(QStringLiteral("menu|Item %1").arg(i), i);
        return stats;
    }

    std::vector<std::optional<QString>> told;
};

// The whole store's start: its built-in packs are told as one.
class StorePrepareTrouble : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        if (HasFatalFailure()) return;
        store->setWriteTroubleObserver([this](const std::optional<QString>& trouble) { told.push_back(trouble); });
    }

    std::vector<std::optional<QString>> told;
};

TEST_F(StoreWriteTrouble, AFailingFileIsToldOnceAndClearedOnceWrittenAgain) {
    ASSERT_FALSE(state->loadStats().has_value());
    ASSERT_TRUE(state->save(Stats()));
    EXPECT_TRUE(told.empty());
    const std::optional<QByteArray> before = read(state->statsPath());

    const Stats big = statsLargerThan(8192);
    const auto bigSettings = [](Settings& s) { s.alwaysWorthIt = QStringList(400, QStringLiteral("⌘K")); };
    {
        FileSizeLimit full(4096);
        ASSERT_TRUE(full.applied());
        for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(state->save(big));
        EXPECT_FALSE(settings->update(bigSettings));
        EXPECT_FALSE(settings->update(bigSettings));
    }
    // One notice; one log line per file that failed, not per attempt.
    ASSERT_EQ(told.size(), 1u);
    ASSERT_TRUE(told[0].has_value());
    EXPECT_TRUE(told[0]->startsWith(QStringLiteral("Couldn't save State/stats.json: "))) << told[0]->toStdString();
    EXPECT_EQ(writes->trouble(), told[0]);
    ASSERT_EQ(logs.size(), 2) << logs.join('\n').toStdString();
    EXPECT_TRUE(logs[0].startsWith(QStringLiteral("Tipwell: couldn't write State/stats.json ("))) << logs[0].toStdString();
    EXPECT_TRUE(logs[1].startsWith(QStringLiteral("Tipwell: couldn't write settings.json ("))) << logs[1].toStdString();
    // The old file is whole.
    EXPECT_EQ(read(state->statsPath()), before);

    // Room again. Once stats.json is written, the notice names what still
    // fails; once that is written too, it is gone.
    ASSERT_TRUE(state->save(big));
    ASSERT_EQ(told.size(), 2u);
    ASSERT_TRUE(told[1].has_value());
    EXPECT_TRUE(told[1]->startsWith(QStringLiteral("Couldn't save settings.json: "))) << told[1]->toStdString();
    ASSERT_TRUE(settings->update(bigSettings));
    ASSERT_EQ(told.size(), 3u);
    EXPECT_FALSE(told[2].has_value());
    EXPECT_FALSE(writes->trouble().has_value());
    ASSERT_TRUE(state->save(Stats()));
    EXPECT_EQ(told.size(), 3u);

    // Failing again after that is told again.
    {
        FileSizeLimit full(16);
        ASSERT_TRUE(full.applied());
        EXPECT_FALSE(state->save(big));
    }
    ASSERT_EQ(told.size(), 4u);
    EXPECT_TRUE(told[3].has_value());
    EXPECT_EQ(logs.size(), 3) << logs.join('\n').toStdString();
}

TEST_F(StorePrepareTrouble, BuiltInPacksThatCannotBeWrittenAreToldAndInstalledAtTheNextStart) {
    // A limit between the pack sizes: the smaller packs fit, the larger do not.
    std::vector<qsizetype> sizes;
    for (const auto& entry : DefaultPacks::all()) sizes.push_back(entry.json.toUtf8().size());
    std::sort(sizes.begin(), sizes.end());
    const qsizetype limit = sizes[sizes.size() / 2];
    QStringList tooBig;
    for (const auto& entry : DefaultPacks::all()) {
        if (entry.json.toUtf8().size() > limit) tooBig.append(entry.file);
    }
    ASSERT_GT(tooBig.size(), 1);

    {
        FileSizeLimit full(static_cast<rlim_t>(limit));
        ASSERT_TRUE(full.applied());
        store->prepare();
    }
    QStringList missing;
    for (const auto& entry : DefaultPacks::all()) {
        if (!store->packData(entry.file)) missing.append(entry.file);
    }
    EXPECT_EQ(missing, tooBig);
    ASSERT_EQ(told.size(), 1u);
    ASSERT_TRUE(told[0].has_value());
    EXPECT_TRUE(told[0]->startsWith(QStringLiteral("Couldn't install %1 built-in packs: ").arg(tooBig.size())))
        << told[0]->toStdString();
    EXPECT_TRUE(told[0]->endsWith(QStringLiteral("Tipwell tries again at its next start"))) << told[0]->toStdString();
    // One line, naming every pack not written.
    ASSERT_EQ(logs.size(), 1) << logs.join('\n').toStdString();
    for (const QString& file : tooBig) EXPECT_TRUE(logs[0].contains(QStringLiteral("Packs/") + file)) << file.toStdString();
    // Nothing half-written is left for the loader to find.
    for (const QString& name : entries(store->packsDir())) EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();

    // The next start, with room: every pack is there, and the trouble is over.
    store->prepare();
    for (const auto& entry : DefaultPacks::all()) {
        SCOPED_TRACE(entry.file.toStdString());
        EXPECT_EQ(store->packData(entry.file), entry.json.toUtf8());
    }
    ASSERT_EQ(told.size(), 2u);
    EXPECT_FALSE(told[1].has_value());
}

}  // namespace
}  // namespace tipwell::testing
