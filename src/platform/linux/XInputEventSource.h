#pragma once
// The listen-only event tap on X11: XInput2 raw events on the root window
// (they reach every client without a grab and change nothing for anyone),
// turned into the event vocabulary of EventTapSource. Raw events carry no
// position: a click is placed where the server's RECORD extension saw it
// happen, on a connection of its own; without that extension, where the
// pointer is when the click is read, and only when it is read at once and no
// pointer motion came after it. A click whose place is not known is dropped. Needs no privileges and
// never reads /dev/input.

#include "platform/EventTapSource.h"
#include "platform/linux/ClickCounter.h"
#include "platform/linux/KeyState.h"

#include <QByteArray>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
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
    // A pointer motion is queued behind the event being handled.
    bool movedSinceLastEvent();
    // The event of this server time is read well after it happened.
    bool readLate(unsigned long serverTime);
    // Where the click of the given kind at the given server time happened,
    // as recorded; nothing when it does not come in time.
    std::optional<QPointF> recordedPlace(bool press, unsigned long serverTime);
    void startRecording();
    void readRecorded();

public:
    // What the RECORD extension saw of a button (for its callback).
    struct RecordedClick {
        bool press = false;
        unsigned long time = 0;
        QPointF at;
    };
    void noteRecorded(const RecordedClick& click);

private:
    void loadButtonMap();
    void seedHeldKeys();

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    // The RECORD extension's control and data connections, and its context.
    std::unique_ptr<X11Connection> recordControl_;
    std::unique_ptr<X11Connection> recordData_;
    unsigned long recordContext_ = 0;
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
    // The last press of the button was not delivered.
    bool leftDropped_ = false;
    bool rightDropped_ = false;
    std::deque<RecordedClick> recorded_;
    std::optional<long long> smallestGap_;  // our clock minus the server's, in ms
};

}  // namespace tipwell
