#pragma once
// The demo layer's content: a frosted wash, the looping stage (DemoStage) of
// a pointer that travels to a "‹ Back" button while a timer counts the trip,
// clicks it, and a card that compares the trip with ⌥ ←; and, on the closing
// step, an arrow to the program's tray icon. The look cross-fades over
// 0.45 s. Timing comes from DemoTimeline; the clock is monotonic.
//
// The layer may cover a whole screen, so a frame repaints only the pixels
// that change, the still backdrop and button come from a picture kept for
// the next frame, and while nothing moves (the still start, the held scene)
// the view sleeps until the next motion. Main thread.

#include "walkthrough/DemoModel.h"
#include "walkthrough/DemoTimeline.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QPainter;

namespace tipwell {

class DemoView : public QWidget {
public:
    // Monotonic seconds.
    using Clock = std::function<double()>;

    // `began` is the clock's time at which the loop starts.
    DemoView(DemoModel& model, bool reduceMotion, double began, Clock clock, QWidget* parent = nullptr);

    bool reduceMotion() const { return reduceMotion_; }
    // The stage plays unless it is hidden or motion is reduced.
    bool ticking() const { return playing_; }
    double stageOpacity() const { return stageOpacity_; }
    double frostOpacity() const { return frostOpacity_; }
    // The frame of the clock now.
    DemoTimeline::Frame currentFrame() const;
    // The frame the view shows: the drawn frame of the clock at the last tick.
    const DemoTimeline::Frame& shownFrame() const { return shown_; }

    // The opacities a look settles at.
    static double stageOpacity(DemoModel::Look look);
    static double frostOpacity(DemoModel::Look look);

    // Painters of the layer's other parts, in the layer's coordinates.
    static void paintFrost(QPainter& painter, const QSizeF& size);
    static void paintArrow(QPainter& painter, QPointF tip);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double seconds() const;
    void lookChanged();
    void updateTicking();
    void tick();
    // The stage within `region` (the layer's coordinates), at full strength.
    void paintStage(QPainter& painter, const QRegion& region);
    // The backdrop and the button as the stage shows them now, and where the
    // picture goes: on whole device pixels, so it matches a direct painting.
    const QPixmap& stillPicture(bool pressed);
    QPointF stillOrigin() const;

    DemoModel& model_;
    bool reduceMotion_;
    double began_;
    Clock clock_;
    QTimer timer_;
    QVariantAnimation fade_;
    double stageOpacity_;
    double frostOpacity_;
    double stageFrom_ = 0;
    double frostFrom_ = 0;
    bool playing_ = false;
    double pausedAt_ = 0;
    DemoTimeline::Frame shown_;
    QPixmap still_[2];  // unpressed, pressed
    QSize stillLayer_;  // the layer's size they were painted for
    QImage layer_;      // the dimmed stage
};

}  // namespace tipwell
