#include "BlockRun.h"
#include "model/DefaultPacks.h"
#include "selftest/Blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

// A load line for every bundled pack, then a version line for each, in the
// packs' own order.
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
    EXPECT_EQ(run.lines, passing(inWholeRun(run)));
}

}  // namespace
}  // namespace tipwell
