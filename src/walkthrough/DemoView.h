#pragma once
// The demo layer's content: a frosted wash, the looping stage of a pointer
// that travels to a "‹ Back" button while a timer counts the trip, clicks it,
// and a card that compares the trip with ⌥ ←; and, on the closing step, an
// arrow to the program's tray icon. The look cross-fades over 0.45 s. Timing
// comes from DemoTimeline; the clock is monotonic. Main thread.

#include "walkthrough/DemoModel.h"
#include "walkthrough/DemoTimeline.h"

#include <QImage>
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
    // The stage ticks unless it is hidden or motion is reduced.
    bool ticking() const { return timer_.isActive(); }
    double stageOpacity() const { return stageOpacity_; }
    double frostOpacity() const { return frostOpacity_; }
    // The frame the view draws now.
    DemoTimeline::Frame currentFrame() const;

    // The opacities a look settles at.
    static double stageOpacity(DemoModel::Look look);
    static double frostOpacity(DemoModel::Look look);

    // The calm area the stage plays in on a layer of `size`: a backdrop of
    // its own, centred below the notch panel, so that the pointer and the
    // button are never drawn over the desktop's windows. Only this area is
    // repainted as the stage moves.
    static QRectF stageArea(const QSizeF& size);

    // Painters of one picture of the layer, in the layer's coordinates.
    static void paintFrost(QPainter& painter, const QSizeF& size);
    static void paintStage(QPainter& painter, const QSizeF& size, const DemoTimeline::Frame& frame);
    static void paintArrow(QPainter& painter, QPointF tip);
    // The "‹ Back" button's rectangle on a layer of `size`.
    static QRectF targetRect(const QSizeF& size);
    // The comparison card at its own size, its top-left corner at `origin`.
    static QSizeF compareCardSize();
    static void paintCompareCard(QPainter& painter, QPointF origin, double bars);
    // The card's caption as it breaks into lines at the card's width.
    static QStringList captionLines();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double seconds() const;
    void lookChanged();
    void updateTicking();
    void tick();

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
    double pausedAt_ = 0;
    std::optional<DemoTimeline::Frame> painted_;
    QImage layer_;  // the dimmed stage
};

}  // namespace tipwell
