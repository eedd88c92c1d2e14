#pragma once
// The tray icon: a key cap with a pointer (the body), in the foreground the
// tray announces, else black or white, whichever stands out more against
// what the tray shows behind the icon (read while the icon is shown, and on
// each click and palette change), else after the application palette; with amber tape over one of its corners in
// Relaxed mode and over two in Strict mode; paused, the body alone with a
// pause mark. Drawn in code and drawn again when the mode, the on/off switch
// or the palette changes. A click goes through one hook that the panel fills.
// Its tooltip names the state, and its context menu opens the panel, turns
// hints on or off and quits, as Linux tray icons do: some trays deliver only
// the menu.

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace tipwell {

class AppState;

class TrayIcon : public QObject, public QAbstractNativeEventFilter {
public:
    enum class Look { paused, relaxed, strict };

    explicit TrayIcon(AppState& state, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Called with the icon's screen geometry when it is clicked.
    std::function<void(QRect trayGeometry)> onActivate;
    // The context menu's commands; the panel opens under the icon as a
    // click opens it.
    std::function<void(QRect trayGeometry)> onOpenPanel;
    std::function<void(bool on)> onSetEnabled;
    std::function<void()> onQuit;

    void show();
    QSystemTrayIcon& systemTrayIcon() { return *tray_; }
    QMenu& menu() { return *menu_; }

    // The look for the state: paused when hints are off.
    static Look look(bool strict, bool active);
    // The amber of the tape (sRGB 0.96, 0.73, 0).
    static QColor tapeColor();
    // One drawing of a look, `pixels` square, the body white for a dark tray.
    static QImage image(Look look, int pixels, bool darkTray);
    static QImage image(Look look, int pixels, const QColor& body);
    // The icon of a look in the tray's usual sizes.
    static QIcon icon(Look look, bool darkTray);
    static QIcon icon(Look look, const QColor& body);
    // The name of a look's symbolic icon in the desktop's icon theme
    // ("tipwell-symbolic"), and the installed file of that name that the
    // desktop finds (in the XDG data folders); empty when not installed.
    static QString symbolicName(Look look);
    static QString symbolicFile(Look look);
    // What the tray is given: the drawing, under the symbolic icon's name
    // when it is installed, so that a StatusNotifier host colours the icon
    // as its panel and any other tray shows the drawing.
    static QIcon trayIcon(Look look, const QColor& body);
    // The body's colour: the tray's announced foreground, else the one of
    // black and white that stands out against what is behind the icon, else
    // after the palette.
    static QColor bodyColor(const std::optional<QColor>& announced, const std::optional<QColor>& behind,
                            bool darkPalette);
    // The body colour in use.
    const QColor& body() const { return body_; }
    // Reads the tray's colours again and redraws when the body changes.
    void rereadTray();
    // Whether the tray is dark, judged by the application's palette.
    static bool darkTray();
    // "Tipwell · Relaxed", "Tipwell · Strict" or "Tipwell · off".
    static QString toolTip(bool strict, bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The tray announcing other colours.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void redraw();

    AppState& state_;
    QColor body_;
    QTimer* embedWait_ = nullptr;
    int embedTries_ = 0;
    std::unique_ptr<QMenu> menu_;
    QAction* enabledAction_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

}  // namespace tipwell
