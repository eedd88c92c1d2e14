#pragma once
// The window that holds the panel. With a tray it is a frameless tool window
// that opens under the tray icon (or under the pointer when the tray gives
// no place) and hides when it loses activation. Without a tray it is an
// ordinary window, shown at start; closing it only hides it. Main thread
// only.

#include "panel/PanelPageFactories.h"

#include <QElapsedTimer>
#include <QWidget>

namespace tipwell {

class CoreActions;
class MenuBarView;

class MenuBarWindow : public QWidget {
public:
    enum class Mode { trayPanel, window };

    MenuBarWindow(CoreActions& core, const PanelPageFactories& factories, Mode mode = Mode::trayPanel,
                  QWidget* parent = nullptr);

    // Opens the panel under `trayGeometry` (an empty rectangle: under the
    // pointer), or hides it when it is open.
    void toggle(const QRect& trayGeometry);
    // Opens the panel (again) at its place; in window mode the window
    // manager places it.
    void open(const QRect& trayGeometry = {});
    bool isShown() const { return isVisible(); }
    Mode mode() const { return mode_; }
    // The panel's pages, built when first asked for (its first opening):
    // until then the program at rest holds no page, no fonts and no rows.
    MenuBarView* view();

    // The top-left corner of a panel of `size`: centred under the tray icon
    // (above it when the tray is in the lower half of the screen), or just
    // below the pointer, and always inside `available`.
    static QPoint placement(const QSize& size, const QRect& trayGeometry, const QPoint& pointer,
                            const QRect& available);
    // The height a panel opened from a tray icon may take: the room between
    // the icon (and the gap) and the far edge of `available`.
    static int roomBeside(const QRect& trayGeometry, const QRect& available);

protected:
    void changeEvent(QEvent* event) override;

private:
    CoreActions& core_;
    Mode mode_;
    // A pack result arrived while the panel was closed: it opens on its page.
    bool resultWaiting_ = false;
    PanelPageFactories factories_;
    MenuBarView* view_ = nullptr;
    // When the panel last hid itself on losing activation.
    QElapsedTimer autoHidden_;
};

}  // namespace tipwell
