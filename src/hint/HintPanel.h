#pragma once
// The floating window of the hint bubble (and of the walkthrough's demo
// layer): frameless, a tooltip-type window with no taskbar entry, always on
// top, never focused or activated, and transparent for input so clicks pass
// to whatever lies below. It tells the desktop backend its window level, so
// that the click reader knows to look through it.
//
// Per-pixel alpha needs a compositing manager on X11. Without one the panel
// is opaque and its owner masks the visible shape instead (no black margin).

#include <QWidget>

#include <functional>
#include <optional>

namespace tipwell {

class HintPanel : public QWidget {
public:
    // `translucent`: per-pixel alpha (see compositing()).
    HintPanel(qint64 level, bool translucent);
    ~HintPanel() override;

    qint64 level() const { return level_; }
    bool isTranslucent() const { return translucent_; }

    // Shows the window without activating it, its level told first.
    void present();

    // Whether windows can be see-through: on X11 a compositing manager owns
    // the _NET_WM_CM_S<screen> selection; other platforms (offscreen) can.
    static bool compositing();
    // Tests: a fixed answer instead of asking the display.
    static void setCompositingOverride(std::optional<bool> answer);

    // Where the desktop backend learns the levels of this program's windows
    // (by native window id); installed by main, absent in tests.
    using LevelSetter = std::function<void(quint64 windowId, qint64 level)>;
    using LevelForgetter = std::function<void(quint64 windowId)>;
    static void setLevelRegistry(LevelSetter set, LevelForgetter forget);

private:
    void registerLevel();

    qint64 level_;
    bool translucent_;
    quint64 registeredId_ = 0;
};

}  // namespace tipwell
