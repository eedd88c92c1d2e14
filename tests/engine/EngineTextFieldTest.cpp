// The hints for a click into a text field, and Neru's.

#include "EngineSearchFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tipwell;
using namespace tipwell::testing;

class TextFieldTest : public SearchTest {
protected:
    TextFieldTest() {
        run(7, QString::fromLatin1(Neru::bundleId));
        neru = shortcut(QStringLiteral("⌃ ⌥ F"));
        field = element(QStringLiteral("AXTextField"), QStringLiteral("Query"));
        field.subrole = QStringLiteral("AXSearchField");
    }
    ElementInfo field;
};

TEST_F(TextFieldTest, TheTextOrderIsAppFocusThenAppClickThenGlobalFocusThenMenusThenNeru) {
    const char* appFocus = R"({"on": "focusText", "role": "AXTextField", "keys": "⌘ L", "text": "app focus"})";
    const char* appClick = R"({"role": "AXTextField", "keys": "⌘ K", "text": "app click"})";
    const char* globalFocus = R"({"on": "focusText", "role": "AXTextField", "keys": "⌘ J", "text": "global focus"})";
    const char* globalClick = R"({"role": "AXTextField", "keys": "⌘ H", "text": "global click"})";
    auto packs = [&](QStringList appRules, QStringList globalRules) {
        return QList<Pack>{
            pack(QStringLiteral(R"({"name": "App", "apps": ["com.example.Editor"], "rules": [%1]})")
                     .arg(appRules.join(QLatin1Char(',')))
                     .toUtf8()
                     .constData()),
            pack(QStringLiteral(R"({"name": "All", "rules": [%1]})").arg(globalRules.join(QLatin1Char(',')))
                     .toUtf8()
                     .constData())};
    };
    menu(42, {{QStringLiteral("Search…"), std::nullopt}, {QStringLiteral("Find"), QStringLiteral("⌥ ⌘ F")}});
    struct Case {
        const char* name;
        QList<Pack> packs;
        QString text;
    };
    const QString a = QString::fromUtf8(appFocus), b = QString::fromUtf8(appClick), g = QString::fromUtf8(globalFocus),
                  h = QString::fromUtf8(globalClick);
    const std::vector<Case> cases = {
        {"the app's focus rule first", packs({b, a}, {g}), QStringLiteral("app focus")},
        {"then the app's click rule", packs({b}, {g}), QStringLiteral("app click")},
        {"then a global focus rule", packs({}, {h, g}), QStringLiteral("global focus")},
        {"global click rules take no part; the menus' Find", packs({}, {h}), QStringLiteral("“Find” from the app's own menus")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.packs);
        const std::optional<Hint> hint = search.evaluateText(field);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->text, c.text);
    }
    const std::optional<Hint> find = search.evaluateText(field);
    EXPECT_EQ(find->keys, QStringLiteral("⌥⌘F"));
    EXPECT_EQ(find->key, QStringLiteral("textsearch|com.example.Editor"));
    EXPECT_EQ(find->shortcut, shortcut(QStringLiteral("⌥ ⌘ F")));
}

TEST_F(TextFieldTest, SearchIsTriedBeforeFindAndOnlyForSearchFields) {
    configure({});
    menu(42, {{QStringLiteral("Search"), QStringLiteral("⌘ K")}, {QStringLiteral("Find"), QStringLiteral("⌘ F")}});
    EXPECT_EQ(search.evaluateText(field)->text, QStringLiteral("“Search” from the app's own menus"));

    ElementInfo labelled = element(QStringLiteral("AXTextField"), std::nullopt);
    labelled.help = QStringLiteral("Search chats");
    EXPECT_EQ(search.evaluateText(labelled)->keys, QStringLiteral("⌘K"));

    // Not a search field: no menu search; the title still gets Neru.
    ElementInfo prompt = element(QStringLiteral("AXTextArea"), QStringLiteral("Prompt"));
    const std::optional<Hint> neruHint = search.evaluateText(prompt);
    ASSERT_TRUE(neruHint);
    EXPECT_TRUE(neruHint->key.startsWith(QStringLiteral("neru|")));

    settings.menuSearchHints = false;  // the text search does not depend on it
    configure({});
    EXPECT_EQ(keyOf(search.evaluateText(field)), QStringLiteral("textsearch|com.example.Editor"));
}

