#include "platform/linux/KeyPrivacy.h"

namespace tipwell {

void KeyPrivacy::setAvailable(bool available) {
    {
        std::lock_guard guard(mutex_);
        available_ = available;
    }
    changed_.notify_all();
}

void KeyPrivacy::setSecure(bool secure, Clock::time_point at) {
    {
        std::lock_guard guard(mutex_);
        if (secure_ && !secure) secureEnded_ = at;
        secure_ = secure;
    }
    changed_.notify_all();
}

void KeyPrivacy::settle(Clock::time_point upTo) {
    {
        std::lock_guard guard(mutex_);
        if (upTo > settled_) settled_ = upTo;
    }
    changed_.notify_all();
}

bool KeyPrivacy::secureNow() const {
    std::lock_guard guard(mutex_);
    return secure_;
}

bool KeyPrivacy::settledPast(Clock::time_point typedAt) const {
    std::lock_guard guard(mutex_);
    return !available_ || settled_ >= typedAt;
}

bool KeyPrivacy::verdict(Clock::time_point typedAt) const {
    // A password field had the focus when the key was typed or since.
    return secure_ || secureEnded_ >= typedAt;
}

bool KeyPrivacy::isPrivate(Clock::time_point typedAt, Clock::duration wait) {
    std::unique_lock lock(mutex_);
    const bool settled =
        changed_.wait_for(lock, wait, [&] { return !available_ || settled_ >= typedAt; });
    if (!available_) return false;
    if (!settled) return true;
    return verdict(typedAt);
}

KeyPrivacy::Clock::time_point KeyPrivacy::fromServerTime(std::uint32_t serverMilliseconds, Clock::time_point now) {
    using namespace std::chrono;
    const auto nowMs = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // How long ago, modulo the 32-bit wrap of the server's clock.
    const std::uint32_t ago = static_cast<std::uint32_t>(nowMs) - serverMilliseconds;
    if (ago > 60000) return now;
    // The server's own millisecond, not now's fraction of one past it: a
    // stamp must not come after what happened just after it.
    return Clock::time_point(duration_cast<Clock::duration>(milliseconds(nowMs - ago)));
}

std::uint64_t KeyPrivacy::uptimeOfServerTime(std::uint32_t serverMilliseconds) {
    using namespace std::chrono;
    const Clock::time_point at = fromServerTime(serverMilliseconds, Clock::now());
    return static_cast<std::uint64_t>(duration_cast<nanoseconds>(at.time_since_epoch()).count());
}

}  // namespace tipwell
