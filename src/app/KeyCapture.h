#pragma once
// A running key capture: an application-wide filter that takes every key
// press before any window, shortcut or menu of the program sees it and hands
// it to its owner. Installed on construction, removed on destruction; needs a
// running QCoreApplication.

#include <QObject>

#include <functional>

class QKeyEvent;

namespace tipwell {

class KeyCapture final : public QObject {
public:
    // Called on the main thread with each key press; it may destroy this
    // capture.
    using Handler = std::function<void(const QKeyEvent& event)>;

    explicit KeyCapture(Handler onKey);
    ~KeyCapture() override;
    KeyCapture(const KeyCapture&) = delete;
    KeyCapture& operator=(const KeyCapture&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler onKey_;
};

}  // namespace tipwell
