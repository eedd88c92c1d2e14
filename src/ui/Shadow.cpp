#include "ui/Shadow.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tipwell::Shadow {

namespace {

// One pass of a box blur of width 2r+1 over the alpha bytes, horizontally.
void boxBlurRows(std::vector<int>& a, int w, int h, int r) {
    std::vector<int> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        int* line = a.data() + static_cast<size_t>(y) * w;
        long sum = 0;
        for (int x = -r; x <= r; ++x) sum += line[std::clamp(x, 0, w - 1)];
        for (int x = 0; x < w; ++x) {
            row[static_cast<size_t>(x)] = static_cast<int>(sum / (2 * r + 1));
            sum += line[std::min(x + r + 1, w - 1)] - line[std::max(x - r, 0)];
        }
        std::copy(row.begin(), row.end(), line);
    }
}

void transpose(std::vector<int>& a, int& w, int& h) {
    std::vector<int> t(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t[static_cast<size_t>(x) * h + y] = a[static_cast<size_t>(y) * w + x];
    a.swap(t);
    std::swap(w, h);
}

// Three box blurs approximate a Gaussian of the given sigma (in pixels).
void gaussian(std::vector<int>& a, int w, int h, double sigma) {
    if (sigma < 0.5) return;
    const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) boxBlurRows(a, w, h, r);
    transpose(a, w, h);
    for (int pass = 0; pass < 3; ++pass) boxBlurRows(a, w, h, r);
    transpose(a, w, h);
}

QByteArray keyOf(const QPainterPath& shape, const QColor& color, double radius, double ratio) {
    const QRectF box = shape.boundingRect();
    QByteArray key;
    key.reserve(64 + shape.elementCount() * 16);
    auto add = [&key](double v) { key.append(QByteArray::number(std::lround(v * 8))).append(','); };
    add(radius);
    add(ratio);
    key.append(QByteArray::number(color.rgba())).append(';');
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        add(e.x - box.left());
        add(e.y - box.top());
    }
    return key;
}

QImage render(const QPainterPath& shape, const QColor& color, double radius, double ratio) {
    const double margin = reach(radius) + 1;
    const QRectF box = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const int w = std::max(1, static_cast<int>(std::ceil(box.width() * ratio)));
    const int h = std::max(1, static_cast<int>(std::ceil(box.height() * ratio)));

    QImage alpha(w, h, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(ratio, ratio);
        p.translate(-box.topLeft());
        p.fillPath(shape, Qt::black);
    }
    std::vector<int> a(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = alpha.constScanLine(y);
        for (int x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = line[x];
    }
    gaussian(a, w, h, radius / 2 * ratio);

    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const double base = color.alphaF();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int alphaByte = static_cast<int>(std::lround(a[static_cast<size_t>(y) * w + x] * base));
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), alphaByte));
        }
    }
    out.setDevicePixelRatio(ratio);
    return out;
}

}  // namespace

QRectF bounds(const QRectF& box, double radius, QPointF offset) {
    const double margin = reach(radius) + 1;
    // The picture's size is rounded up to whole device pixels.
    return box.adjusted(-margin, -margin, margin + 1, margin + 1).translated(offset);
}

void paint(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius, QPointF offset) {
    if (shape.isEmpty() || color.alpha() == 0) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    static QHash<QByteArray, QImage> cache;
    const QByteArray key = keyOf(shape, color, radius, ratio);
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        if (cache.size() > 64) cache.clear();
        it = cache.insert(key, render(shape, color, radius, ratio));
    }
    const QRectF box = shape.boundingRect();
    const double margin = reach(radius) + 1;
    painter.drawImage(QPointF(box.left() - margin, box.top() - margin) + offset, *it);
}

}  // namespace tipwell::Shadow
