// Which applications show the web pages site packs cover.

#include "model/Browsers.h"
#include "model/DefaultPacks.h"
#include "model/Rule.h"

#include <gtest/gtest.h>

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
