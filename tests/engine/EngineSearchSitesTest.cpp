// How packs are configured into the search, and the site packs a page
// address chooses.

#include "EngineSearchFixture.h"

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::testing;

TEST_F(SearchTest, PacksAreSearchedByPriorityKeepingTheGivenOrderOfEquals) {
    const ElementInfo button = element(QStringLiteral("AXButton"), QStringLiteral("Go"));
    auto ranked = [](const char* name, std::optional<int> priority) {
        QString json = QStringLiteral(R"({"name": "%1", %2 "rules": [{"role": "AXButton", "keys": "⌘ G", "text": "%1"}]})")
                           .arg(QString::fromUtf8(name),
                                priority ? QStringLiteral("\"priority\": %1,").arg(*priority) : QString());
        return pack(json.toUtf8().constData());
    };
    struct Case {
        const char* name;
        QList<Pack> packs;
        QString winner;
    };
    const std::vector<Case> cases = {
        {"higher priority first", {ranked("low", 1), ranked("high", 5)}, QStringLiteral("high")},
        {"equal priorities keep their order", {ranked("first", 2), ranked("second", 2)}, QStringLiteral("first")},
        {"equal priorities keep their order (reversed)", {ranked("second", 2), ranked("first", 2)},
         QStringLiteral("second")},
        {"no priority is 0, after 1", {ranked("none", std::nullopt), ranked("one", 1)}, QStringLiteral("one")},
        {"no priority is 0, before -1", {ranked("minus", -1), ranked("none", std::nullopt)}, QStringLiteral("none")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.packs);
        const std::optional<Hint> hint = search.evaluate(button, MouseAction::click, std::nullopt);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->text, c.winner);
    }
}

TEST_F(SearchTest, EachPackGoesToTheListsItsScopeNames) {
    configure({pack(R"({"name": "none", "apps": [], "rules": []})"),
               pack(R"({"name": "everywhere", "rules": []})"),
               pack(R"({"name": "star", "apps": ["*"], "rules": []})"),
               pack(R"({"name": "star and site", "apps": ["*"], "sites": ["example.com"], "rules": []})"),
               pack(R"({"name": "site", "sites": ["example.com"], "rules": []})"),
               pack(R"({"name": "two apps", "apps": ["a.one", "a.two", "a.one"], "rules": []})")});
    auto names = [](const QList<Pack>& packs) {
        QStringList out;
        for (const Pack& p : packs) out.append(p.name);
        return out;
    };
    EXPECT_EQ(names(search.globalPacks()),
              (QStringList{QStringLiteral("everywhere"), QStringLiteral("star"), QStringLiteral("star and site")}));
    EXPECT_EQ(names(search.sitePacks()), (QStringList{QStringLiteral("star and site"), QStringLiteral("site")}));
    EXPECT_EQ(search.appPacks().keys().size(), 2);
    EXPECT_EQ(names(search.appPacks().value(QStringLiteral("a.one"))), QStringList{QStringLiteral("two apps")});
    EXPECT_EQ(names(search.appPacks().value(QStringLiteral("a.two"))), QStringList{QStringLiteral("two apps")});
}

TEST_F(SearchTest, ConfiguringEmptiesTheMenuCache) {
    menu(42, {{QStringLiteral("Save"), QStringLiteral("⌘ S")}});
    const ElementInfo save = element(QStringLiteral("AXButton"), QStringLiteral("Save"));
    search.evaluate(save, MouseAction::click, std::nullopt);
    search.evaluate(save, MouseAction::click, std::nullopt);
    EXPECT_EQ(menuReads, 1);  // the second click is served from the cache
    configure({});
    search.evaluate(save, MouseAction::click, std::nullopt);
    EXPECT_EQ(menuReads, 2);
}

TEST_F(SearchTest, WithoutPacksOnlyTheBuiltInHintsAnswer) {
    ElementInfo ok = element(QStringLiteral("AXButton"), QStringLiteral("OK"));
    ok.isDefaultButton = true;
    EXPECT_EQ(keyOf(search.evaluate(ok, MouseAction::click, std::nullopt)), QStringLiteral("default|com.example.Editor"));
    ElementInfo anonymous = ok;
    anonymous.bundleId.reset();
    EXPECT_EQ(keyOf(search.evaluate(anonymous, MouseAction::click, std::nullopt)), QStringLiteral("default|"));
}

