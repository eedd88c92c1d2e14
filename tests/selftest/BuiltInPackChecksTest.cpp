#include "model/DefaultPacks.h"
#include "selftest/Blocks.h"
#include "selftest/Checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tipwell {
namespace {

TEST(BuiltInPackChecks, PrintsALoadLineThenAVersionLinePerPackAllPassing) {
    std::vector<std::string> lines;
    Checker check([&](const QByteArray& line) { lines.push_back(line.toStdString()); });
    SelfTestBlocks::builtInPacks(check);

    std::vector<std::string> expected;
    for (const char* suffix : {" loads", " has a version"}) {
        for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
            expected.push_back("PASS  bundled pack " + entry.file.toStdString() + suffix + "\n");
        }
    }
    ASSERT_EQ(expected.size(), 46u);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(check.failures(), 0);
    EXPECT_EQ(lines.front(), "PASS  bundled pack aerospace.json loads\n");
    EXPECT_EQ(lines[5], "PASS  bundled pack macos.json loads\n");
    EXPECT_EQ(lines.back(), "PASS  bundled pack higgsfield.json has a version\n");
}

}  // namespace
}  // namespace tipwell
