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
        {"com.apple.Safari", true},
        {"company.thebrowser.dia", true},
        {"app.zen-browser.zen", true},
        {"com.google.Chrome.app.kbdhpemeclgiggljbfcmlnmibnmolaih", true},
        {"com.brave.Browser.app.abc", true},
        {"com.microsoft.edgemac.app.xyz", true},
        {"com.google.Chrome.canary", false},      // another edition, not in the list
        {"com.google.Chrome.app", false},         // the prefix needs its dot
        {"com.microsoft.VSCode", false},
        {"COM.APPLE.SAFARI", false},              // bundle ids compare exactly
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
    EXPECT_EQ(browser->apps->size(), 8);
    for (const QString& id : *browser->apps) EXPECT_TRUE(Browsers::contains(id)) << id.toStdString();
}
