#include "engine/EventTap.h"

#include "model/Text.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"

#include <cmath>

namespace tipwell {

EventTap::EventTap() : EventTap(*Platform::current().eventTapSource, KeyLayout::shared()) {}

EventTap::EventTap(EventTapSource& source, const KeyLayout& layout) : source_(source), layout_(layout) {}

EventTap::~EventTap() { stop(); }

QSet<QString> EventTap::letters() const {
    std::lock_guard guard(lettersLock_);
    return letters_;
}

void EventTap::setLetters(QSet<QString> letters) {
    std::lock_guard guard(lettersLock_);
    letters_ = std::move(letters);
}

bool EventTap::start() {
    std::lock_guard guard(startLock_);
    if (running_) return true;
    if (!source_.create(eventMask, [this](const InputEvent& event) { handle(event); })) return false;
    thread_ = std::thread([this] {
        setCurrentThreadName(threadName);
        source_.setEnabled(true);
        source_.run();
    });
    running_ = true;
    return true;
}

void EventTap::stop() {
    std::thread thread;
    {
        std::lock_guard guard(startLock_);
        thread.swap(thread_);
    }
    if (!thread.joinable()) return;
    source_.stop();
    thread.join();
}

Modifiers EventTap::modifiers(std::uint64_t flags) {
    Modifiers m;
    if (flags & EventFlags::control) m.insert(Modifiers::control());
    if (flags & EventFlags::option) m.insert(Modifiers::option());
    if (flags & EventFlags::shift) m.insert(Modifiers::shift());
    if (flags & EventFlags::command) m.insert(Modifiers::command());
    return m;
}

double EventTap::releaseTime(std::uint64_t timestampNanoseconds, double uptime) {
    const double stamp = static_cast<double>(timestampNanoseconds) / 1'000'000'000.0;
    if (stamp > 0 && std::fabs(stamp - uptime) < 5.0) return stamp;
    return uptime;
}

bool EventTap::synthetic(const InputEvent& event) const {
    if (acceptSyntheticClicks) return false;
    const std::int64_t source = event.sourcePid;
    if (source == 0) return false;
    Workspace& workspace = *Platform::current().workspace;
    if (source == workspace.ownPid()) return false;
    if (source < std::numeric_limits<qint32>::min() || source > std::numeric_limits<qint32>::max()) return false;
    return workspace.runningApplication(static_cast<qint32>(source)).has_value();
}

void EventTap::handle(const InputEvent& event) {
    switch (event.type) {
    case EventType::leftMouseDown:
        if (synthetic(event)) return;
        if (onMouseDown) onMouseDown(event.location);
        return;
    case EventType::leftMouseUp:
    case EventType::rightMouseUp: {
        if (synthetic(event)) return;
        const int clicks = static_cast<int>(std::clamp<std::int64_t>(event.clickState, INT_MIN, INT_MAX));
        const double time = releaseTime(event.timestamp, Platform::current().clock->uptime());
        if (onMouseUp) onMouseUp(event.location, clicks, event.type == EventType::rightMouseUp, time);
        return;
    }
    case EventType::keyDown: {
        if (onKey) onKey();
        if (onKeyDown) onKeyDown(event.keyCode, event.flags, event.autorepeat);
        if (std::optional<Shortcut> s = shortcut(event)) {
            if (onShortcut) onShortcut(*s);
        } else if (std::optional<Shortcut> l = letter(event)) {
            if (onLetter) onLetter(*l);
        }
        if (teachKeys) {
            if (std::optional<Shortcut> t = teachShortcut(event); t && onTeachKey) onTeachKey(*t);
        }
        return;
    }
    case EventType::tapDisabledByTimeout:
    case EventType::tapDisabledByUserInput:
        if (running_) source_.setEnabled(true);
        return;
    default:
        return;
    }
}

std::optional<QString> EventTap::keyText(const InputEvent& event) const {
    if (event.keyCode >= INT_MIN && event.keyCode <= INT_MAX) {
        const auto& names = KeyNames::byKeyCode();
        if (auto it = names.constFind(static_cast<int>(event.keyCode)); it != names.constEnd()) return *it;
    }
    return std::nullopt;
}

namespace {

// The first user-perceived character of a layout's text (no work for the
// usual single unit).
QString firstCharacter(const QString& text) { return Text::truncatedGraphemes(text, 1); }

// The shortcut a key press names, as the application reads it: with Shift
// held, a key whose shifted level is a symbol ("=" on German Shift+0) names
// that symbol, so the keys a bubble names on any layout credit its shortcut;
// the normal form then writes a US-shifted symbol as Shift and its US key.
// Read on the layout the key was typed on.
std::optional<Shortcut> typedShortcut(const KeyLayout& layout, Modifiers m, const InputEvent& event) {
    const qint64 keyCode = event.keyCode;
    if (m.contains(Modifiers::shift())) {
        if (const std::optional<QString> shifted = layout.shiftedCharacter(keyCode, event.timestamp)) {
            const QString symbol = firstCharacter(*shifted);
            const char32_t c = Text::firstScalar(symbol);
            if (!Text::isLetter(c) && !Text::isNumber(c)) {
                m.remove(Modifiers::shift());
                return Shortcut{m, symbol}.normalized();
            }
        }
    }
    const std::optional<QString> typed = layout.character(keyCode, event.timestamp);
    if (!typed) return std::nullopt;
    return Shortcut{m, firstCharacter(*typed)}.normalized();
}

}  // namespace

std::optional<Shortcut> EventTap::shortcut(const InputEvent& event) const {
    if (event.autorepeat) return std::nullopt;
    const Modifiers m = modifiers(event.flags);
    if (!m.hasCommandLike()) return std::nullopt;
    if (std::optional<QString> name = keyText(event)) return Shortcut{m, *name};
    return typedShortcut(layout_, m, event);
}

std::optional<Shortcut> EventTap::letter(const InputEvent& event) const {
    QSet<QString> watched = letters();
    if (watched.isEmpty()) return std::nullopt;
    if (event.autorepeat) return std::nullopt;
    if (!modifiers(event.flags).isEmpty()) return std::nullopt;
    const std::optional<QString> typed = layout_.character(event.keyCode, event.timestamp);
    if (!typed) return std::nullopt;
    const QString upper = Text::uppercased(firstCharacter(*typed));
    if (!watched.contains(upper)) return std::nullopt;
    return Shortcut{Modifiers{}, upper};
}

std::optional<Shortcut> EventTap::teachShortcut(const InputEvent& event) const {
    if (std::optional<Shortcut> s = shortcut(event)) return s;
    if (event.autorepeat) return std::nullopt;
    const Modifiers m = (event.flags & EventFlags::shift) ? Modifiers::shift() : Modifiers{};
    if (std::optional<QString> name = keyText(event)) return Shortcut{m, *name};
    return typedShortcut(layout_, m, event);
}

}  // namespace tipwell
