// Loading, validating, importing and removing pack files.

#include "store/StoreFixture.h"

#include "model/GuardedFile.h"
#include "store/StoreFiles.h"

namespace tipwell::testing {
namespace {

const QByteArray goodPack = R"({ "name": "X", "apps": ["com.x"], "rules": [{ "keys": "⌘ G", "text": "Go" }] })";

using PackFilesTest = PackFilesFixture;

TEST_F(PackFilesTest, LoadsJsonFilesInNameOrderWithOneLinePerFailure) {
    write(at(QStringLiteral("Packs/b.json")), R"({ "name": "B", "rules": [] })");
    write(at(QStringLiteral("Packs/a.json")), R"({ "name": "A", "rules": [] })");
    write(at(QStringLiteral("Packs/readme.txt")), "not a pack");
    write(at(QStringLiteral("Packs/x.JSON")), R"({ "name": "upper", "rules": [] })");
    write(at(QStringLiteral("Packs/c-norules.json")), R"({ "name": "C" })");
    write(at(QStringLiteral("Packs/d-broken.json")), "{ oops");
    write(at(QStringLiteral("Packs/e-wrongtype.json")), R"({ "name": 3, "rules": [] })");
    write(at(QStringLiteral("Packs/f.json")), R"({ "name": "F", "rules": [] })");

    const auto [packs, errors] = packFiles.loadPacks();
    QStringList files, names;
    for (const Pack& pack : packs) {
        files.append(pack.file);
        names.append(pack.name);
    }
    EXPECT_EQ(files, QStringList({"a.json", "b.json", "f.json"}));
    EXPECT_EQ(names, QStringList({"A", "B", "F"}));
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors.at(0), QStringLiteral("c-norules.json: missing \"rules\""));
    EXPECT_TRUE(errors.at(1).startsWith(QStringLiteral("d-broken.json: "))) << errors.at(1).toStdString();
    EXPECT_GT(errors.at(1).size(), QStringLiteral("d-broken.json: ").size());
    EXPECT_TRUE(errors.at(2).startsWith(QStringLiteral("e-wrongtype.json: "))) << errors.at(2).toStdString();
}

TEST_F(PackFilesTest, APackFileOverTheCapIsNotRead) {
    write(at(QStringLiteral("Packs/a.json")), goodPack);
    QFile big(at(QStringLiteral("Packs/big.json")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.write(goodPack) == goodPack.size());
    ASSERT_TRUE(big.resize(StoreFiles::maxFileBytes + 1));  // a whole pack, then spaces' worth of NULs
    big.close();
    const auto [packs, errors] = packFiles.loadPacks();
    ASSERT_EQ(packs.size(), 1);
    EXPECT_EQ(packs.first().file, QStringLiteral("a.json"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("big.json: the file is too big")});
    EXPECT_EQ(packFiles.packData(QStringLiteral("big.json")), std::nullopt);
}

TEST_F(PackFilesTest, AMissingPacksFolderGivesNothing) {
    const auto [packs, errors] = packFiles.loadPacks();
    EXPECT_TRUE(packs.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PackFilesTest, AnUnreadablePacksFolderSaysSo) {
    write(at(QStringLiteral("Packs")), "a file where the folder should be");
    const auto [packs, errors] = packFiles.loadPacks();
    EXPECT_TRUE(packs.isEmpty());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Packs: the folder can't be read")});
}

TEST_F(PackFilesTest, PackPathsStayInsideThePacksFolder) {
    struct Case {
        QString file;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("a.json"), true},
        {QStringLiteral("my-site-a-b.example.json"), true},
        {QStringLiteral(""), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../settings.json"), false},
        {QStringLiteral("../../outside/a.json"), false},
        {QStringLiteral("sub/a.json"), false},
        {QStringLiteral("/etc/a.json"), false},
        {QStringLiteral("a.txt"), false},
        {QStringLiteral("a.JSON"), false},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral(".json"), false},
    };
    write(at(QStringLiteral("settings.json")), "{}");
    write(outside() + QStringLiteral("/a.json"), goodPack);
    const QString goodRuleId = Pack::decode(goodPack)->rules.first().id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const auto path = packFiles.packPath(c.file);
        EXPECT_EQ(path.has_value(), c.allowed);
        if (c.allowed) {
            EXPECT_EQ(*path, packFiles.packsDir() + QLatin1Char('/') + c.file);
        } else {
            EXPECT_FALSE(packFiles.packData(c.file).has_value());
            EXPECT_FALSE(packFiles.removePack(c.file));
            EXPECT_FALSE(taught.remove(c.file, 0, goodRuleId));
        }
    }
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("settings.json"))));
    EXPECT_TRUE(QFileInfo::exists(outside() + QStringLiteral("/a.json")));
}

