#pragma once
// The walkthrough's full-screen demo layer: a window over a whole screen (its
// panels and docks included) that stays on top at the demo level, never takes
// the keyboard and lets every click through to what lies beneath. It shows a
// DemoView of the shared model. A transparent window needs a compositing
// manager; without one the layer is not shown at all, since an opaque one
// would black out the screen. Main thread.

#include "walkthrough/DemoModel.h"
#include "walkthrough/DemoView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace tipwell {

class DemoOverlay {
public:
    // `reduceMotion` is asked each time the window is made; `clock` gives
    // monotonic seconds. `compositing` defaults to whether a compositing
    // manager runs when the layer is first shown.
    explicit DemoOverlay(std::function<bool()> reduceMotion = {}, DemoView::Clock clock = {},
                         std::optional<bool> compositing = std::nullopt);
    ~DemoOverlay();
    DemoOverlay(const DemoOverlay&) = delete;
    DemoOverlay& operator=(const DemoOverlay&) = delete;

    DemoModel& model() { return *model_; }
    // None until the first show, none again after close().
    QWidget* window() const { return window_; }
    DemoView* view() const { return view_; }

    // Makes the window on the first call; then covers the screen's whole
    // frame and brings the layer to the front without taking the keyboard.
    void show(QScreen* screen);
    void show(const QRect& frame);
    // Hides and drops the window; the model stays. A later show() makes a
    // new window, reads the reduce-motion setting again and restarts the
    // demo's clock.
    void close();

private:
    void make();

    std::unique_ptr<DemoModel> model_;
    std::function<bool()> reduceMotion_;
    DemoView::Clock clock_;
    std::optional<bool> compositing_;
    bool toldNoCompositing_ = false;
    QPointer<QWidget> window_;
    QPointer<DemoView> view_;
};

}  // namespace tipwell
