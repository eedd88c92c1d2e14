#pragma once
// The program's only source of input from other applications: one listen-only
// tap for left presses and releases, right releases and key presses, run on a
// thread of its own ("Tipwell.EventTap"). It never changes, delays or
// swallows an event. Every closure is called on the tap thread.

#include "model/KeyLayout.h"
#include "model/Shortcut.h"
#include "platform/EventTapSource.h"

#include <QPointF>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tipwell {

class EventTap {
public:
    // The event types observed: left down, left up, right up and key down.
    static constexpr std::uint64_t eventMask = eventMaskBit(EventType::leftMouseDown) |
                                               eventMaskBit(EventType::leftMouseUp) |
                                               eventMaskBit(EventType::rightMouseUp) |
                                               eventMaskBit(EventType::keyDown);
    static inline const QString threadName = QStringLiteral("Tipwell.EventTap");

    // Uses the platform's event source and the shared keyboard layout.
    EventTap();
    // For tests: a given source and layout (not owned).
    EventTap(EventTapSource& source, const KeyLayout& layout);
    // Stops the source and joins the tap thread.
    ~EventTap();
    EventTap(const EventTap&) = delete;
    EventTap& operator=(const EventTap&) = delete;

    // Set on the main thread before start() and not changed afterwards.
    std::function<void(QPointF)> onMouseDown;
    std::function<void(QPointF, int clickCount, bool right, double time)> onMouseUp;
    std::function<void(const Shortcut&)> onShortcut;
    std::function<void()> onKey;
    // Every key press with its code, flags and repeat flag; set only while a
    // listener needs raw keys (the walkthrough's lesson key), so typing is
    // otherwise never handed on.
    std::function<void(std::int64_t keyCode, std::uint64_t flags, bool autorepeat)> onKeyDown;
    std::function<void(const Shortcut&)> onTeachKey;
    std::function<void(const Shortcut&)> onLetter;

    // Changed while the tap runs; take effect from the next event.
    std::atomic<bool> teachKeys{false};
    std::atomic<bool> acceptSyntheticClicks{false};

    // The watched bare letters (upper-case), copied in and out under a lock.
    QSet<QString> letters() const;
    void setLetters(QSet<QString> letters);

    // True when the tap runs (also when it already ran); false when the system
    // refused it. Never makes a second tap.
    bool start();
    bool isRunning() const { return running_.load(); }

    // Shut-down only: ends the tap thread.
    void stop();

    // One event as the system delivers it (the tap thread's callback).
    void handle(const InputEvent& event);

    // The key functions, over one key event.
    std::optional<Shortcut> shortcut(const InputEvent& event) const;
    std::optional<Shortcut> letter(const InputEvent& event) const;
    std::optional<Shortcut> teachShortcut(const InputEvent& event) const;

    // The release time: the event's timestamp when it is within 5 seconds of
    // the uptime, else the uptime.
    static double releaseTime(std::uint64_t timestampNanoseconds, double uptime);
    static Modifiers modifiers(std::uint64_t flags);

private:
    bool synthetic(const InputEvent& event) const;
    // The key: the name table first, else the layout's first character.
    std::optional<QString> keyText(const InputEvent& event) const;

    EventTapSource& source_;
    const KeyLayout& layout_;
    mutable std::mutex lettersLock_;
    QSet<QString> letters_;
    std::atomic<bool> running_{false};
    std::mutex startLock_;
    std::thread thread_;
};

}  // namespace tipwell
