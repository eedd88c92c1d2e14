#include "platform/linux/KeyPrivacy.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using Clock = KeyPrivacy::Clock;

TEST(KeyPrivacy, AKeyIsJudgedAgainstTheFocusFromItsTypingUntilTheFocusSettled) {
    const Clock::time_point t0 = Clock::now();
    auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> focus;  // (ms, password field) in order
        int typed;
        bool isPrivate;
    };
    const std::vector<Case> cases = {
        {"never in a password field", {{10, false}}, 100, false},
        {"in a password field since before", {{10, true}}, 100, true},
        {"typed into it, focus left since", {{10, true}, {150, false}}, 100, true},
        {"typed after it was left", {{10, true}, {50, false}}, 100, false},
        // The field got the focus after the key was typed, yet before the
        // focus settled: the key may have gone there.
        {"a password field focused after the key", {{120, true}}, 100, true},
        {"a password field in between", {{120, true}, {140, false}}, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyPrivacy privacy;
        for (const auto& [ms, secure] : c.focus) privacy.setSecure(secure, at(ms));
        privacy.settle(at(200));
        EXPECT_EQ(privacy.isPrivate(at(c.typed), 0ms), c.isPrivate);
    }
}

TEST(KeyPrivacy, AKeyWaitsForTheFocusToSettleAndIsPrivateWhenItDoesNot) {
    const Clock::time_point typed = Clock::now();
    KeyPrivacy privacy;
    privacy.settle(typed - 1ms);
    EXPECT_FALSE(privacy.settledPast(typed));
    // Not settled in time: never let through.
    EXPECT_TRUE(privacy.isPrivate(typed, 20ms));

    // Settled while the key waits, from another thread.
    std::thread accessibility([&] {
        std::this_thread::sleep_for(30ms);
        privacy.settle(typed + 1ms);
    });
    const auto started = Clock::now();
    EXPECT_FALSE(privacy.isPrivate(typed, 5s));
    EXPECT_LT(Clock::now() - started, 4s);
    accessibility.join();

    // Without an accessibility bus nothing is ever known: keys pass at once.
    KeyPrivacy unavailable;
    unavailable.setAvailable(false);
    EXPECT_TRUE(unavailable.settledPast(typed));
    EXPECT_FALSE(unavailable.isPrivate(typed, 5s));
}

TEST(KeyPrivacy, ServerTimesBecomeLocalTimes) {
    // The local monotonic clock in milliseconds, chosen so that its low 32
    // bits are 10: the server's clock has just wrapped.
    const Clock::time_point now{std::chrono::milliseconds((std::int64_t(7) << 32) + 10)};
    struct Case {
        const char* name;
        std::uint32_t server;
        Clock::duration ago;
        bool agrees;  // whether the server's clock is this machine's
    };
    const std::vector<Case> cases = {
        {"now", 10, 0ms, true},
        {"250 ms ago", 0xffffffffu - 239, 250ms, true},
        {"ahead of the local clock", 20, 0ms, false},
        {"a clock of another machine", 0x12345678u, 0ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyPrivacy::fromServerTime(c.server, now), now - c.ago);
        // Read 0.9 ms into the local millisecond: a stamp stays on the
        // server's millisecond, never after it.
        const Clock::time_point later = now + 900us;
        EXPECT_EQ(KeyPrivacy::fromServerTime(c.server, later), c.agrees ? now - c.ago : later);
    }
}

}  // namespace
}  // namespace tipwell
