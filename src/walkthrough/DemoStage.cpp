#include "walkthrough/DemoStage.h"

#include "model/KeyDisplay.h"
#include "ui/BrandFont.h"
#include "ui/Shadow.h"
#include "ui/Theme.h"
#include "walkthrough/OnboardingFlow.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tipwell::DemoStage {

namespace {

using Colors::withAlpha;

constexpr double cardWidth = 250;
constexpr double cardPadding = 14;
constexpr double cardSpacing = 9;
constexpr double cardRadius = 18;
constexpr double rowLabelWidth = 44;
constexpr double rowSpacing = 10;
constexpr double barHeight = 10;
constexpr double captionPaddingX = 12;
constexpr double captionPaddingY = 6;

constexpr double stageWidth = 620;
constexpr double stageHeight = 380;
constexpr double stageRadius = 22;
constexpr double stageMargin = 24;
constexpr double stagePadding = 20;  // the path keeps this far from the area's edge
constexpr double stageDrop = 60;     // below the middle of the screen
constexpr double belowNotch = 240;   // the notch panel's content ends above this

constexpr double targetRadius = 10;
constexpr double pressLength = 0.2;  // the button stays down this long after the click
constexpr double trailWidth = 3;
constexpr double rippleWidth = 2.5;
constexpr double pointerPen = 1.4;
const QSizeF pointerFrame(17, 26);
const QPointF pointerOffset(8, 12);  // from the path to the pointer frame's centre
const QPointF timerOffset(44, 40);   // from the path to the timer's centre
const QPointF cardOffset(170, 96);   // from the path's end to the card's centre

struct ShadowStyle {
    double radius;
    QPointF offset;
};
constexpr ShadowStyle targetShadow{10, {0, 4}};
constexpr ShadowStyle pointerShadow{3, {0, 2}};
constexpr ShadowStyle cardShadow{22, {0, 10}};

// The light frosted material, without a blur behind it.
QColor popoverMaterial() { return withAlpha(Brand::wash(), 0.9); }
// The stage's own area: opaque enough that no window behind it reads.
QColor stageMaterial() { return withAlpha(Brand::wash(), 0.97); }

// Where the path runs: the stage area less its padding.
QRectF playArea(const QSizeF& layer) {
    return area(layer).adjusted(stagePadding, stagePadding, -stagePadding, -stagePadding);
}

QPainterPath roundedPath(const QRectF& rect, double r) {
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsulePath(const QRectF& rect) {
    return roundedPath(rect, std::min(rect.width(), rect.height()) / 2);
}

// A 1-pixel line stroked inside the shape's edge.
void strokeInside(QPainter& painter, const QRectF& rect, double r, const QColor& color, double width = 1) {
    const double inset = width / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedPath(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, r - inset)));
}

QFont targetFont() { return BrandFont::font(14, QFont::Medium); }
QFont timerFont() { return BrandFont::font(13, QFont::DemiBold); }
QFont rowLabelFont() { return BrandFont::font(12); }
QFont rowSecondsFont() { return BrandFont::font(12.5, QFont::DemiBold); }
QFont captionFont() { return BrandFont::font(12.5, QFont::DemiBold); }

QString targetText() { return QStringLiteral("‹ Back"); }

QSizeF targetSize() {
    const QFontMetricsF fm(targetFont());
    return {std::ceil(fm.horizontalAdvance(targetText())) + 28, std::ceil(fm.height()) + 14};
}

double captionTextWidth();

// The saving's figure stays with its unit and the word before it: a line
// never holds "1.6 s" alone. Where the caption takes two lines it breaks at
// its separator, which the line break then stands for: a line never ends
// with "·". Made once: it never changes.
const QString& shownCaption() {
    static const QString shown = [] {
        QString text = KeyDisplay::prose(DemoCard::caption());
        const qsizetype unit = text.lastIndexOf(u' ');
        const qsizetype figure = unit > 0 ? text.lastIndexOf(u' ', unit - 1) : -1;
        if (figure > 0) {
            text[unit] = QChar(0xA0);
            text[figure] = QChar(0xA0);
        }
        const QString separator = QStringLiteral(" · ");
        const qsizetype at = text.indexOf(separator);
        if (at > 0 && QFontMetricsF(captionFont()).horizontalAdvance(text) > captionTextWidth()) {
            text.replace(at, separator.size(), QChar(QChar::LineSeparator));
        }
        return text;
    }();
    return shown;
}

