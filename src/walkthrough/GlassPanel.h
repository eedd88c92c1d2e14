#pragma once
// The walkthrough's two floating panels: the dark notch panel that hangs from
// the top edge of the screen and the light lesson card near its middle. The
// panel sizes itself to its content's height at the kind's width, places
// itself on a screen, fades (and for the notch, slides) in, and fades out.
//
// Without a blur from the system the glass is a translucent surface with a
// hairline edge and a painted shadow; the window is larger than the panel by
// the shadow's reach and takes clicks only on the panel. Without a compositing
// manager the panel is opaque, masked to its rounded shape, without shadow.
// Main thread.

#include "walkthrough/GlassPanelKind.h"

#include <QMargins>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <optional>

class QScreen;

namespace tipwell {

class GlassPanel : public QWidget {
public:
    using Kind = GlassPanelKind;

    // Takes `content` as its child, pinned to the panel's four edges. The
    // panel is not shown. `translucent` defaults to whether a compositing
    // manager runs.
    GlassPanel(Kind kind, QWidget* content, std::optional<bool> translucent = std::nullopt);

    Kind kind() const { return kind_; }
    QWidget* content() const { return content_; }
    bool translucent() const { return translucent_; }

    // What depends on the kind.
    static int width(Kind kind);              // 400, 448
    static qint64 level(Kind kind);           // 101, 21
    static double cornerRadius(Kind kind);    // 28, 24
    static bool squareTop(Kind kind);         // the notch hangs from the top edge
    static bool movable(Kind kind);           // the card can be dragged by its background
    static double fadeInSeconds(Kind kind);   // 0.42, 0.25
    static bool dark(Kind kind);
    // The panel's outline in `rect`.
    static QPainterPath shape(Kind kind, const QRectF& rect);
    // Room for the painted shadow around the panel.
    static QMargins shadowMargins(Kind kind, bool translucent);
    // The panel's rectangle for a content height on a screen (global
    // coordinates, top-left origin): the notch centred on the full frame with
    // its top on the frame's top; the card centred on the visible frame and
    // raised by 4 % of its height.
    static QRect placement(Kind kind, int height, const QRect& frame, const QRect& visibleFrame);

    // The content's height at the kind's width.
    int fittingHeight() const;
    // The panel without its shadow margins, in global coordinates.
    QRect panelGeometry() const;
    double alpha() const { return windowOpacity(); }
    bool dismissing() const;
    // Moving or fading: the geometry and opacity are not final yet.
    bool animating() const;

    // Sizes and places the panel for its kind; animated over 0.22 s when
    // asked and the panel is visible. Nothing happens when it is in place.
    void place(QScreen* screen, bool animated);
    void place(const QRect& frame, const QRect& visibleFrame, bool animated);
    // Places the panel, shows it fully transparent (the notch one panel height
    // higher) and fades it in, sliding the notch down; then it takes the
    // keyboard.
    void present(QScreen* screen);
    // For a panel still on screen: ends a running fade-out, re-places it
    // animated and gives it the keyboard again.
    void reshow(QScreen* screen);
    // Fades out over 0.18 s and hides, unless it was shown again meanwhile.
    void dismiss();
    // Deletes the content (the walkthrough closes).
    void clearContent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect windowRectFor(const QRect& panel) const;
    void fitContent();
    void updateShape();
    void takeKeyboard();

    Kind kind_;
    bool translucent_;
    QMargins margins_;
    QPointer<QWidget> content_;
    QPropertyAnimation move_;
    QPropertyAnimation fade_;
};

}  // namespace tipwell
