#include "ui/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>

namespace tipwell {

namespace {

// What a drawing gets: the painter already maps the 24 × 24 grid onto the
// target square; `line` is the stroke width in grid units for the weight.
struct Canvas {
    QPainter& painter;
    QColor color;
    double line;

    QPainterPath outline(const QPainterPath& path, double width) const {
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        return stroker.createStroke(path);
    }
    void stroke(const QPainterPath& path) const { painter.fillPath(outline(path, line).simplified(), color); }
    void fill(const QPainterPath& path) const { painter.fillPath(path, color); }
};

using Drawing = void (*)(const Canvas&);

double lineWidth(QFont::Weight weight) {
    if (weight >= QFont::Bold) return 2.9;
    if (weight >= QFont::DemiBold) return 2.6;
    if (weight >= QFont::Medium) return 2.35;
    return 2.1;
}

// A four-pointed star with slightly full sides.
QPainterPath star(QPointF c, double r) {
    const double k = r * 0.18;
    QPainterPath p;
    p.moveTo(c.x(), c.y() - r);
    p.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    p.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    p.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    p.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    p.closeSubpath();
    return p;
}

// A filled arrow head with its tip at `tip`, pointing along `angle` degrees
// (0 = right, 90 = down).
QPainterPath arrowHead(QPointF tip, double angle, double length, double width) {
    const double a = angle * M_PI / 180.0;
    const QPointF dir(std::cos(a), std::sin(a));
    const QPointF normal(-dir.y(), dir.x());
    const QPointF base = tip - dir * length;
    QPainterPath p;
    p.moveTo(tip);
    p.lineTo(base + normal * (width / 2));
    p.lineTo(base - normal * (width / 2));
    p.closeSubpath();
    return p;
}

void bellSlash(const Canvas& c) {
    QPainterPath bell;
    bell.moveTo(6.5, 16.5);
    bell.lineTo(6.5, 11);
    bell.cubicTo(6.5, 7.6, 8.9, 5.2, 12, 5.2);
    bell.cubicTo(15.1, 5.2, 17.5, 7.6, 17.5, 11);
    bell.lineTo(17.5, 16.5);
    bell.moveTo(4.5, 17);
    bell.lineTo(19.5, 17);
    bell.moveTo(12, 5.2);
    bell.lineTo(12, 3.6);
    bell.moveTo(10, 19.6);
    bell.quadTo(12, 21.6, 14, 19.6);
    QPainterPath slash;
    slash.moveTo(4, 3.5);
    slash.lineTo(20.5, 20.5);
    // The slash cuts a gap through the bell so that both stay readable.
    const QPainterPath cut = c.outline(slash, c.line * 2.6);
    c.fill(c.outline(bell, c.line).simplified().subtracted(cut));
    c.stroke(slash);
}

void scope(const Canvas& c) {
    QPainterPath p;
    p.addEllipse(QPointF(12, 12), 7, 7);
    p.moveTo(12, 2.5);
    p.lineTo(12, 7.5);
    p.moveTo(12, 16.5);
    p.lineTo(12, 21.5);
    p.moveTo(2.5, 12);
    p.lineTo(7.5, 12);
    p.moveTo(16.5, 12);
    p.lineTo(21.5, 12);
    c.stroke(p);
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 12), 1.4, 1.4);
    c.fill(dot);
}

void graduationCap(const Canvas& c) {
    QPainterPath p;
    p.moveTo(12, 4.5);
    p.lineTo(22, 9.2);
    p.lineTo(12, 13.9);
    p.lineTo(2, 9.2);
    p.closeSubpath();
    p.moveTo(6, 11.4);
    p.lineTo(6, 16);
    p.cubicTo(6, 17.8, 9, 19.3, 12, 19.3);
    p.cubicTo(15, 19.3, 18, 17.8, 18, 16);
    p.lineTo(18, 11.4);
    p.moveTo(21.5, 9.6);
    p.lineTo(21.5, 15.5);
    c.stroke(p);
}

void sparkles(const Canvas& c) {
    QPainterPath p = star(QPointF(9.5, 14), 7.5);
    p.addPath(star(QPointF(18.5, 5.5), 3.6));
    p.addPath(star(QPointF(19, 16.5), 2.6));
    c.fill(p);
}

void sliders(const Canvas& c) {
    // Three rails, each broken by a round knob.
    const struct {
        double y;
        double knob;
    } rails[] = {{5.5, 15.5}, {12, 8}, {18.5, 13.5}};
    const double r = 2.3;
    QPainterPath p;
    for (const auto& rail : rails) {
        p.moveTo(3, rail.y);
        p.lineTo(rail.knob - r - 1.2, rail.y);
        p.moveTo(rail.knob + r + 1.2, rail.y);
        p.lineTo(21, rail.y);
        p.addEllipse(QPointF(rail.knob, rail.y), r, r);
    }
    c.stroke(p);
}

