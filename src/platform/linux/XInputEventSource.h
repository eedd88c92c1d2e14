#pragma once
// The listen-only event tap on X11: XInput2 raw events on the root window
// (they reach every client without a grab and change nothing for anyone),
// turned into the event vocabulary of EventTapSource. Needs no privileges and
// never reads /dev/input.

#include "platform/EventTapSource.h"
#include "platform/linux/ClickCounter.h"
#include "platform/linux/KeyState.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tipwell {

class X11Connection;

class XInputEventSource final : public EventTapSource {
public:
    // `displayName` empty: the display of $DISPLAY.
    explicit XInputEventSource(QByteArray displayName = {});
    ~XInputEventSource() override;

    bool create(std::uint64_t mask, Callback callback) override;
    void run() override;
    void setEnabled(bool enabled) override;
    void stop() override;

    // Keys for which this answers true (typed, at the given X server time,
    // into a password field) are not delivered; modifier tracking goes on.
    // Set before run(); it is asked on the tap's thread for every key event.
    void setKeyPrivacy(std::function<bool(std::uint32_t serverTime)> suppressKeys);

private:
    // One XInput2 raw event (an XIRawEvent) of the given type.
    void handleRaw(int evtype, const void* rawEvent);
    void deliver(const InputEvent& event);
    QPointF pointer();
    void loadButtonMap();
    void seedHeldKeys();

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    int xiOpcode_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> enabled_{true};
    std::uint64_t mask_ = 0;
    Callback callback_;
    std::function<bool(std::uint32_t)> suppressKeys_;

    // Touched only by the thread in run().
    KeyState keys_;
    ClickCounter clicks_;
    std::vector<unsigned char> buttonMap_;
    QPointF lastPointer_;
};

}  // namespace tipwell
