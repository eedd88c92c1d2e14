// Taught packs: file names, new and existing packs, replacement of older
// copies of a button, refusals, and deleting taught rules.

#include "store/StoreFixture.h"

namespace tipwell::testing {
namespace {

Rule makeRule(const char* role, std::optional<QString> label, std::optional<QString> domId, const char* keys,
              const char* text) {
    Rule rule;
    if (role) rule.role = QString::fromUtf8(role);
    rule.label = std::move(label);
    rule.domId = std::move(domId);
    rule.keys = QString::fromUtf8(keys);
    rule.text = QString::fromUtf8(text);
    return rule;
}

const QString typo = QStringLiteral(" has a typo. Fix it or delete it, then teach again");

class TaughtPacksTest : public PackFilesFixture {
protected:
    PackResult<QString> teach(const Rule& rule, const QString& bundleId, std::optional<QString> label = std::nullopt,
                              std::optional<QString> site = std::nullopt, bool describeUI = false) {
        return taught.save(rule, bundleId, QStringLiteral("App"), label, site, describeUI);
    }
    std::optional<Pack> pack(const QString& file) {
        const auto bytes = packFiles.packData(file);
        return bytes ? Pack::decode(*bytes) : std::nullopt;
    }
    QStringList describe(const QString& file) {
        QStringList out;
        if (const auto p = pack(file)) {
            for (const Rule& r : p->rules) {
                out.append(r.role.value_or("?") + ' ' + r.domId.value_or(r.label.value_or("?")) + ' ' + r.keys);
            }
        }
        return out;
    }
    const Rule archive = makeRule("AXButton", QStringLiteral("Archive"), std::nullopt, "⌘ A", "Archive");
};

TEST_F(TaughtPacksTest, ANewApplicationPack) {
    const auto result = taught.save(archive, QStringLiteral("com.example.mail"), QStringLiteral("Mail"),
                                          std::nullopt, std::nullopt, false);
    ASSERT_TRUE(result.ok()) << result.message().toStdString();
    EXPECT_EQ(result.value(), QStringLiteral("my-com.example.mail.json"));
    const auto p = pack(result.value());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->name, QStringLiteral("My shortcuts \u2013 Mail"));
    EXPECT_EQ(p->apps, QStringList{QStringLiteral("com.example.mail")});
    EXPECT_FALSE(p->sites.has_value());
    EXPECT_EQ(p->appName, QStringLiteral("Mail"));
    EXPECT_EQ(p->version, 1);
    EXPECT_EQ(p->priority, 20);
    EXPECT_FALSE(p->note.has_value());
    EXPECT_FALSE(p->enableWebAccessibility.has_value());
    EXPECT_EQ(p->rules, QList<Rule>{archive});
    // Written in the store's form.
    EXPECT_EQ(packFiles.packData(result.value()), PackFiles::json(*p));
}

TEST_F(TaughtPacksTest, ANewSitePackIsForItsLowerCasedHostOnly) {
    const auto result = teach(archive, QStringLiteral("chromium"), std::nullopt, QStringLiteral("Mail.Example.COM"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), QStringLiteral("my-site-mail.example.com.json"));
    const auto p = pack(result.value());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->name, QStringLiteral("My shortcuts \u2013 mail.example.com"));
    EXPECT_EQ(p->sites, QStringList{QStringLiteral("mail.example.com")});
    EXPECT_FALSE(p->apps.has_value());
    EXPECT_EQ(p->appName, QStringLiteral("mail.example.com"));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("Packs/my-chromium.json"))));

    EXPECT_EQ(teach(archive, QStringLiteral("chromium"), std::nullopt, QStringLiteral("news.example.org")).value(),
              QStringLiteral("my-site-news.example.org.json"));
    EXPECT_EQ(pack(result.value())->rules.size(), 1);
}