// ---- site packs ----

class SiteTest : public SearchTest {
protected:
    SiteTest() {
        configure({pack(R"({"name": "Docs", "sites": ["docs.example.com/document"], "rules": [
                        {"role": "AXButton", "title": "Bold", "keys": "⌘ B", "text": "Bold", "menu": "Bold"}]})"),
                   pack(R"({"name": "Wiki", "sites": ["wiki.example.org"], "rules": [
                        {"role": "AXButton", "title": "Bold", "keys": "⌃ B", "text": "Wiki bold"}]})"),
                   pack(R"({"name": "Browser", "apps": ["firefox-esr"], "rules": [
                        {"role": "AXButton", "title": "Bold", "keys": "⌘ ⌥ B", "text": "Browser bold"}]})")});
        page = element(QStringLiteral("AXButton"), QStringLiteral("Bold"));
        page.bundleId = kFirefox;
        page.webArea = AXElement(std::make_shared<Web>());
        // The browser's own menus have no Bold: the site rule keeps its keys.
        menu(42, {{QStringLiteral("Bold"), std::nullopt}});
    }

    struct Web final : AXElementRef {
        bool equals(const AXElementRef& other) const override { return this == &other; }
        std::size_t hash() const override { return 1; }
    };

    ElementInfo page;
};

TEST_F(SiteTest, ThePageAddressChoosesTheSitePack) {
    struct Case {
        const char* name;
        std::optional<QString> address;
        QString text;
    };
    const std::vector<Case> cases = {
        {"a document", QStringLiteral("https://docs.example.com/document/d/1/edit"), QStringLiteral("Bold")},
        {"another path on the same host", QStringLiteral("https://docs.example.com/spreadsheets/d/1"),
         QStringLiteral("Browser bold")},
        {"a subdomain of a host without path", QStringLiteral("https://en.wiki.example.org/x"),
         QStringLiteral("Wiki bold")},
        {"a look-alike host", QStringLiteral("https://notwiki.example.org/x"), QStringLiteral("Browser bold")},
        {"no address", std::nullopt, QStringLiteral("Browser bold")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        url = c.address ? std::optional(QUrl(*c.address)) : std::nullopt;
        const std::optional<Hint> hint = search.evaluate(page, MouseAction::click, std::nullopt);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->text, c.text);
    }
    EXPECT_EQ(menuReads, 0);  // a site rule's menu field is not looked up
}

TEST_F(SiteTest, ThePageAddressIsReadOnlyWhenTheCheaperTestsPass) {
    url = QUrl(QStringLiteral("https://docs.example.com/document/d/1/edit"));
    struct Case {
        const char* name;
        std::function<void(ElementInfo&)> change;
        int reads;
    };
    const std::vector<Case> cases = {
        {"a browser's web area", [](ElementInfo&) {}, 1},
        {"a Chrome web app", [](ElementInfo& i) { i.bundleId = QStringLiteral("chrome-kbdhpemeclgiggljbfcmlnmibnmolaih-Default"); }, 1},
        {"not a browser", [](ElementInfo& i) { i.bundleId = kEditor; }, 0},
        {"no bundle id", [](ElementInfo& i) { i.bundleId.reset(); }, 0},
        {"no web area", [](ElementInfo& i) { i.webArea.reset(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElementInfo info = page;
        c.change(info);
        urlReads = 0;
        search.evaluate(info, MouseAction::click, std::nullopt);
        EXPECT_EQ(urlReads, c.reads);
    }
    configure({});
    urlReads = 0;
    search.evaluate(page, MouseAction::click, std::nullopt);
    EXPECT_EQ(urlReads, 0) << "no site packs at all";
}

TEST_F(SiteTest, ASitePackHitAfterAWindowSwitchSaysHowToGetBack) {
    configure({pack(R"({"name": "Player", "sites": ["video.example.com"], "rules": [
                   {"role": "AXButton", "title": "Bold", "keys": "K", "text": "Pause"}]})")});
    url = QUrl(QStringLiteral("https://video.example.com/watch"));
    EXPECT_EQ(search.evaluate(page, MouseAction::click, MouseAction::focusWindow)->text,
              QStringLiteral("Pause. From another window: ⌘Tab first"));
}
