// What the home page tells about Tipwell's own files: a settings value that
// was not used, and store files that cannot be written (said once, cleared
// once they are written). A file-size limit stands in for a full disk.

#include "CoreFixture.h"

#include "model/DefaultPacks.h"
#include "support/FileSizeLimit.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace tipwell::testing {
namespace {

using test::FileSizeLimit;

using CoreStoreNotices = CoreFixture;

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int linesContaining(const QStringList& lines, const QString& text) {
    return static_cast<int>(std::count_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(text); }));
}

// A hand-edited settings.json with one value of the wrong type: the other
// settings hold, the notice names the key, and the file stays as it is until
// the user changes a setting.
TEST_F(CoreStoreNotices, AMistypedSettingCostsOnlyItselfAndIsNamedOnce) {
    struct Case {
        const char* key;
        QJsonValue value;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"bubbleSeconds", QStringLiteral("long"), "bubbleSeconds"},
        {"enabled", QStringLiteral("yes"), "enabled"},
        {"worthItDays", 2.5, "worthItDays"},
        {"disabledPacks", QStringLiteral("finder.json"), "disabledPacks"},
        {"savings", QJsonObject{{QStringLiteral("pointSeconds"), QStringLiteral("1.1")}}, "savings.pointSeconds"},
    };
    const QString settingsPath = base + QStringLiteral("/settings.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        core.reset();
        QDir(base).removeRecursively();
        makeCore();
        LogCapture log;
        start({{QStringLiteral("mode"), QStringLiteral("strict")},
               {QStringLiteral("worthItAfter"), 4},
               {QLatin1String(c.key), c.value}});
        const QByteArray written = fileBytes(settingsPath);
        const QDateTime modified = QFileInfo(settingsPath).lastModified();

        // The others hold: an onboarded user sees no walkthrough again.
        EXPECT_TRUE(core->settings().onboarded);
        EXPECT_TRUE(core->settings().isStrict());
        EXPECT_TRUE(core->state().strict());
        EXPECT_EQ(core->settings().worthItAfter, 4);
        EXPECT_EQ(core->settings().toJson().value(QLatin1String(c.key)), Settings().toJson().value(QLatin1String(c.key)));

        const QString named = QStringLiteral("\"%1\"").arg(QLatin1String(c.named));
        ASSERT_EQ(core->state().notices().size(), 1);
        EXPECT_TRUE(core->state().notices()[0].contains(named)) << core->state().notices()[0].toStdString();

        // Said once, however often the rules are read again; never written.
        core->reloadRules();
        os.time.runUntilIdle();
        core->reloadRules();
        os.time.runUntilIdle();
        core->saveNow();
        os.time.runUntilIdle();
        EXPECT_EQ(linesContaining(log.lines, named), 1) << log.lines.join('\n').toStdString();
        EXPECT_EQ(core->state().notices().size(), 1);
        EXPECT_EQ(fileBytes(settingsPath), written);
        EXPECT_EQ(QFileInfo(settingsPath).lastModified(), modified);

        // A change the user makes is saved whole, with the default in its
        // place, and the notice is gone once the file is read again.
        core->setMode(false);
        core->reloadRules();
        os.time.runUntilIdle();
        const auto object = Json::parseObject(fileBytes(settingsPath));
        ASSERT_TRUE(object.has_value());
        EXPECT_EQ(object->value(QStringLiteral("mode")).toString(), QStringLiteral("relaxed"));
        EXPECT_EQ(object->value(QLatin1String(c.key)), Settings().toJson().value(QLatin1String(c.key)));
        EXPECT_EQ(object->value(QStringLiteral("worthItAfter")).toInteger(), 4);
        EXPECT_TRUE(core->state().notices().isEmpty());
    }
}

TEST_F(CoreStoreNotices, ASettingsFileThatIsNoJsonIsSaidToo) {
    QDir().mkpath(base);
    QFile file(base + QStringLiteral("/settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ \"onboarded\": true, oops");
    file.close();
    core->start({});
    os.time.runUntilIdle();
    ASSERT_EQ(core->state().notices().size(), 1);
    EXPECT_TRUE(core->state().notices()[0].startsWith(QStringLiteral("settings.json can't be read")));
}

TEST_F(CoreStoreNotices, SavesThatFailAreToldOnceAndClearedWhenOneWorks) {
    start();
    LogCapture log;
    {
        FileSizeLimit full(16);
        ASSERT_TRUE(full.applied());
        for (int attempt = 0; attempt < 3; ++attempt) core->saveNow();
    }
    ASSERT_EQ(core->state().notices().size(), 1);
    EXPECT_TRUE(core->state().notices()[0].startsWith(QStringLiteral("Couldn't save State/stats.json: ")))
        << core->state().notices()[0].toStdString();
    // A line for each of the two files, not one per attempt.
    EXPECT_EQ(log.lines.size(), 2) << log.lines.join('\n').toStdString();

    core->saveNow();
    EXPECT_TRUE(core->state().notices().isEmpty());
    ASSERT_TRUE(stateFile(QStringLiteral("stats.json")).has_value());

    // Failing again after that is said again.
    {
        FileSizeLimit full(16);
        ASSERT_TRUE(full.applied());
        core->saveNow();
    }
    EXPECT_EQ(core->state().notices().size(), 1);
}

// The first start on a nearly full disk: the packs that could not be written
// are said, not silently missing.
TEST_F(CoreStoreNotices, BuiltInPacksMissingAtFirstStartAreSaid) {
    writeSettings();
    // A limit between the pack sizes: the smaller packs fit, the larger do not.
    std::vector<qsizetype> sizes;
    for (const auto& entry : DefaultPacks::all()) sizes.push_back(entry.json.toUtf8().size());
    std::sort(sizes.begin(), sizes.end());
    const qsizetype limit = sizes[sizes.size() / 2];
    const auto tooBig = std::count_if(sizes.cbegin(), sizes.cend(), [&](qsizetype size) { return size > limit; });
    ASSERT_GT(tooBig, 1);
    {
        FileSizeLimit full(static_cast<rlim_t>(limit));
        ASSERT_TRUE(full.applied());
        core->start({});
    }
    os.time.runUntilIdle();
    const QStringList packs = QDir(base + QStringLiteral("/Packs")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(packs.size(), DefaultPacks::all().size() - tooBig);
    ASSERT_EQ(core->state().notices().size(), 1);
    EXPECT_TRUE(
        core->state().notices()[0].startsWith(QStringLiteral("Couldn't install %1 built-in packs: ").arg(tooBig)))
        << core->state().notices()[0].toStdString();
}

}  // namespace
}  // namespace tipwell::testing
