#include "hint/HintPresenter.h"

#include "hint/HintBubbleView.h"
#include "hint/HintPanel.h"
#include "platform/Platform.h"
#include "ui/KeyboardFocus.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace tipwell {

HintPresenter::HintPresenter(QObject* parent)
    : QObject(parent), hideWork_(*Platform::current().mainThread) {
    followTimer_.setInterval(followMilliseconds);
    followTimer_.setTimerType(Qt::PreciseTimer);
    connect(&followTimer_, &QTimer::timeout, this, [this] { follow(); });
    plainFade_.setSingleShot(true);
    plainFade_.setInterval(fadeMilliseconds);
    connect(&plainFade_, &QTimer::timeout, this, [this] {
        setOpacity(0.0);
        fadeEnded();
    });
}

HintPresenter::~HintPresenter() {
    if (fade_) fade_->stop();
}

QList<BubblePlacement::Screen> HintPresenter::screens() {
    QList<BubblePlacement::Screen> list;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) list.append({QRectF(primary->geometry()), QRectF(primary->availableGeometry())});
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) list.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    }
    return list;
}

QPointF HintPresenter::origin(QSizeF size, QPointF point) {
    return BubblePlacement::originFor(size, point, screens(), margin);
}

QPointF HintPresenter::placeFor(QSizeF size, QPointF point) const {
    // Called at every follow tick: the screens are listed once.
    const QList<BubblePlacement::Screen> all = screens();
    const QPointF at = BubblePlacement::originFor(size, point, all, margin);
    const QList<QRectF> areas = keepClear_ ? keepClear_() : QList<QRectF>();
    if (areas.isEmpty()) return at;
    QRectF visible;
    for (const BubblePlacement::Screen& s : all) {
        if (s.frame.contains(point)) {
            visible = s.visible;
            break;
        }
    }
    if (visible.isEmpty() && !all.isEmpty()) visible = all.front().visible;
    return BubblePlacement::clearOf(at, size, point, visible, margin, areas);
}

bool HintPresenter::isFading() const {
    return plainFade_.isActive() || (fade_ && fade_->state() == QAbstractAnimation::Running);
}

void HintPresenter::fadeEnded() {
    // A show during the fade set the opacity back to 1: that bubble stays.
    if (panel_ && opacity_ == 0.0) panel_->hide();
}

HintPanel& HintPresenter::ensurePanel() {
    const bool translucent = HintPanel::compositing();
    // A compositing manager that came or went since: a window of the other kind.
    if (panel_ && panel_->isTranslucent() != translucent) {
        if (fade_) fade_->stop();
        plainFade_.stop();
        panel_.reset();
        view_ = nullptr;
    }
    if (!panel_) {
        panel_ = std::make_unique<HintPanel>(Platform::current().windowServer->bubbleLevel(), translucent);
        view_ = new HintBubbleView(panel_.get());
        view_->setShadow(translucent);
    }
    if (!fade_) {
        fade_ = new QVariantAnimation(this);
        fade_->setDuration(fadeMilliseconds);
        fade_->setEndValue(0.0);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            setOpacity(value.toDouble());
        });
        connect(fade_, &QVariantAnimation::finished, this, [this] { fadeEnded(); });
    }
    return *panel_;
}

void HintPresenter::show(const Hint& hint, QPointF point, double seconds) {
    HintPanel& panel = ensurePanel();
    if (fade_) fade_->stop();
    plainFade_.stop();

    // The card is never wider than the visible part of the screen it goes to.
    QScreen* screen = QGuiApplication::screenAt(point.toPoint());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const double maxCard = screen ? screen->availableGeometry().width() - 2 * BubblePlacement::edgeGap : 0.0;
    view_->setHint(hint, maxCard);
    // A hint is no news: only announce() makes the bubble a notification.
    AccessibleRoles::clear(view_);
    const QSize size = view_->sizeHint();
    view_->setGeometry(QRect(QPoint(0, 0), size));

    const QPointF at = placeFor(QSizeF(size), point);
    panel.setGeometry(QRect(at.toPoint(), size));
    if (!panel.isTranslucent()) {
        // No per-pixel alpha: the card's shape is the window's shape.
        panel.setMask(QRegion(view_->cardShape().toFillPolygon().toPolygon()));
    }
    setOpacity(1.0);
    shownId_ = hint.id;
    followArea_.reset();
    panel.present();
    view_->update();

    if (followsCursor_) startFollowing();
    else stopFollowing();

    const double wait = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    hideWork_.schedule(wait, [this] { hide(); });
}

void HintPresenter::prepare() {
    if (std::exchange(prepared_, true) || panel_) return;
    ensurePanel();
    // The native window, unmapped until a hint shows.
    panel_->winId();
    // Laid out and painted once off screen, with a card of its own so that
    // the bubble's view keeps its (empty) hint: the first layout loads the
    // font list and the faces, the first paint the painter and the glyphs.
    Hint sample;
    sample.keys = QStringLiteral("Ctrl+S");
    sample.text = QStringLiteral("Save");
    sample.appName = QStringLiteral("Tipwell");
    HintBubbleView card;
    card.setShadow(panel_->isTranslucent());
    card.setHint(sample);
    card.resize(card.sizeHint());
    // An opaque window's text is drawn with other glyphs than a see-through one's.
    QImage image(card.size(), panel_->isTranslucent() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(Qt::transparent);
    card.render(&image);
}

void HintPresenter::announce() {
    if (view_ && panel_ && panel_->isVisible()) AccessibleRoles::announce(view_);
}

void HintPresenter::hide() {
    stopFollowing();
    HintPanel& panel = ensurePanel();
    fade_->stop();
    if (!panel.isTranslucent()) {
        if (!plainFade_.isActive()) plainFade_.start();
        return;
    }
    fade_->setStartValue(opacity_);
    fade_->start();
}

void HintPresenter::setOpacity(double opacity) {
    opacity_ = opacity;
    // The offscreen platform keeps no window opacity (it only warns).
    if (panel_ && QGuiApplication::platformName() != QLatin1String("offscreen")) panel_->setWindowOpacity(opacity);
}

void HintPresenter::startFollowing() {
    following_ = true;
    // A first look a frame after the show, for a move between the click and
    // now.
    const bool byMotion = motion_.start([this] { pointerMoved(); });
    followTimer_.setSingleShot(byMotion);
    followTimer_.start(followMilliseconds);
}

void HintPresenter::pointerMoved() {
    if (!following_) return;
    if (!followTimer_.isActive() || followTimer_.remainingTime() > followMilliseconds)
        followTimer_.start(followMilliseconds);
}

void HintPresenter::stopFollowing() {
    following_ = false;
    followTimer_.stop();
    motion_.stop();
}

void HintPresenter::setFollowArea(const QUuid& hintId, const QRectF& area) {
    if (hintId == shownId_ && isFollowing()) followArea_ = area;
}

void HintPresenter::clickedElsewhere(const QUuid& hintId) {
    if (hintId == shownId_ && isFollowing()) hide();
}

void HintPresenter::follow() {
    if (!panel_ || !following_) return;
    const QPointF pointer(QCursor::pos());
    if (followArea_ && !followArea_->contains(pointer)) {
        hide();
        return;
    }
    const QPoint at = placeFor(QSizeF(panel_->size()), pointer).toPoint();
    if (panel_->pos() != at) panel_->move(at);
    if (following_ && motion_.watching()) followTimer_.start(unheardMoveMilliseconds);
}

}  // namespace tipwell