TEST_F(PackFilesTest, ValidationMessages) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"empty object", "{}", QStringLiteral("missing \"name\"")},
        {"no rules key", R"({ "name": "X" })", QStringLiteral("missing \"rules\"")},
        {"rule without text key", R"({ "name": "X", "rules": [{ "keys": "⌘ G" }] })", QStringLiteral("missing \"text\"")},
        {"blank name", R"({ "name": " \t ", "rules": [{ "keys": "⌘ G", "text": "Go" }] })", QStringLiteral("the pack has no name")},
        {"no rules", R"({ "name": "X", "rules": [] })", QStringLiteral("the pack has no rules")},
        {"empty apps", R"({ "name": "X", "apps": [], "rules": [{ "keys": "⌘ G", "text": "Go" }] })", QStringLiteral("\"apps\" is empty")},
        {"empty sites", R"({ "name": "X", "sites": [], "rules": [{ "keys": "⌘ G", "text": "Go" }] })", QStringLiteral("\"sites\" is empty")},
        {"second rule without text", R"({ "name": "X", "rules": [{ "keys": "⌘ G", "text": "Go" }, { "keys": "⌘ H", "text": "" }] })",
         QStringLiteral("rule 2 needs \"keys\" and \"text\"")},
        {"first rule without keys", R"({ "name": "X", "rules": [{ "keys": "", "text": "Go" }] })", QStringLiteral("rule 1 needs \"keys\" and \"text\"")},
        {"spaces are keys", R"({ "name": "X", "rules": [{ "keys": " ", "text": " " }] })", QString()},
        {"no apps, no sites", R"({ "name": "X", "rules": [{ "keys": "⌘ G", "text": "Go" }] })", QString()},
        {"complete", goodPack, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = PackFiles::validate(c.bytes);
        EXPECT_EQ(result.message(), c.message);
        EXPECT_EQ(result.ok(), c.message.isEmpty());
    }
    const auto notJson = PackFiles::validate("this is not JSON");
    ASSERT_FALSE(notJson.ok());
    EXPECT_TRUE(notJson.error().message.startsWith(QStringLiteral("not a Tipwell pack (")));
    EXPECT_TRUE(notJson.error().message.endsWith(QLatin1Char(')')));
    EXPECT_TRUE(PackFiles::validate(R"({ "cooldownSeconds": 300 })").message().startsWith(QStringLiteral("missing")));
}

