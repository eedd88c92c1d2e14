#pragma once
// The walkthrough's main button: a capsule of one colour with a label that
// never wraps or truncates; pressed, the fill dims to 0.85 and the button
// shrinks to 0.97 about its centre.

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>

class QPainter;

namespace tipwell {

struct PillStyle {
    QColor fill;
    QColor text;

    static QFont font();  // 13.5 semibold
    static constexpr double paddingX = 20;
    static constexpr double paddingY = 9;

    // The capsule's size for a label.
    static QSizeF size(const QString& label);
    // The capsule filling `rect`.
    static QPainterPath capsule(const QRectF& rect);
    void paint(QPainter& painter, const QRectF& rect, const QString& label, bool pressed) const;
};

class PillStyleButton : public QAbstractButton {
public:
    PillStyleButton(const QString& label, PillStyle style, QWidget* parent = nullptr);

    const PillStyle& pillStyle() const { return style_; }
    void setPillStyle(PillStyle style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Only the capsule takes clicks.
    bool hitButton(const QPoint& pos) const override;

private:
    PillStyle style_;
};

}  // namespace tipwell
