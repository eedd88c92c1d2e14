#include "BlockRun.h"
#include "model/DefaultPacks.h"
#include "selftest/Blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

TEST(BuiltInPackChecks, PrintsALoadLineThenAVersionLinePerPackAllPassing) {
    const BlockRun run = runBlock(SelfTestBlocks::builtInPacks);

    std::vector<std::string> names;
    for (const char* suffix : {" loads", " has a version"}) {
        for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
            names.push_back("bundled pack " + entry.file.toStdString() + suffix);
        }
    }
    ASSERT_EQ(names.size(), 38u);
    EXPECT_EQ(run.lines, passing(names));
    EXPECT_EQ(run.failures, 0);
    EXPECT_EQ(run.lines.front(), "PASS  bundled pack browser.json loads\n");
    EXPECT_EQ(run.lines[2], "PASS  bundled pack finder.json loads\n");
    EXPECT_EQ(run.lines[3], "PASS  bundled pack vscode.json loads\n");
    EXPECT_EQ(run.lines[21], "PASS  bundled pack finder.json has a version\n");
    EXPECT_EQ(run.lines.back(), "PASS  bundled pack higgsfield.json has a version\n");
}

}  // namespace
}  // namespace tipwell