TEST_F(TextFieldTest, NoSitePackMenuItemOrButtonHintInATextField) {
    configure({pack(R"({"name": "Site", "sites": ["example.com"], "rules": [{"role": "AXTextField", "keys": "⌘ E", "text": "site"}]})")});
    ElementInfo webField = field;
    webField.bundleId = kFirefox;
    webField.webArea = AXElement();
    webField.isDefaultButton = true;
    webField.title.reset();
    url = QUrl(QStringLiteral("https://example.com/"));
    EXPECT_FALSE(search.evaluateText(webField));
    EXPECT_EQ(urlReads, 0);
}

// ---- Neru ----

TEST_F(TextFieldTest, TheNeruHintNamesTheHotKeyAndCountsTheClicks) {
    const ElementInfo link = element(QStringLiteral("AXLink"), QStringLiteral("Go"));
    struct Case {
        const char* name;
        QString mode;
        qint64 repeats;
        QString text;
        int minRepeats;
    };
    const std::vector<Case> cases = {
        {"relaxed", QStringLiteral("relaxed"), 3, QStringLiteral("Clicked 3× today. Neru ⌃⌥F clicks it from the keyboard"), 3},
        {"strict", QStringLiteral("strict"), 3, QStringLiteral("Neru ⌃⌥F clicks it from the keyboard"), 3},
        {"zero counts as one", QStringLiteral("relaxed"), 0,
         QStringLiteral("Clicked 1× today. Neru ⌃⌥F clicks it from the keyboard"), 1},
        {"negative counts as one", QStringLiteral("relaxed"), -5,
         QStringLiteral("Clicked 1× today. Neru ⌃⌥F clicks it from the keyboard"), 1},
        {"huge is capped", QStringLiteral("relaxed"), std::numeric_limits<qint64>::max(),
         QStringLiteral("Clicked 2147483647× today. Neru ⌃⌥F clicks it from the keyboard"), 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.mode = c.mode;
        settings.neruAfterRepeats = c.repeats;
        configure({});
        const std::optional<Hint> hint = search.evaluate(link, MouseAction::click, std::nullopt);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->text, c.text);
        EXPECT_EQ(hint->minRepeats, c.minRepeats);
        EXPECT_EQ(hint->keys, QStringLiteral("⌃ ⌥ F"));
        EXPECT_EQ(hint->shortcut, neru);
        EXPECT_EQ(hint->withinDays, 1);
    }
}

TEST_F(TextFieldTest, NeruNeedsTheSettingTheToolAndItsHotKey) {
    const ElementInfo link = element(QStringLiteral("AXLink"), QStringLiteral("Go"));
    ASSERT_TRUE(search.evaluate(link, MouseAction::click, std::nullopt));

    neru.reset();
    EXPECT_FALSE(search.evaluate(link, MouseAction::click, std::nullopt));

    neru = shortcut(QStringLiteral("⌃ ⌥ F"));
    apps.clear();
    time.advance(4);
    neruReads = 0;
    EXPECT_FALSE(search.evaluate(link, MouseAction::click, std::nullopt));
    EXPECT_EQ(neruReads, 0) << "the hot key is read only while Neru runs";

    run(7, QString::fromLatin1(Neru::bundleId));
    time.advance(4);
    settings.neruHints = false;
    configure({});
    EXPECT_FALSE(search.evaluate(link, MouseAction::click, std::nullopt));
    EXPECT_EQ(neruReads, 0);
}

TEST(NeruKey, TwelveHexDigitsOfTheTitlesDigest) {
    struct Case {
        QString bundle;
        QString title;
        QString key;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("com.example.Editor"), QStringLiteral("Go"), QStringLiteral("neru|com.example.Editor|6cc8519b9158")},
        {QString(), QStringLiteral("Save"), QStringLiteral("neru||1509f561f241")},
        {QStringLiteral("x"), QStringLiteral("Späße"), QStringLiteral("neru|x|167b8c688f10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(HintSearch::neruKey(c.bundle, c.title), c.key);
        EXPECT_EQ(HintSearch::neruKey(c.bundle, c.title), HintSearch::neruKey(c.bundle, c.title));
    }
}
