// settings.json: read keeping what reads, and changed without losing a file
// that does not.

#include "store/StoreFixture.h"

#include "model/Json.h"
#include "store/SettingsFile.h"
#include "store/StoreWrites.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tipwell::testing {
namespace {

QJsonObject objectOf(const std::optional<QByteArray>& bytes) {
    if (!bytes) return {};
    return Json::parseObject(*bytes).value_or(QJsonObject());
}

// The settings file alone in the store folder.
class SettingsFileTest : public StoreFolderFixture {
protected:
    Settings loadSettings() const { return settingsFile.read().settings; }

    StoreWrites writes{base()};
    SettingsFile settingsFile{at(QStringLiteral("settings.json")), writes};
};

TEST_F(SettingsFileTest, ReadSettingsKeepsWhatReadsAndNamesWhatDoesNot) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool strict;
        QStringList ignored;
        bool unreadable;
        std::optional<QString> notice;
    };
    const std::vector<Case> cases = {
        {"read whole", R"({ "mode": "strict" })", true, {}, false, std::nullopt},
        {"one value mistyped", R"({ "mode": "strict", "bubbleSeconds": "long" })", true,
         {QStringLiteral("bubbleSeconds")}, false,
         QStringLiteral(R"(settings.json: "bubbleSeconds" is not valid, so the default is used)")},
        {"two values mistyped", R"({ "mode": "strict", "enabled": "yes", "savings": { "pointSeconds": [] } })", true,
         {QStringLiteral("enabled"), QStringLiteral("savings.pointSeconds")}, false,
         QStringLiteral(R"(settings.json: "enabled", "savings.pointSeconds" are not valid, so the default is used)")},
        {"not JSON", "{ oops", false, {}, true, std::nullopt},
        {"not an object", "[]", false, {}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(settingsFile.path(), c.bytes);
        const SettingsRead read = settingsFile.read();
        EXPECT_EQ(read.settings.isStrict(), c.strict);
        EXPECT_EQ(read.ignoredKeys, c.ignored);
        EXPECT_EQ(read.unreadable.has_value(), c.unreadable);
        if (c.unreadable) {
            ASSERT_TRUE(read.notice().has_value());
            EXPECT_TRUE(read.notice()->startsWith(QStringLiteral("settings.json can't be read"))) << read.notice()->toStdString();
        } else {
            EXPECT_EQ(read.notice(), c.notice);
        }
        EXPECT_EQ(loadSettings().toJson(), read.settings.toJson());
    }
    // Reading never writes, and a missing file is no trouble.
    EXPECT_EQ(this->read(settingsFile.path()), QByteArray("[]"));
    QFile::remove(settingsFile.path());
    EXPECT_FALSE(settingsFile.read().notice().has_value());
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
}

TEST_F(SettingsFileTest, UpdateSettingsWritesTheWholeValue) {
    // No file: the defaults with the change, all 22 keys, no Vimium entry.
    ASSERT_TRUE(settingsFile.update([](Settings& s) { s.onboarded = true; }));
    QJsonObject written = objectOf(read(settingsFile.path()));
    EXPECT_EQ(written.size(), 22);
    EXPECT_TRUE(written.value(QStringLiteral("onboarded")).toBool());
    EXPECT_TRUE(written.value(QStringLiteral("disabledPacks")).toArray().isEmpty());

    // Missing keys get their defaults, the file's own values stay, unknown keys go.
    write(settingsFile.path(), R"({ "mode": "strict", "futureKey": 1 })");
    ASSERT_TRUE(settingsFile.saveMode(QStringLiteral("strict")));
    ASSERT_TRUE(settingsFile.update([](Settings& s) { s.enabled = false; }));
    written = objectOf(read(settingsFile.path()));
    EXPECT_EQ(written.size(), 22);
    EXPECT_EQ(written.value(QStringLiteral("mode")).toString(), QStringLiteral("strict"));
    EXPECT_FALSE(written.value(QStringLiteral("enabled")).toBool());
    EXPECT_FALSE(written.contains(QStringLiteral("futureKey")));

    ASSERT_TRUE(settingsFile.saveMode(QStringLiteral("relaxed")));
    EXPECT_FALSE(loadSettings().isStrict());
}

