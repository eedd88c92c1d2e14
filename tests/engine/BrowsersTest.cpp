// Which applications show the web pages site packs cover.

#include "model/Browsers.h"
#include "model/DefaultPacks.h"
#include "model/Pack.h"
#include "model/Rule.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tipwell;

TEST(Browsers, BrowsersAndTheirWebAppsCountOthersDoNot) {
    struct Case {
        const char* id;
        bool browser;
    };
    const std::vector<Case> cases = {
        {"firefox-esr", true},
        {"org.mozilla.firefox", true},
        {"chromium_chromium", true},   // the snap
        {"app.zen_browser.zen", true},
        {"chrome-kbdhpemeclgiggljbfcmlnmibnmolaih-Default", true},
        {"chromium-kbdhpemeclgiggljbfcmlnmibnmolaih-Profile_1", true},
        {"brave-abcdefghijklmnopabcdefghijklmnop-Default", true},
        {"msedge-abcdefghijklmnopabcdefghijklmnop-Default", true},
        {"com.google.Chrome.flextop.chrome-kbdhpemeclgiggljbfcmlnmibnmolaih-Default", true},
        {"chrome-remote-desktop", false},                            // no application id
        {"chrome-kbdhpemeclgiggljbfcmlnmibnmolaiz-Default", false},  // "z" is no id letter
        {"chrome-kbdhpemeclgiggljbfcmlnmibnmolaih", false},          // no profile
        {"google-chrome-unstable", false},                           // another edition, not in the list
        {"code", false},
        {"FIREFOX", false},  // desktop-file ids compare exactly
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Browsers::contains(QString::fromUtf8(c.id)), c.browser);
    }
}

TEST(Browsers, EveryApplicationOfTheBrowserPackIsABrowser) {
    const std::optional<Pack> browser = Pack::decode(DefaultPacks::browser().toUtf8());
    ASSERT_TRUE(browser && browser->apps);
    EXPECT_EQ(browser->apps->size(), 16);
    for (const QString& id : *browser->apps) EXPECT_TRUE(Browsers::contains(id)) << id.toStdString();
}

TEST(Browsers, TheAddressBarRuleTakesBothBrowsersAddressBarsAndNoOtherComboBox) {
    const std::optional<Pack> browser = Pack::decode(DefaultPacks::browser().toUtf8());
    ASSERT_TRUE(browser);
    struct Case {
        const char* what;
        const char* role;
        std::optional<QString> domId;
        QStringList ancestors;
        bool addressBar;
    };
    const QStringList toolbar = {QStringLiteral("AXGroup"), QStringLiteral("AXToolbar"), QStringLiteral("AXWindow")};
    const QStringList page = {QStringLiteral("AXGroup"), QStringLiteral("AXWebArea"), QStringLiteral("AXWindow")};
    const std::vector<Case> cases = {
        {"Firefox's address bar", "AXComboBox", QStringLiteral("urlbar-input"), toolbar, true},
        {"Chromium's address bar", "AXTextField", std::nullopt, toolbar, true},
        {"another combo box in a toolbar", "AXComboBox", QStringLiteral("zoom"), toolbar, false},
        {"a combo box without an id", "AXComboBox", std::nullopt, toolbar, false},
        {"a page's combo box of that id", "AXComboBox", QStringLiteral("urlbar-input"), page, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElementInfo info;
        info.role = QString::fromUtf8(c.role);
        info.title = QStringLiteral("Search or enter address");
        info.domId = c.domId;
        info.ancestorRoles = c.ancestors;
        // A click into a text field is judged as one when no rule names the
        // focus: the first rule that takes the click.
        const auto hit = std::find_if(browser->rules.begin(), browser->rules.end(),
                                      [&](const Rule& r) { return r.matches(info, MouseAction::click); });
        if (c.addressBar) {
            ASSERT_NE(hit, browser->rules.end());
            EXPECT_EQ(hit->keys, QStringLiteral("⌃ L"));
        } else {
            EXPECT_EQ(hit, browser->rules.end()) << hit->text.toStdString();
        }
    }
}