void circleArrows(const Canvas& c) {
    const QRectF circle(4.5, 4.5, 15, 15);
    QPainterPath p;
    // Upper arc, left to right over the top; lower arc, right to left.
    p.arcMoveTo(circle, 165);
    p.arcTo(circle, 165, -125);
    p.arcMoveTo(circle, -15);
    p.arcTo(circle, -15, -125);
    c.stroke(p);
    const double len = 3.6 + c.line * 0.6;
    const double wid = 4.6 + c.line * 0.8;
    auto pointAt = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        return QPointF(12 + 7.5 * std::cos(a), 12 - 7.5 * std::sin(a));
    };
    // Heads point along the direction of travel (clockwise on screen).
    QPainterPath heads = arrowHead(pointAt(40) + QPointF(1.3, 1.6), 55, len, wid);
    heads.addPath(arrowHead(pointAt(220) + QPointF(-1.3, -1.6), 235, len, wid));
    c.fill(heads);
}

void power(const Canvas& c) {
    const QRectF circle(4, 5, 16, 16);
    QPainterPath p;
    p.arcMoveTo(circle, 55);
    p.arcTo(circle, 55, -290);  // clockwise from the top right round to the top left
    p.moveTo(12, 3);
    p.lineTo(12, 12);
    c.stroke(p);
}

void lockFill(const Canvas& c) {
    QPainterPath body;
    body.addRoundedRect(QRectF(5, 10.5, 14, 11), 2.2, 2.2);
    c.fill(body);
    QPainterPath shackle;
    shackle.moveTo(8.2, 11);
    shackle.lineTo(8.2, 7.8);
    shackle.cubicTo(8.2, 5.4, 9.9, 3.6, 12, 3.6);
    shackle.cubicTo(14.1, 3.6, 15.8, 5.4, 15.8, 7.8);
    shackle.lineTo(15.8, 11);
    c.stroke(shackle);
}

// The names and their drawings. Views that need another symbol add its
// drawing above and its entry here.
const QHash<QString, Drawing>& drawings() {
    static const QHash<QString, Drawing> table{
        {QStringLiteral("bell.slash"), bellSlash},
        {QStringLiteral("scope"), scope},
        {QStringLiteral("graduationcap"), graduationCap},
        {QStringLiteral("sparkles"), sparkles},
        {QStringLiteral("slider.horizontal.3"), sliders},
        {QStringLiteral("arrow.triangle.2.circlepath"), circleArrows},
        {QStringLiteral("power"), power},
        {QStringLiteral("lock.fill"), lockFill},
    };
    return table;
}

// The drawings of the pack pages, at the end of this file.
Drawing packPageDrawing(const QString& name);

Drawing drawingFor(const QString& name) {
    const Drawing drawing = drawings().value(name, nullptr);
    return drawing ? drawing : packPageDrawing(name);
}

}  // namespace

namespace Symbols {

bool contains(const QString& name) {
    return drawingFor(name) != nullptr;
}

void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color, QFont::Weight weight) {
    const Drawing drawing = drawingFor(name);
    const double side = std::min(rect.width(), rect.height());
    if (!drawing || side <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.translate(rect.center());
    painter.scale(side / 24.0, side / 24.0);
    painter.translate(-12, -12);
    drawing(Canvas{painter, color, lineWidth(weight)});
    painter.restore();
}

QPixmap pixmap(const QString& name, double size, const QColor& color, qreal devicePixelRatio, QFont::Weight weight) {
    const int side = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&pixmap);
    paint(painter, name, QRectF(0, 0, size, size), color, weight);
    return pixmap;
}

}  // namespace Symbols

SymbolView::SymbolView(const QString& name, double size, const QColor& color, QSize frame, QWidget* parent,
                       QFont::Weight weight)
    : QWidget(parent), name_(name), size_(size), color_(color), frame_(frame), weight_(weight) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(frame);
}

void SymbolView::setSymbol(const QString& name) {
    if (name_ != name) {
        name_ = name;
        update();
    }
}

void SymbolView::setColor(const QColor& color) {
    if (color_ != color) {
        color_ = color;
        update();
    }
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(QPointF(0, 0), QSizeF(size_, size_));
    Symbols::paint(painter, name_, box.translated(QRectF(rect()).center() - box.center()), color_, weight_);
}

}  // namespace tipwell

// ---------------------------------------------------------------------------
// Symbols of the pack pages: chevrons, links, the delete button, the note and
// the tiles that stand in for an application's icon.
// ---------------------------------------------------------------------------

