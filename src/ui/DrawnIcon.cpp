#include "ui/DrawnIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace tipwell {

namespace {

class DrawnIconEngine : public QIconEngine {
public:
    DrawnIconEngine(QList<int> sizes, DrawnIcon::Draw draw) : sizes_(std::move(sizes)), draw_(std::move(draw)) {
        std::sort(sizes_.begin(), sizes_.end());
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int best = bestFor(size);
        if (best <= 0) return {};
        QSize actual(best, best);
        if (actual.width() > size.width() || actual.height() > size.height()) actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const int best = bestFor(size);
        if (best <= 0 || !draw_) return {};
        QPixmap drawn = QPixmap::fromImage(draw_(best));
        const QSize actual = actualSize(size, mode, state);
        if (drawn.size() != actual) drawn = drawn.scaled(actual, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The disabled and selected looks as the toolkit makes them from one pixmap.
        if (mode != QIcon::Normal) return QIcon(drawn).pixmap(actual, mode, state);
        return drawn;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        const QSize shown = drawn.deviceIndependentSize().toSize();
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                          (rect.height() - shown.height()) / 2),
                                  shown),
                            drawn);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        // As for pixmaps added without a mode or state: listed for those only.
        if (mode != QIcon::Normal || state != QIcon::Off) return {};
        QList<QSize> list;
        for (int s : sizes_) list.append(QSize(s, s));
        return list;
    }

    QString key() const override { return QStringLiteral("tipwell-drawn"); }
    QIconEngine* clone() const override { return new DrawnIconEngine(sizes_, draw_); }

private:
    // The smallest size whose area covers the request's, else the largest,
    // as the toolkit picks among an icon's pixmaps.
    int bestFor(const QSize& size) const {
        if (sizes_.isEmpty()) return 0;
        const qint64 wanted = qint64(size.width()) * size.height();
        for (int s : sizes_) {
            if (qint64(s) * s >= wanted) return s;
        }
        return sizes_.last();
    }

    QList<int> sizes_;
    DrawnIcon::Draw draw_;
};

}  // namespace

QIcon DrawnIcon::make(QList<int> sizes, Draw draw) { return QIcon(new DrawnIconEngine(std::move(sizes), std::move(draw))); }

}  // namespace tipwell
