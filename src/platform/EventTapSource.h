#pragma once
// A listen-only stream of input events in the platform's vocabulary: event
// types, flag bits, virtual key codes, click state, autorepeat, source pid and
// a timestamp in nanoseconds of system uptime.

#include <QPointF>

#include <cstdint>
#include <functional>

namespace tipwell {

enum class EventType : std::uint32_t {
    null = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    tapDisabledByTimeout = 0xFFFFFFFEu,
    tapDisabledByUserInput = 0xFFFFFFFFu,
};

namespace EventFlags {
inline constexpr std::uint64_t alphaShift = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numericPad = 0x200000;
inline constexpr std::uint64_t function = 0x800000;
}  // namespace EventFlags

// The mask bit of one event type (bit number = type).
constexpr std::uint64_t eventMaskBit(EventType type) { return std::uint64_t{1} << static_cast<std::uint32_t>(type); }

struct InputEvent {
    EventType type = EventType::null;
    QPointF location;             // global, top-left origin
    std::uint64_t flags = 0;
    std::int64_t keyCode = 0;     // virtual key code of the platform
    std::int64_t clickState = 0;  // click count of a mouse event
    bool autorepeat = false;
    std::int64_t sourcePid = 0;   // 0 for hardware events
    // Nanoseconds of system uptime, 0 when unknown; for a key, when it was
    // typed (it may be read a good while later).
    std::uint64_t timestamp = 0;
};

class EventTapSource {
public:
    virtual ~EventTapSource() = default;
    using Callback = std::function<void(const InputEvent&)>;

    // Creates the listen-only tap for the event types in `mask`; false when
    // the system refuses (the process may not observe input yet). The
    // callback is called on the thread that runs `run()`.
    virtual bool create(std::uint64_t mask, Callback callback) = 0;
    // Runs the tap's loop on the calling thread, delivering events one at a
    // time, until stop().
    virtual void run() = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Ends run(); used only at shut-down.
    virtual void stop() = 0;
};

}  // namespace tipwell