namespace tipwell {

namespace {

void chevronLeft(const Canvas& c) {
    QPainterPath p;
    p.moveTo(15, 4.5);
    p.lineTo(8, 12);
    p.lineTo(15, 19.5);
    c.stroke(p);
}

void chevronRight(const Canvas& c) {
    QPainterPath p;
    p.moveTo(9, 4.5);
    p.lineTo(16, 12);
    p.lineTo(9, 19.5);
    c.stroke(p);
}

void plus(const Canvas& c) {
    QPainterPath p;
    p.moveTo(12, 4);
    p.lineTo(12, 20);
    p.moveTo(4, 12);
    p.lineTo(20, 12);
    c.stroke(p);
}

// An open-topped tray with an arrow through its mouth.
QPainterPath tray() {
    QPainterPath p;
    p.moveTo(8.5, 9.5);
    p.lineTo(6.5, 9.5);
    p.quadTo(5, 9.5, 5, 11);
    p.lineTo(5, 19.5);
    p.quadTo(5, 21, 6.5, 21);
    p.lineTo(17.5, 21);
    p.quadTo(19, 21, 19, 19.5);
    p.lineTo(19, 11);
    p.quadTo(19, 9.5, 17.5, 9.5);
    p.lineTo(15.5, 9.5);
    return p;
}

void squareArrowUp(const Canvas& c) {
    QPainterPath p = tray();
    p.moveTo(12, 15);
    p.lineTo(12, 3);
    p.moveTo(8.5, 6.5);
    p.lineTo(12, 3);
    p.lineTo(15.5, 6.5);
    c.stroke(p);
}

void squareArrowDown(const Canvas& c) {
    QPainterPath p = tray();
    p.moveTo(12, 2.5);
    p.lineTo(12, 14.5);
    p.moveTo(8.5, 11);
    p.lineTo(12, 14.5);
    p.lineTo(15.5, 11);
    c.stroke(p);
}

void uturnBackward(const Canvas& c) {
    QPainterPath p;
    p.moveTo(9, 19.5);
    p.lineTo(14.5, 19.5);
    p.arcTo(QRectF(9.5, 9, 10.5, 10.5), -90, 180);
    p.lineTo(4.5, 9);
    p.moveTo(8.5, 5);
    p.lineTo(4.5, 9);
    p.lineTo(8.5, 13);
    c.stroke(p);
}

void trash(const Canvas& c) {
    QPainterPath p;
    p.moveTo(3, 6);
    p.lineTo(21, 6);
    p.moveTo(9, 6);
    p.lineTo(9, 3.8);
    p.quadTo(9, 2.5, 10.3, 2.5);
    p.lineTo(13.7, 2.5);
    p.quadTo(15, 2.5, 15, 3.8);
    p.lineTo(15, 6);
    p.moveTo(5.2, 6);
    p.lineTo(6.1, 19.8);
    p.quadTo(6.2, 21.5, 7.9, 21.5);
    p.lineTo(16.1, 21.5);
    p.quadTo(17.8, 21.5, 17.9, 19.8);
    p.lineTo(18.8, 6);
    p.moveTo(10, 10);
    p.lineTo(10, 17.5);
    p.moveTo(14, 10);
    p.lineTo(14, 17.5);
    c.stroke(p);
}

void infoCircle(const Canvas& c) {
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 9, 9);
    ring.moveTo(12, 11);
    ring.lineTo(12, 16.5);
    c.stroke(ring);
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 7.6), 1.35, 1.35);
    c.fill(dot);
}

void macWindow(const Canvas& c) {
    QPainterPath p;
    p.addRoundedRect(QRectF(3, 4.5, 18, 15), 2.5, 2.5);
    p.moveTo(3, 9);
    p.lineTo(21, 9);
    c.stroke(p);
}

void appDashed(const Canvas& c) {
    QPainterPath square;
    square.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 4.5, 4.5);
    QPainterPathStroker stroker;
    stroker.setWidth(c.line);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Dash lengths are in units of the line width.
    stroker.setDashPattern(QList<qreal>{2.6 / c.line , 1.9 / c.line });
    c.fill(stroker.createStroke(square).simplified());
}

void squareOnSquare(const Canvas& c) {
    QPainterPath front;
    front.addRoundedRect(QRectF(3, 8, 13, 13), 2.5, 2.5);
    QPainterPath back;
    back.addRoundedRect(QRectF(8, 3, 13, 13), 2.5, 2.5);
    // The back square shows only where the front one does not cover it.
    QPainterPath cover;
    cover.addRoundedRect(QRectF(3, 8, 13, 13).adjusted(-c.line, -c.line, c.line, c.line), 3.5, 3.5);
    c.fill(c.outline(back, c.line).simplified().subtracted(cover));
    c.stroke(front);
}

Drawing packPageDrawing(const QString& name) {
    static const QHash<QString, Drawing> table{
        {QStringLiteral("chevron.left"), chevronLeft},
        {QStringLiteral("chevron.right"), chevronRight},
        {QStringLiteral("plus"), plus},
        {QStringLiteral("square.and.arrow.up"), squareArrowUp},
        {QStringLiteral("square.and.arrow.down"), squareArrowDown},
        {QStringLiteral("arrow.uturn.backward"), uturnBackward},
        {QStringLiteral("trash"), trash},
        {QStringLiteral("info.circle"), infoCircle},
        {QStringLiteral("macwindow"), macWindow},
        {QStringLiteral("app.dashed"), appDashed},
        {QStringLiteral("square.on.square"), squareOnSquare},
    };
    return table.value(name, nullptr);
}

}  // namespace

}  // namespace tipwell
