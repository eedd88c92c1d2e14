#pragma once
// The current keyboard layout of the X server as layout names (the XKB rules
// names the server was configured with, narrowed to the selected group), for
// the keyboard layout to compile locally; change notices on the main thread.

#include "model/KeyboardLayoutProvider.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tipwell {

class MainThreadScheduler;
class X11EventThread;

class LinuxKeyboardLayout final : public KeyboardLayoutProvider {
public:
    LinuxKeyboardLayout(X11EventThread& events, MainThreadScheduler& mainThread);
    ~LinuxKeyboardLayout() override;

    std::optional<KeyboardLayoutSource> currentLayout() override;
    void setOnChange(std::function<void()> handler) override;

    // The names of the `_XKB_RULES_NAMES` value (rules, model, layouts,
    // variants, options, each ended by a zero byte) for the selected group:
    // the group's layout and variant. Nothing without a layout.
    static std::optional<KeyboardLayoutNames> namesForGroup(const QByteArray& rulesNames, int group);

private:
    X11EventThread& events_;
    int listener_ = 0;
    MainThreadScheduler& mainThread_;
    struct Handler {
        std::mutex mutex;
        std::function<void()> onChange;
        // When the last switch was made (uptime in nanoseconds); 0 before one.
        std::atomic<std::uint64_t> changedAt{0};
    };
    std::shared_ptr<Handler> handler_ = std::make_shared<Handler>();
};

}  // namespace tipwell
