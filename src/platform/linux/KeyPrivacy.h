#pragma once
// Whether a key went to a password field, judged against the focus as it
// was when the key was typed. The focus is learned from accessibility events,
// which arrive a little after the change they report and are handled on
// another thread than the keys; so a key is judged only once the focus has
// settled past the moment it was typed (every focus change that input up to
// then could cause has been heard), and it is private when a password field
// had the focus at any moment from its typing until then. A key whose moment
// the focus does not settle past in time is private too: a key is never let
// through while the state may be stale.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tipwell {

class KeyPrivacy {
public:
    using Clock = std::chrono::steady_clock;

    // Without an accessibility bus nothing can be learned about the focus:
    // every key passes. Until told otherwise, keys wait for the focus.
    void setAvailable(bool available);

    // The focus moved to a password field or away from one (at `at`).
    void setSecure(bool secure, Clock::time_point at);
    // Every focus change caused by input before `upTo` has been heard.
    void settle(Clock::time_point upTo);

    bool secureNow() const;
    // Whether the focus has settled past `typedAt` already.
    bool settledPast(Clock::time_point typedAt) const;

    // The verdict on a key typed at `typedAt`, waiting at most `wait` for the
    // focus to settle past it.
    bool isPrivate(Clock::time_point typedAt, Clock::duration wait);

    // The local time of an X server timestamp (milliseconds of the server's
    // monotonic clock, 32 bits, wrapping), given the local time now; now when
    // the two clocks do not agree (a server on another machine).
    static Clock::time_point fromServerTime(std::uint32_t serverMilliseconds, Clock::time_point now);
    // The same read now, as nanoseconds of uptime: the clock of input
    // events' timestamps.
    static std::uint64_t uptimeOfServerTime(std::uint32_t serverMilliseconds);

private:
    bool verdict(Clock::time_point typedAt) const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool available_ = true;
    bool secure_ = false;
    Clock::time_point secureEnded_ = Clock::time_point::min();
    Clock::time_point settled_ = Clock::time_point::min();
};

}  // namespace tipwell