double captionTextWidth() { return cardWidth - 2 * cardPadding - 2 * captionPaddingX; }
QString mouseLabel() { return QStringLiteral("Mouse"); }
QString keysLabel() { return KeyDisplay::prose(OnboardingFlow::lessonKeys()); }

// The card's texts never change: it is measured once, not in every frame.
struct CardMeasures {
    double row = 0;          // a row's height
    double labelColumn = 0;  // wide enough for both labels: a key's Linux name may outgrow the column
    double caption = 0;      // the caption's height
    QSizeF size;
};

const CardMeasures& cardMeasures() {
    static const CardMeasures measures = [] {
        CardMeasures m;
        m.row = std::max({std::ceil(QFontMetricsF(rowLabelFont()).height()), barHeight,
                          std::ceil(QFontMetricsF(rowSecondsFont()).height())});
        const QFontMetricsF label(rowLabelFont());
        m.labelColumn = std::max({rowLabelWidth, std::ceil(label.horizontalAdvance(mouseLabel())),
                                  std::ceil(label.horizontalAdvance(keysLabel()))});
        const QRectF text = QFontMetricsF(captionFont())
                                .boundingRect(QRectF(0, 0, captionTextWidth(), 1e6),
                                              Qt::AlignHCenter | Qt::TextWordWrap, shownCaption());
        m.caption = std::ceil(text.height()) + 2 * captionPaddingY;
        m.size = QSizeF(cardWidth, 2 * cardPadding + 2 * m.row + 2 * cardSpacing + m.caption);
        return m;
    }();
    return measures;
}

// The rectangle a shape and its shadow cover.
QRectF withShadow(const QRectF& shape, const ShadowStyle& shadow) {
    return shape | Shadow::bounds(shape, shadow.radius, shadow.offset);
}

void paintTarget(QPainter& painter, const QRectF& rect, bool pressed) {
    painter.save();
    if (pressed) {
        painter.translate(rect.center());
        painter.scale(0.96, 0.96);
        painter.translate(-rect.center());
    }
    const QPainterPath shape = roundedPath(rect, targetRadius);
    Shadow::paint(painter, shape, withAlpha(Brand::ink(), 0.12), targetShadow.radius, targetShadow.offset);
    painter.fillPath(shape, popoverMaterial());
    painter.fillPath(shape, withAlpha(Qt::white, pressed ? 0.2 : 0.55));
    strokeInside(painter, rect, targetRadius, Brand::edge());
    painter.setFont(targetFont());
    painter.setPen(Brand::ink());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, targetText());
    painter.restore();
}

// In the play area's coordinates from here on: the path's own.

// How many points of the path the trail of a frame runs through after its
// start; none is drawn below two.
int trailCount(const Frame& frame) { return static_cast<int>(std::floor(frame.progress * DemoTimeline::trailPoints)); }

QPointF trailPoint(int i, const QSizeF& size) {
    return DemoTimeline::point(DemoTimeline::ease(double(i) / DemoTimeline::trailPoints), size);
}

// The trail's stretch from point `first` to point `last`, its dots' caps
// and the joins of a dot that turns a corner included.
QRectF trailBounds(const QSizeF& size, int first, int last) {
    // Spans of points, not rectangles: QRectF's union drops empty ones.
    QPointF low = trailPoint(first, size);
    QPointF high = low;
    for (int i = first + 1; i <= last; ++i) {
        const QPointF p = trailPoint(i, size);
        low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
        high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
    }
    return QRectF(low, high).adjusted(-trailWidth, -trailWidth, trailWidth, trailWidth);
}