TEST_F(TaughtPacksTest, FileNamesNeverLeaveThePacksFolder) {
    struct Case {
        QString text;
        QString site;  // file of the site pack
        QString app;   // file of the application pack
    };
    const std::vector<Case> cases = {
        {QStringLiteral("a/b.example.com"), QStringLiteral("my-site-a-b.example.com.json"), QStringLiteral("my-a-b.example.com.json")},
        {QStringLiteral("../../x"), QStringLiteral("my-site-..-..-x.json"), QStringLiteral("my-..-..-x.json")},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), QStringLiteral("my-site-a-b.json"), QStringLiteral("my-a-b.json")},
        {QStringLiteral("a\nb\tc\x7f"), QStringLiteral("my-site-a-b-c-.json"), QStringLiteral("my-a-b-c-.json")},
        {QStringLiteral("Com.Example"), QStringLiteral("my-site-com.example.json"), QStringLiteral("my-Com.Example.json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TaughtPacks::siteFile(c.text), c.site);
        EXPECT_EQ(teach(archive, QStringLiteral("chromium"), std::nullopt, c.text).value(), c.site);
        EXPECT_EQ(teach(archive, c.text).value(), c.app);
        EXPECT_TRUE(QFileInfo(at(QStringLiteral("Packs/") + c.app)).isFile());
    }
    EXPECT_EQ(entries(base()), QStringList{QStringLiteral("Packs")});
}

