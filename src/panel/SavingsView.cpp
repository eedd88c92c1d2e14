#include "panel/SavingsView.h"

#include "app/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

const QString& dash() {
    static const QString text = QStringLiteral("–");
    return text;
}

}  // namespace

QString durationText(double seconds) {
    return std::isfinite(seconds) ? Duration::text(seconds) : dash();
}

QString countText(qint64 count, const QLocale& locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(count);
}

namespace Percent {

QString text(double fraction) {
    const double percent = std::round(fraction * 100);
    // 2^63 itself does not fit; every double below it does.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(percent) || percent >= limit || percent < -limit) {
        return dash();
    }
    return QString::number(static_cast<qint64>(percent)) + QLatin1Char('%');
}

QString text(const std::optional<double>& fraction) {
    return fraction ? text(*fraction) : dash();
}

}  // namespace Percent

WeekBars::WeekBars(double height, double barWidth, QWidget* parent)
    : QWidget(parent), height_(height), barWidth_(barWidth) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WeekBars::setScores(const Scores& scores) {
    if (scores_ == scores) {
        return;
    }
    scores_ = scores;
    updateGeometry();
    update();
}

QSize WeekBars::sizeHint() const {
    const QSizeF s = size(scores_.size(), height_, barWidth_);
    return {qCeil(s.width()), qCeil(s.height())};
}

QSizeF WeekBars::size(qsizetype count, double height, double barWidth) {
    if (count <= 0) {
        return {0, height};
    }
    const double n = static_cast<double>(count);
    return {n * barWidth + (n - 1) * 0.6 * barWidth, height};
}

std::optional<double> WeekBars::fillHeight(const std::optional<double>& score, double height, double barWidth) {
    if (!score || std::isnan(*score)) {
        return std::nullopt;
    }
    // A hand-edited score outside 0...1 still stays inside its track.
    const double fraction = std::clamp(*score, 0.0, 1.0);
    return std::min(height, std::max(fraction * height, barWidth));
}

void WeekBars::paint(QPainter& painter, QPointF origin, const Scores& scores, double height, double barWidth) {
    const double radius = 0.5 * barWidth;
    QColor faded = Theme::accent();
    faded.setAlphaF(0.35f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    double x = origin.x();
    for (qsizetype i = 0; i < scores.size(); ++i) {
        const QRectF track(x, origin.y(), barWidth, height);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, radius, radius);
        painter.fillPath(trackPath, Theme::hairline());
        if (const auto fill = fillHeight(scores[i], height, barWidth)) {
            QPainterPath fillPath;
            fillPath.addRoundedRect(QRectF(x, track.bottom() - *fill, barWidth, *fill), radius, radius);
            painter.fillPath(fillPath, i == scores.size() - 1 ? Theme::accent() : faded);
        }
        x += 1.6 * barWidth;
    }
    painter.restore();
}

void WeekBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPointF(0, 0), scores_, height_, barWidth_);
}

}  // namespace tipwell