// The trail up to its point `n` as far as it reaches into `within`: a
// growing trail changes only at its end, and dashing the whole path for a
// few new dots would cost a frame most of its time.
void paintTrail(QPainter& painter, const QSizeF& size, const Frame& frame, const QRectF& within) {
    const int n = trailCount(frame);
    if (n < 2) return;
    // The stretch starts at the first point from which the path comes near;
    // its dots keep their places through a dash offset of the length left out.
    const QRectF reach = within.adjusted(-1, -1, 1, 1);
    int first = 0;
    double skipped = 0;
    for (; first + 1 < n; ++first) {
        if (trailBounds(size, first, first + 1).intersects(reach)) break;
        skipped += QLineF(trailPoint(first, size), trailPoint(first + 1, size)).length();
    }
    QPainterPath path(trailPoint(first, size));
    for (int i = first + 1; i <= n; ++i) path.lineTo(trailPoint(i, size));
    QPen pen(withAlpha(Brand::accent(), 0.9 * frame.fade), trailWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({1 / trailWidth, 9 / trailWidth});  // dots 10 apart, in units of the width
    pen.setDashOffset(skipped / trailWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

bool rippleShows(const Frame& frame) { return frame.clickAge && *frame.clickAge < DemoTimeline::clickMark; }

double rippleRadius(double age) { return 56 * age + 8; }

QRectF rippleBounds(QPointF target, double age) {
    const double reach = rippleRadius(age) + rippleWidth / 2;
    return {target - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)};
}

void paintRipple(QPainter& painter, QPointF target, double age) {
    const double radius = rippleRadius(age);
    painter.setPen(
        QPen(withAlpha(Brand::accent(), std::clamp(1 - age / DemoTimeline::clickMark, 0.0, 1.0)), rippleWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(target, radius, radius);
}

bool timerShows(const Frame& frame) {
    return frame.elapsed > 0 && (!frame.clickAge || *frame.clickAge < DemoTimeline::clickMark);
}

QPointF pointerAt(const Frame& frame, const QSizeF& size) { return DemoTimeline::point(frame.progress, size); }

// The timer's size with a text: measured once per text, as a frame asks for
// it several times and the timer shows only the trip's tenths.
QSizeF timerSize(const QString& text) {
    static QHash<QString, QSizeF> measured;
    auto it = measured.constFind(text);
    if (it == measured.constEnd()) {
        const QFontMetricsF fm(timerFont());
        it = measured.insert(text, QSizeF(std::ceil(fm.horizontalAdvance(text)) + 18, std::ceil(fm.height()) + 8));
    }
    return *it;
}

QRectF timerRect(QPointF centre, const QString& text) {
    const QSizeF size = timerSize(text);
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

QRectF timerRect(const Frame& frame, const QSizeF& size) {
    return timerRect(pointerAt(frame, size) + timerOffset, DemoCard::secondsText(frame.elapsed));
}

void paintTimer(QPainter& painter, const QRectF& rect, const QString& text) {
    painter.fillPath(capsulePath(rect), withAlpha(Brand::ink(), 0.85));
    painter.setFont(timerFont());
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

const QPainterPath& pointerOutline() {
    static const QPainterPath path = [] {
        QPainterPath p;
        p.moveTo(0, 0);
        p.lineTo(0, 22);
        p.lineTo(5.8, 16.6);
        p.lineTo(10.2, 25.4);
        p.lineTo(14, 23.7);
        p.lineTo(9.7, 15);
        p.lineTo(16.8, 15);
        p.closeSubpath();
        return p;
    }();
    return path;
}

// The top-left corner of the pointer's 17 by 26 frame centred on `centre`:
// the pointer's tip.
QPointF pointerTip(QPointF centre) { return centre - QPointF(pointerFrame.width() / 2, pointerFrame.height() / 2); }

QRectF pointerBounds(QPointF centre) {
    const QRectF outline = pointerOutline().boundingRect().adjusted(-pointerPen / 2, -pointerPen / 2, pointerPen / 2,
                                                                    pointerPen / 2);
    return withShadow(outline, pointerShadow).translated(pointerTip(centre));
}

void paintPointer(QPainter& painter, QPointF centre) {
    painter.save();
    painter.translate(pointerTip(centre));
    Shadow::paint(painter, pointerOutline(), withAlpha(Qt::black, 0.25), pointerShadow.radius, pointerShadow.offset);
    painter.setPen(QPen(Brand::ink(), pointerPen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(pointerOutline());
    painter.restore();
}

// The card's top-left corner and its scale as it rises.
QPointF cardOrigin(QPointF target) {
    const QSizeF card = compareCardSize();
    return target + cardOffset - QPointF(card.width() / 2, card.height() / 2);
}

double cardScale(const Frame& frame) { return 0.96 + 0.04 * frame.compare; }

// A rectangle of the card's own coordinates where the card of `frame` shows it.
QRectF onCard(const QRectF& own, QPointF target, const Frame& frame) {
    const double scale = cardScale(frame);
    return {cardOrigin(target) + own.topLeft() * scale, own.size() * scale};
}

QRectF cardBounds(QPointF target, const Frame& frame) {
    return onCard(withShadow(QRectF(QPointF(0, 0), compareCardSize()), cardShadow), target, frame);
}

// Where the two rows lie on the card: all that changes as the bars grow.
QRectF barRows(QPointF target, const Frame& frame) {
    const double row = cardMeasures().row;
    return onCard(QRectF(cardPadding, cardPadding, cardWidth - 2 * cardPadding, 2 * row + cardSpacing), target, frame);
}

void paintRow(QPainter& painter, const QRectF& rect, const QString& label, double seconds, const QColor& fill,
              double share) {
    const double column = cardMeasures().labelColumn;
    painter.setFont(rowLabelFont());
    painter.setPen(Brand::muted());
    painter.drawText(QRectF(rect.left(), rect.top(), column, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);

    const QString secondsText = DemoCard::secondsText(seconds);
    const double secondsWidth = std::ceil(QFontMetricsF(rowSecondsFont()).horizontalAdvance(secondsText));
    const double barLeft = rect.left() + column + rowSpacing;
    const double barWidth = std::max(0.0, rect.right() - secondsWidth - rowSpacing - barLeft);
    const QRectF track(barLeft, rect.center().y() - barHeight / 2, barWidth, barHeight);
    painter.fillPath(capsulePath(track), withAlpha(Brand::ink(), 0.07));
    const double filled = std::max(0.0, track.width() * share);
    if (filled > 0) {
        painter.fillPath(capsulePath(QRectF(track.topLeft(), QSizeF(filled, barHeight))), fill);
    }

    painter.setFont(rowSecondsFont());
    painter.setPen(Brand::ink());
    painter.drawText(QRectF(rect.right() - secondsWidth, rect.top(), secondsWidth, rect.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, secondsText);
}

}  // namespace

QRectF area(const QSizeF& size) {
    const double w = std::max(0.0, std::min(stageWidth, size.width() - 2 * stageMargin));
    const double h = std::max(0.0, std::min(stageHeight, size.height() - 2 * stageMargin));
    const double x = (size.width() - w) / 2;
    // Below the notch panel where the screen allows, else as low as fits.
    const double y =
        std::min(std::max(size.height() / 2 - h / 2 + stageDrop, belowNotch), size.height() - h - stageMargin);
    return {x, std::max(0.0, y), w, h};
}

QRectF targetRect(const QSizeF& layer) {
    const QRectF stage = playArea(layer);
    const QPointF target = stage.topLeft() + DemoTimeline::point(1, stage.size()) + QPointF(6, 4);
    const QSizeF s = targetSize();
    return {target - QPointF(s.width() / 2, s.height() / 2), s};
}

QSizeF compareCardSize() { return cardMeasures().size; }

void paintCompareCard(QPainter& painter, QPointF origin, double bars) {
    const QRectF rect(origin, compareCardSize());
    const QPainterPath shape = roundedPath(rect, cardRadius);
    painter.save();
    Shadow::paint(painter, shape, withAlpha(Brand::ink(), 0.16), cardShadow.radius, cardShadow.offset);
    painter.fillPath(shape, popoverMaterial());
    painter.fillPath(shape, withAlpha(Qt::white, 0.55));
    strokeInside(painter, rect, cardRadius, withAlpha(Qt::white, 0.8));

    const QRectF inner = rect.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    const double row = cardMeasures().row;
    paintRow(painter, QRectF(inner.left(), inner.top(), inner.width(), row), mouseLabel(),
             DemoCard::mouseSeconds, Brand::mouseBar(), 1 * bars);
    paintRow(painter, QRectF(inner.left(), inner.top() + row + cardSpacing, inner.width(), row),
             keysLabel(), DemoCard::keysSeconds, Brand::keysBar(),
             DemoCard::keysSeconds / DemoCard::mouseSeconds * bars);

    const QRectF caption(inner.left(), inner.top() + 2 * (row + cardSpacing), inner.width(), cardMeasures().caption);
    painter.fillPath(capsulePath(caption), Brand::lemon());
    painter.setFont(captionFont());
    painter.setPen(Brand::ink());
    painter.drawText(caption.adjusted(captionPaddingX, captionPaddingY, -captionPaddingX, -captionPaddingY),
                     Qt::AlignCenter | Qt::TextWordWrap, shownCaption());
    painter.restore();
}

Frame drawn(Frame frame) {
    if (frame.clickAge) frame.clickAge = std::min(*frame.clickAge, DemoTimeline::clickMark);
    return frame;
}

bool pressed(const Frame& frame) { return frame.clickAge && *frame.clickAge < pressLength; }

void paint(QPainter& painter, const QSizeF& layer, const Frame& frame) {
    paintStill(painter, layer, pressed(frame));
    paintMoving(painter, layer, frame, QRegion(area(layer).toAlignedRect()));
}

void paintStill(QPainter& painter, const QSizeF& layer, bool pressed) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF stage = area(layer);
    painter.fillPath(roundedPath(stage, stageRadius), stageMaterial());
    strokeInside(painter, stage, stageRadius, withAlpha(Brand::ink(), 0.08));
    painter.setClipRect(stage, Qt::IntersectClip);
    paintTarget(painter, targetRect(layer), pressed);
    painter.restore();
}

void paintMoving(QPainter& painter, const QSizeF& layer, const Frame& frame, const QRegion& within) {
    const QRectF play = playArea(layer);
    const auto shows = [&](const QRectF& bounds) {
        return within.intersects(bounds.translated(play.topLeft()).toAlignedRect());
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(area(layer), Qt::IntersectClip);
    painter.translate(play.topLeft());
    const QSizeF size = play.size();
    const double base = painter.opacity();
    const QPointF target = DemoTimeline::point(1, size);
    const QPointF pointer = pointerAt(frame, size);

    if (trailCount(frame) >= 2 && shows(trailBounds(size, 0, trailCount(frame)))) {
        paintTrail(painter, size, frame, QRectF(within.boundingRect()).translated(-play.topLeft()));
    }
    if (rippleShows(frame) && shows(rippleBounds(target, *frame.clickAge))) {
        paintRipple(painter, target, *frame.clickAge);
    }
    if (timerShows(frame) && shows(timerRect(frame, size))) {
        paintTimer(painter, timerRect(frame, size), DemoCard::secondsText(frame.elapsed));
    }

    painter.setOpacity(base * frame.fade);
    if (shows(pointerBounds(pointer + pointerOffset))) paintPointer(painter, pointer + pointerOffset);

    if (frame.compare > 0 && shows(cardBounds(target, frame))) {
        const double scale = cardScale(frame);
        painter.setOpacity(base * frame.compare);
        painter.translate(cardOrigin(target));
        painter.scale(scale, scale);
        paintCompareCard(painter, QPointF(0, 0), frame.bars);
    }
    painter.restore();
}

QRegion changed(const Frame& from, const Frame& to, const QSizeF& layer) {
    const QRectF play = playArea(layer);
    const QSizeF size = play.size();
    const QRect stage = area(layer).toAlignedRect();
    QRegion region;
    // A part's rectangle in whole pixels of the layer, a pixel of its
    // antialiased edge included.
    const auto add = [&](const QRectF& bounds) {
        region += bounds.translated(play.topLeft()).adjusted(-1, -1, 1, 1).toAlignedRect() & stage;
    };

    if (pressed(from) != pressed(to)) add(withShadow(targetRect(layer), targetShadow).translated(-play.topLeft()));

    const int trailFrom = trailCount(from);
    const int trailTo = trailCount(to);
    if (from.fade == to.fade && trailTo >= trailFrom) {
        // A growing trail: its new stretch, and the last dot the old end cut.
        if (trailTo > trailFrom && trailTo >= 2) add(trailBounds(size, std::max(0, trailFrom - 1), trailTo));
    } else {
        if (trailFrom >= 2) add(trailBounds(size, 0, trailFrom));
        if (trailTo >= 2) add(trailBounds(size, 0, trailTo));
    }

    const QPointF target = DemoTimeline::point(1, size);
    const auto rippleAge = [](const Frame& frame) { return rippleShows(frame) ? frame.clickAge : std::nullopt; };
    if (rippleAge(from) != rippleAge(to)) {
        if (rippleAge(from)) add(rippleBounds(target, *from.clickAge));
        if (rippleAge(to)) add(rippleBounds(target, *to.clickAge));
    }

    const auto timer = [&](const Frame& frame) { return timerShows(frame) ? timerRect(frame, size) : QRectF(); };
    const auto timerText = [](const Frame& frame) {
        return timerShows(frame) ? DemoCard::secondsText(frame.elapsed) : QString();
    };
    if (timer(from) != timer(to) || timerText(from) != timerText(to)) {
        if (timerShows(from)) add(timer(from));
        if (timerShows(to)) add(timer(to));
    }

    if (from.progress != to.progress || from.fade != to.fade) {
        add(pointerBounds(pointerAt(from, size) + pointerOffset));
        add(pointerBounds(pointerAt(to, size) + pointerOffset));
    }

    if (from.compare != to.compare) {
        if (from.compare > 0) add(cardBounds(target, from));
        if (to.compare > 0) add(cardBounds(target, to));
    } else if (from.bars != to.bars && to.compare > 0) {
        add(barRows(target, to));
    }
    return region;
}

QStringList captionLines() {
    QTextLayout layout(shownCaption(), captionFont());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(captionTextWidth());
        lines.append(layout.text().mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

}  // namespace tipwell::DemoStage