TEST_F(TaughtPacksTest, ABlankBundleIdOrHostIsRefused) {
    struct Case {
        QString bundleId;
        std::optional<QString> site;
        QString message;
    };
    const std::vector<Case> cases = {
        {QString(), std::nullopt, QStringLiteral("Couldn't save my-.json")},
        {QStringLiteral(" \t"), std::nullopt, QStringLiteral("Couldn't save my- -.json")},
        {QStringLiteral("chromium"), QString(), QStringLiteral("Couldn't save my-site-.json")},
        {QStringLiteral("chromium"), QStringLiteral("  "), QStringLiteral("Couldn't save my-site-  .json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(teach(archive, c.bundleId, std::nullopt, c.site).message(), c.message);
    }
    EXPECT_FALSE(QFileInfo::exists(packFiles.packsDir()));
}

TEST_F(TaughtPacksTest, AnExistingFileThatIsNoPackIsNeverOverwritten) {
    struct Case {
        QString bundleId;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("com.example.broken"), "{ oops"},
        {QStringLiteral("com.example.empty"), ""},
        {QStringLiteral("com.example.wrong"), R"({"coffee": true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundleId.toStdString());
        const QString file = QStringLiteral("my-") + c.bundleId + QStringLiteral(".json");
        write(at(QStringLiteral("Packs/") + file), c.bytes);
        EXPECT_EQ(teach(archive, c.bundleId).message(), file + typo);
        EXPECT_EQ(packFiles.packData(file), c.bytes);
    }
    makeFifo(at(QStringLiteral("Packs/my-com.example.locked.json")));
    EXPECT_EQ(teach(archive, QStringLiteral("com.example.locked")).message(),
              QStringLiteral("Couldn't read my-com.example.locked.json. Check its permissions, then teach again"));
    EXPECT_TRUE(isFifo(at(QStringLiteral("Packs/my-com.example.locked.json"))));
}

TEST_F(TaughtPacksTest, AnExistingPackKeepsItsFieldsAndGainsTheRule) {
    Pack meta;
    meta.name = QStringLiteral("My own shortcuts");
    meta.apps = QStringList{QStringLiteral("com.example.meta")};
    meta.appName = QStringLiteral("Meta");
    meta.version = 9;
    meta.note = QStringLiteral("keep me");
    meta.priority = 33;
    meta.enableWebAccessibility = true;
    meta.rules = {makeRule("AXButton", QStringLiteral("Old"), std::nullopt, "⌘ O", "Old")};
    write(at(QStringLiteral("Packs/my-com.example.meta.json")), *PackFiles::json(meta));

    const Rule added = makeRule("AXButton", QStringLiteral("New"), std::nullopt, "⌘ N", "New");
    EXPECT_EQ(teach(added, QStringLiteral("com.example.meta")).value(), QStringLiteral("my-com.example.meta.json"));
    const auto p = pack(QStringLiteral("my-com.example.meta.json"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->name, meta.name);
    EXPECT_EQ(p->apps, meta.apps);
    EXPECT_EQ(p->appName, meta.appName);
    EXPECT_EQ(p->version, 9);
    EXPECT_EQ(p->note, meta.note);
    EXPECT_EQ(p->priority, 33);
    EXPECT_EQ(p->enableWebAccessibility, true);
    EXPECT_EQ(p->rules, QList<Rule>({meta.rules.first(), added}));
}

TEST_F(TaughtPacksTest, TeachingAButtonAgainReplacesItsOlderCopies) {
    struct Save {
        Rule rule;
        std::optional<QString> label;
    };
    struct Case {
        const char* name;
        std::vector<Save> saves;
        QStringList left;  // role, id or label, keys
    };
    const Rule byName = archive;
    const Rule byId = makeRule("AXButton", std::nullopt, QStringLiteral("archive"), "⌥ ⌘ A", "Archive");
    const std::vector<Case> cases = {
        {"same button twice", {{byName, {}}, {byName, {}}}, {"AXButton Archive ⌘ A"}},
        {"name then id", {{byName, {}}, {byId, QStringLiteral("Archive")}}, {"AXButton archive ⌥ ⌘ A"}},
        {"id then name",
         {{makeRule("AXButton", std::nullopt, QStringLiteral("archive"), "⌘ A", "Archive"), {}},
          {makeRule("AXButton", QStringLiteral("Archive"), std::nullopt, "⌥ ⌘ A", "Archive"), QStringLiteral("Archive")}},
         {"AXButton Archive ⌥ ⌘ A"}},
        {"same page id, new name",
         {{makeRule("AXButton", QStringLiteral("Old name"), QStringLiteral("archive"), "⌘ A", "Old name"), {}},
          {makeRule("AXButton", std::nullopt, QStringLiteral("archive"), "⌥ ⌘ A", "New name"), QStringLiteral("New name")}},
         {"AXButton archive ⌥ ⌘ A"}},
        {"three earlier copies",
         {{makeRule("AXButton", QStringLiteral("ARCHIVE"), std::nullopt, "⌘ A", "A"), {}},
          {makeRule("AXButton", std::nullopt, QStringLiteral("archive"), "⌘ B", "Archive"), QStringLiteral("archive")},
          {makeRule("AXButton", QStringLiteral("Archive"), std::nullopt, "⌘ C", "C"), QStringLiteral("Archive")}},
         {"AXButton Archive ⌘ C"}},
        {"label key cut at the comma",
         {{makeRule("AXButton", QStringLiteral("Reply"), std::nullopt, "⌘ R", "Reply"), {}},
          {makeRule("AXButton", QStringLiteral("Reply, 3 unread"), std::nullopt, "⌥ ⌘ R", "Reply"), QStringLiteral("Reply, 3 unread")}},
         {"AXButton Reply, 3 unread ⌥ ⌘ R"}},
        {"another role keeps its rule",
         {{makeRule("AXLink", QStringLiteral("More"), std::nullopt, "⌘ M", "More"), {}},
          {makeRule("AXButton", QStringLiteral("More"), std::nullopt, "⌥ ⌘ M", "More"), QStringLiteral("More")},
          {makeRule("AXButton", std::nullopt, QStringLiteral("more-2"), "⌘ 2", "More"), QStringLiteral("More")},
          {makeRule("AXLink", QStringLiteral("More"), std::nullopt, "⌘ L", "More"), QStringLiteral("More")}},
         {"AXButton more-2 ⌘ 2", "AXLink More ⌘ L"}},
        {"another label stays",
         {{byName, {}}, {makeRule("AXButton", QStringLiteral("Delete"), std::nullopt, "⌘ ⌫", "Delete"), {}}},
         {"AXButton Archive ⌘ A", "AXButton Delete ⌘ ⌫"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bundleId = QStringLiteral("com.example.case%1").arg(++n);
        for (const Save& save : c.saves) ASSERT_TRUE(teach(save.rule, bundleId, save.label).ok());
        EXPECT_EQ(describe(QStringLiteral("my-") + bundleId + QStringLiteral(".json")), c.left);
    }
}

TEST_F(TaughtPacksTest, OtherPacksAreNeverTouched) {
    ASSERT_TRUE(teach(archive, QStringLiteral("com.example.one")).ok());
    ASSERT_TRUE(teach(archive, QStringLiteral("com.example.two")).ok());
    ASSERT_TRUE(teach(archive, QStringLiteral("chromium"), std::nullopt, QStringLiteral("one.example.com")).ok());
    ASSERT_TRUE(teach(archive, QStringLiteral("chromium"), std::nullopt, QStringLiteral("two.example.com")).ok());
    for (const char* file : {"my-com.example.one.json", "my-com.example.two.json", "my-site-one.example.com.json",
                             "my-site-two.example.com.json"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(describe(QString::fromUtf8(file)), QStringList{"AXButton Archive ⌘ A"});
    }
}

TEST_F(TaughtPacksTest, OnlyApplicationPacksAreMarkedForWebAccessibility) {
    ASSERT_TRUE(teach(archive, QStringLiteral("com.example.chromium"), std::nullopt, std::nullopt, true).ok());
    EXPECT_EQ(pack(QStringLiteral("my-com.example.chromium.json"))->enableWebAccessibility, true);
    ASSERT_TRUE(teach(archive, QStringLiteral("chromium"), std::nullopt, QStringLiteral("site.example"), true).ok());
    EXPECT_FALSE(pack(QStringLiteral("my-site-site.example.json"))->enableWebAccessibility.has_value());
}

TEST_F(TaughtPacksTest, AFailedWriteSaysCouldNotSave) {
    write(at(QStringLiteral("Packs")), "a file where the folder should be");
    EXPECT_EQ(teach(archive, QStringLiteral("com.example.x")).message(), QStringLiteral("Couldn't save my-com.example.x.json"));
}

// ---------------------------------------------------------------- deleting

class DeleteTaughtTest : public TaughtPacksTest {
protected:
    void SetUp() override {
        TaughtPacksTest::SetUp();
        for (const char* label : {"One", "Two", "Three", "Four"}) {
            ASSERT_TRUE(teach(makeRule("AXButton", QString::fromUtf8(label), std::nullopt, "⌘ K", label), bundle).ok());
        }
        before = packFiles.packData(file);
        const auto taught = pack(file);
        ASSERT_TRUE(taught.has_value());
        for (const Rule& rule : taught->rules) ids.append(rule.id());
    }
    QStringList labels() {
        QStringList out;
        if (const auto p = pack(file)) {
            for (const Rule& r : p->rules) out.append(*r.label);
        }
        return out;
    }
    const QString bundle = QStringLiteral("com.example.del");
    const QString file = QStringLiteral("my-com.example.del.json");
    std::optional<QByteArray> before;
    QStringList ids;
};

TEST_F(DeleteTaughtTest, RefusesBadPositionsAndChangesNothing) {
    struct Case {
        const char* name;
        QList<int> indices;
    };
    const std::vector<Case> cases = {
        {"empty list", {}}, {"negative", {-1}}, {"equal to the count", {4}}, {"one bad among good", {0, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(taught.remove(file, c.indices, ids));
        EXPECT_EQ(packFiles.packData(file), before);
    }
    EXPECT_FALSE(taught.remove(file, 4, ids.at(0)));
    EXPECT_FALSE(taught.remove(QStringLiteral("my-none.json"), 0, ids.at(0)));
    EXPECT_EQ(packFiles.packData(file), before);
}

TEST_F(DeleteTaughtTest, RemovesEachPositionOnce) {
    EXPECT_TRUE(taught.remove(file, {2, 0, 2}, {ids.at(0), ids.at(2)}));
    EXPECT_EQ(labels(), QStringList({"Two", "Four"}));
    EXPECT_TRUE(taught.remove(file, 1, ids.at(3)));
    EXPECT_EQ(labels(), QStringList({"Two"}));
}

TEST_F(DeleteTaughtTest, AFileChangedSinceTheRowWasBuiltLosesNothing) {
    // The row was built for "Two" at position 1; "One" has gone since.
    ASSERT_TRUE(taught.remove(file, {0}, {ids.at(0)}));
    const auto changed = packFiles.packData(file);
    EXPECT_FALSE(taught.remove(file, {1}, {ids.at(1)}));  // position 1 is "Three" now
    EXPECT_EQ(packFiles.packData(file), changed);
    EXPECT_TRUE(taught.remove(file, {0}, {ids.at(1)}));
    EXPECT_EQ(labels(), QStringList({"Three", "Four"}));

    // The single-position form checks the id in the same way.
    const auto now = packFiles.packData(file);
    EXPECT_FALSE(taught.remove(file, 1, ids.at(2)));  // position 1 is "Four"
    EXPECT_EQ(packFiles.packData(file), now);
    EXPECT_TRUE(taught.remove(file, 1, ids.at(3)));
    EXPECT_EQ(labels(), QStringList({"Three"}));
}

TEST_F(DeleteTaughtTest, DeletingEveryRuleMovesTheFileToTheTrash) {
    EXPECT_TRUE(taught.remove(file, {0, 1, 2, 3}, ids));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("Packs/") + file)));
    EXPECT_EQ(read(trashFiles() + QLatin1Char('/') + file), before);
}

TEST_F(DeleteTaughtTest, AnUndecodableFileIsLeftAlone) {
    write(at(QStringLiteral("Packs/") + file), "{ oops");
    EXPECT_FALSE(taught.remove(file, {0}, ids));
    EXPECT_FALSE(taught.remove(file, 0, ids.at(0)));
    EXPECT_EQ(packFiles.packData(file), QByteArray("{ oops"));
}

}  // namespace
}  // namespace tipwell::testing