TEST_F(PackFilesTest, ImportNamesTheStoredFile) {
    struct Case {
        QString picked;
        QString stored;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("my-com.acme.app.json"), QStringLiteral("shared-my-com.acme.app.json")},
        {QStringLiteral("slack.json"), QStringLiteral("slack-2.json")},
        {QStringLiteral("notes.txt"), QStringLiteral("notes.json")},
        {QStringLiteral("README"), QStringLiteral("README.json")},
        {QStringLiteral("tab\there.json"), QStringLiteral("tab-here.json")},
        {QStringLiteral("line\nbreak.json"), QStringLiteral("line-break.json")},
        {QStringLiteral(".hidden.json"), QStringLiteral("pack.hidden.json")},
        {QStringLiteral(".json"), QStringLiteral("pack.json")},
        {QStringLiteral("Ünïcode pack.json"), QStringLiteral("Ünïcode pack.json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked.toStdString());
        const QString picked = outside() + QLatin1Char('/') + c.picked;
        write(picked, goodPack);
        const auto result = packFiles.importPack(picked);
        ASSERT_TRUE(result.ok()) << result.message().toStdString();
        EXPECT_EQ(result.value(), c.stored);
        EXPECT_EQ(packFiles.packData(c.stored), goodPack);
    }
}

TEST_F(PackFilesTest, ImportCapsTheNameLength) {
    struct Case {
        const char* name;
        QString stem;
    };
    const std::vector<Case> cases = {
        {"many characters", QString(240, QLatin1Char('a'))},
        // One character of 241 bytes: cutting it leaves nothing of the name.
        {"one long character", QLatin1Char('a') + QString(120, QChar(0x0301))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString picked = outside() + QLatin1Char('/') + c.stem + QStringLiteral(".json");
        write(picked, goodPack);
        for (int copy = 0; copy < 2; ++copy) {
            const auto result = packFiles.importPack(picked);
            ASSERT_TRUE(result.ok()) << result.message().toStdString();
            EXPECT_LE(result.value().toUtf8().size(), 255);
            EXPECT_TRUE(result.value().endsWith(QStringLiteral(".json")));
            EXPECT_FALSE(result.value().startsWith(QLatin1Char('.'))) << result.value().toStdString();
            EXPECT_EQ(packFiles.packData(result.value()), goodPack);
        }
    }
}

TEST_F(PackFilesTest, ImportingTheSameFileAgainNeverOverwrites) {
    const QString picked = outside() + QStringLiteral("/base.json");
    write(picked, goodPack);
    write(at(QStringLiteral("Packs/base-2.json")), "somebody else's file");
    QStringList names;
    for (int copy = 0; copy < 3; ++copy) names.append(packFiles.importPack(picked).value());
    EXPECT_EQ(names, QStringList({"base.json", "base-3.json", "base-4.json"}));
    EXPECT_EQ(packFiles.packData(QStringLiteral("base-2.json")), QByteArray("somebody else's file"));
}

TEST_F(PackFilesTest, ImportKeepsTheBytesExactly) {
    const QByteArray handWritten = "{\n    \"rules\" : [ { \"text\": \"Go\", \"keys\": \"⌘ G\", \"future\": 1 } ],\n"
                                   "    \"name\": \"X\", \"extra\": true }\n";
    write(outside() + QStringLiteral("/hand.json"), handWritten);
    const auto result = packFiles.importPack(outside() + QStringLiteral("/hand.json"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(packFiles.packData(result.value()), handWritten);
}

TEST_F(PackFilesTest, ImportRefusals) {
    QByteArray big = goodPack;
    big.append(QByteArray(PackFiles::maxImportBytes + 1 - big.size(), ' '));
    write(outside() + QStringLiteral("/big.json"), big);
    QByteArray limit = goodPack;
    limit.append(QByteArray(PackFiles::maxImportBytes - limit.size(), ' '));
    write(outside() + QStringLiteral("/limit.json"), limit);
    write(outside() + QStringLiteral("/empty-rules.json"), R"({ "name": "X", "rules": [] })");
    QDir().mkpath(outside() + QStringLiteral("/folder.json"));
    makeFifo(outside() + QStringLiteral("/fifo.json"));

    struct Case {
        QString file;
        QString message;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("big.json"), QStringLiteral("the file is too big")},
        {QStringLiteral("empty-rules.json"), QStringLiteral("the pack has no rules")},
        {QStringLiteral("folder.json"), QStringLiteral("can't read the file")},
        {QStringLiteral("fifo.json"), QStringLiteral("can't read the file")},
        {QStringLiteral("missing.json"), QStringLiteral("can't read the file")},
        {QStringLiteral("limit.json"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const auto result = packFiles.importPack(outside() + QLatin1Char('/') + c.file);
        EXPECT_EQ(result.message(), c.message);
    }
    EXPECT_EQ(entries(packFiles.packsDir()), QStringList{QStringLiteral("limit.json")});
}

TEST_F(PackFilesTest, RemoveMovesToTheTrash) {
    write(at(QStringLiteral("Packs/shared.json")), goodPack);
    EXPECT_TRUE(packFiles.removePack(QStringLiteral("shared.json")));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("Packs/shared.json"))));
    EXPECT_EQ(read(trashFiles() + QStringLiteral("/shared.json")), goodPack);
    EXPECT_FALSE(packFiles.removePack(QStringLiteral("shared.json")));
    EXPECT_FALSE(packFiles.removePack(QStringLiteral("never-there.json")));
}

TEST(StoreFilesTest, ExclusiveCreationNeverReplaces) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/sub/file.json");
    EXPECT_EQ(StoreFiles::createExclusive(path, "first"), StoreFiles::CreateResult::created);
    EXPECT_EQ(StoreFiles::createExclusive(path, "second"), StoreFiles::CreateResult::exists);
    EXPECT_EQ(GuardedFile::bytes(path, 100), QByteArray("first"));
    // A dangling link is a name taken too.
    const QString link = dir.path() + QStringLiteral("/link.json");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/nowhere"), link));
    EXPECT_EQ(StoreFiles::createExclusive(link, "x"), StoreFiles::CreateResult::exists);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/nowhere")));
    // No temporary files are left behind.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/sub")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("file.json")});
}

}  // namespace
}  // namespace tipwell::testing