TEST_F(SettingsFileTest, UpdateSettingsNeverOverwritesABrokenSettingsFile) {
    const std::vector<QByteArray> cases = {"{ oops", "[]", ""};
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        logs.clear();
        write(settingsFile.path(), bytes);
        bool ran = false;
        EXPECT_FALSE(settingsFile.update([&](Settings&) { ran = true; }));
        EXPECT_FALSE(settingsFile.saveMode(QStringLiteral("strict")));
        EXPECT_FALSE(ran);
        EXPECT_EQ(read(settingsFile.path()), bytes);
        EXPECT_EQ(logs.size(), 2);
    }
}

// A change the user makes is saved with the default in place of the value
// that did not read; the values around it stay.
TEST_F(SettingsFileTest, UpdateSettingsWritesTheDefaultOfAMistypedValue) {
    write(settingsFile.path(), R"({ "mode": "strict", "bubbleSeconds": "long", "onboarded": true })");
    ASSERT_TRUE(settingsFile.update([](Settings& s) { s.enabled = false; }));
    const QJsonObject written = objectOf(read(settingsFile.path()));
    EXPECT_EQ(written.value(QStringLiteral("bubbleSeconds")).toDouble(), Settings().bubbleSeconds);
    EXPECT_EQ(written.value(QStringLiteral("mode")).toString(), QStringLiteral("strict"));
    EXPECT_TRUE(written.value(QStringLiteral("onboarded")).toBool());
    EXPECT_FALSE(written.value(QStringLiteral("enabled")).toBool());
    EXPECT_FALSE(settingsFile.read().notice().has_value());
}

TEST_F(SettingsFileTest, AnEverydayListNoUserWritesIsRefusedWithWhy) {
    const auto writeList = [&](qsizetype entries) {
        QJsonArray list;
        for (qsizetype i = 0; i < entries; ++i) list.append(QStringLiteral("⌃%1").arg(i % 10));
        const QJsonObject values{{QStringLiteral("alwaysWorthIt"), list}, {QStringLiteral("mode"), QStringLiteral("strict")}};
        write(settingsFile.path(), QJsonDocument(values).toJson(QJsonDocument::Compact));
    };
    writeList(SettingsFile::maxAlwaysWorthIt);
    SettingsRead atBound = settingsFile.read();
    EXPECT_EQ(atBound.settings.alwaysWorthIt.size(), SettingsFile::maxAlwaysWorthIt);
    EXPECT_EQ(atBound.notice(), std::nullopt);

    writeList(30'000);
    const SettingsRead past = settingsFile.read();
    EXPECT_EQ(past.settings.alwaysWorthIt, Settings::everyday());
    EXPECT_TRUE(past.settings.isStrict()) << "the other values hold";
    EXPECT_EQ(past.ignoredKeys, QStringList{QStringLiteral("alwaysWorthIt")});
    EXPECT_EQ(past.notice(), QStringLiteral("settings.json: \"alwaysWorthIt\" is not valid, so the default is used "
                                            "(\"alwaysWorthIt\" holds 30000 entries, more than 1000)"));

    // A change the user makes writes the default in its place.
    ASSERT_TRUE(settingsFile.update([](Settings& s) { s.debugLog = true; }));
    const Settings written = loadSettings();
    EXPECT_EQ(written.alwaysWorthIt, Settings::everyday());
    EXPECT_TRUE(written.debugLog);
    EXPECT_TRUE(written.isStrict());
}

TEST_F(SettingsFileTest, UpdateSettingsNeverOverwritesAnUnreadableSettingsFile) {
    makeFifo(settingsFile.path());
    EXPECT_FALSE(settingsFile.update([](Settings& s) { s.enabled = false; }));
    EXPECT_TRUE(isFifo(settingsFile.path()));
    EXPECT_EQ(logs.size(), 1);
}

}  // namespace
}  // namespace tipwell::testing
