#include "platform/linux/LinuxKeyboardLayout.h"

#include "platform/SerialQueue.h"
#include "platform/linux/KeyPrivacy.h"
#include "platform/linux/X11EventThread.h"

#include <QList>

#include <chrono>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>

namespace tipwell {

std::optional<KeyboardLayoutNames> LinuxKeyboardLayout::namesForGroup(const QByteArray& rulesNames, int group) {
    const QList<QByteArray> fields = rulesNames.split('\0');
    auto field = [&](int i) { return i < fields.size() ? QString::fromUtf8(fields.at(i)) : QString(); };
    const QStringList layouts = field(2).split(u',');
    const QStringList variants = field(3).split(u',');
    if (group < 0 || group >= layouts.size()) group = 0;
    const QString layout = layouts.value(group).trimmed();
    if (layout.isEmpty()) return std::nullopt;
    KeyboardLayoutNames names;
    names.rules = field(0);
    names.model = field(1);
    names.layout = layout;
    names.variant = variants.value(group).trimmed();
    names.options = field(4);
    return names;
}

LinuxKeyboardLayout::LinuxKeyboardLayout(X11EventThread& events, MainThreadScheduler& mainThread)
    : events_(events), mainThread_(mainThread) {
    const int xkbBase = events_.xkbEventBase();
    listener_ = events_.addListener([this, xkbBase, weak = std::weak_ptr<Handler>(handler_)](X11Connection& c, XEvent& e) {
        bool changed = false;
        Time at = CurrentTime;
        if (e.type == PropertyNotify && e.xproperty.window == c.root() &&
            e.xproperty.atom == c.atom("_XKB_RULES_NAMES")) {
            changed = true;
            at = e.xproperty.time;
        } else if (xkbBase >= 0 && e.type == xkbBase) {
            const auto* any = reinterpret_cast<const XkbAnyEvent*>(&e);
            if (any->xkb_type == XkbNewKeyboardNotify) changed = true;
            if (any->xkb_type == XkbStateNotify &&
                (reinterpret_cast<const XkbStateNotifyEvent*>(&e)->changed & XkbGroupStateMask)) {
                changed = true;
            }
            at = any->time;
        }
        if (!changed) return;
        if (auto shared = weak.lock()) {
            using namespace std::chrono;
            shared->changedAt.store(
                at != CurrentTime
                    ? KeyPrivacy::uptimeOfServerTime(static_cast<std::uint32_t>(at))
                    : static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()));
        }
        mainThread_.async([weak] {
            auto shared = weak.lock();
            if (!shared) return;
            std::function<void()> handler;
            {
                std::lock_guard guard(shared->mutex);
                handler = shared->onChange;
            }
            if (handler) handler();
        });
    });
}

LinuxKeyboardLayout::~LinuxKeyboardLayout() { events_.removeListener(listener_); }

std::optional<KeyboardLayoutSource> LinuxKeyboardLayout::currentLayout() {
    std::optional<QByteArray> rulesNames;
    int group = 0;
    std::uint64_t since = 0;
    events_.sync([&](X11Connection& c) {
        // On the event thread, after every notice read so far.
        since = handler_->changedAt.load();
        rulesNames = c.bytes(c.root(), c.atom("_XKB_RULES_NAMES"), XA_STRING);
        XkbStateRec state;
        if (XkbGetState(c.display(), XkbUseCoreKbd, &state) == Success) group = state.group;
    });
    if (!rulesNames) return std::nullopt;
    auto names = namesForGroup(*rulesNames, group);
    if (!names) return std::nullopt;
    KeyboardLayoutSource source;
    source.names = *names;
    source.since = since;
    return source;
}

void LinuxKeyboardLayout::setOnChange(std::function<void()> handler) {
    std::lock_guard guard(handler_->mutex);
    handler_->onChange = std::move(handler);
}

}  // namespace tipwell
