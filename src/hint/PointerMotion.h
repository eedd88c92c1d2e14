#pragma once
// Tells when the pointer moves, while asked to, without asking the display
// where it is: on X11 the XInput2 raw motion of the master pointers, heard on
// the application's own connection and selected only while watched. Where
// that is not to be had (no X11, no XInput2), start() says so and the owner
// asks for the pointer itself. Main thread only.

#include <QAbstractNativeEventFilter>

#include <functional>

namespace tipwell {

class PointerMotion : public QAbstractNativeEventFilter {
public:
    PointerMotion();
    ~PointerMotion() override;
    PointerMotion(const PointerMotion&) = delete;
    PointerMotion& operator=(const PointerMotion&) = delete;

    // Calls `moved` after each motion until stop(); false when motion cannot
    // be heard here.
    bool start(std::function<void()> moved);
    void stop();
    bool watching() const { return watching_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool select(bool on);

    std::function<void()> moved_;
    bool watching_ = false;
    bool filterInstalled_ = false;
    // The XInput extension's major opcode: 0 not asked yet, -1 not there.
    int opcode_ = 0;
};

}  // namespace tipwell
