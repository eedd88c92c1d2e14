#pragma once
// The owner of one floating hint bubble: shows a hint next to the pointer
// for a number of seconds, follows the pointer while shown (when asked to),
// and fades out. The window is made on first use. Main thread only.
//
// Following asks for the pointer a frame after it moved, where motion can be
// heard (PointerMotion), and every frame otherwise. A pointer moved by a warp
// (a program's, not a device's) makes no motion to hear: it is looked for
// every `unheardMoveMilliseconds` as well. Without a compositing
// manager a window's opacity shows nothing: the fade is then a wait of the
// same length with no frames, after which the window goes.

#include "hint/BubblePlacement.h"
#include "hint/PointerMotion.h"
#include "model/ElementInfo.h"
#include "platform/DelayedWork.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace tipwell {

class HintBubbleView;
class HintPanel;

class HintPresenter : public QObject {
public:
    static constexpr double margin = 32;
    static constexpr int fadeMilliseconds = 200;
    static constexpr int followMilliseconds = 16;
    static constexpr int unheardMoveMilliseconds = 250;

    explicit HintPresenter(QObject* parent = nullptr);
    ~HintPresenter() override;

    // Shows the hint near `point` (global, top-left origin) and hides it
    // `seconds` later; replaces what was shown and the pending hide, and stops
    // a fade that is running.
    virtual void show(const Hint& hint, QPointF point, double seconds);
    // Stops following and fades the bubble out; the window goes when the fade
    // ends, unless a show came in between.
    virtual void hide();
    // Tells a screen reader the shown bubble is news, once: the program's
    // own doing, which the user did not click for.
    virtual void announce();
    // Makes, once, what the first bubble would otherwise make while the
    // user waits for it: the window and the fonts the card is laid out and
    // painted with. Called when a click begins, so that a program that is
    // never clicked keeps none of it. Does nothing once a bubble was shown.
    virtual void prepare();

    // A bubble that follows the pointer belongs to the element clicked: it
    // ends when the pointer leaves `area` (global; that element's window) ...
    virtual void setFollowArea(const QUuid& hintId, const QRectF& area);
    // ... or at the next click, so it never reads as another element's hint.
    // Only the bubble of `hintId` is ended, and only while it follows.
    virtual void clickedElsewhere(const QUuid& hintId);

    // Areas the card never covers while they show (global): the bubble moves
    // to another side of the pointer, or beside them.
    void setKeepClear(std::function<QList<QRectF>()> areas) { keepClear_ = std::move(areas); }

    bool followsCursor() const { return followsCursor_; }
    // Takes effect at the next show.
    virtual void setFollowsCursor(bool follows) { followsCursor_ = follows; }

    // The window's top-left corner for a window of `size` and a pointer at
    // `point`, on the screens of the running application.
    static QPointF origin(QSizeF size, QPointF point);
    // `origin`, moved clear of the areas set with setKeepClear.
    QPointF placeFor(QSizeF size, QPointF point) const;
    static QList<BubblePlacement::Screen> screens();

    // State, for tests.
    HintPanel* panel() const { return panel_.get(); }
    HintBubbleView* view() const { return view_; }
    bool isFollowing() const { return following_; }
    // Following by heard motion rather than by asking every frame.
    bool followsByMotion() const { return motion_.watching(); }
    bool isFading() const;
    bool hidePending() const { return hideWork_.pending(); }
    double opacity() const { return opacity_; }

private:
    HintPanel& ensurePanel();
    void startFollowing();
    void stopFollowing();
    void follow();
    void pointerMoved();
    void setOpacity(double opacity);
    void fadeEnded();

    std::unique_ptr<HintPanel> panel_;
    HintBubbleView* view_ = nullptr;  // owned by the panel
    QVariantAnimation* fade_ = nullptr;
    QTimer followTimer_;
    PointerMotion motion_;
    bool following_ = false;
    // The fade of a window without a compositing manager: no frames.
    QTimer plainFade_;
    DelayedWork hideWork_;
    bool prepared_ = false;
    bool followsCursor_ = true;
    double opacity_ = 1.0;
    QUuid shownId_;
    std::function<QList<QRectF>()> keepClear_;
    std::optional<QRectF> followArea_;
};

}  // namespace tipwell
