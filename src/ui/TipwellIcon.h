#pragma once
// The application's own icon, drawn in code: a lemon key cap on an ink tile
// with a pointer resting on it.

#include <QIcon>
#include <QPixmap>
#include <QWidget>

class QPainter;

namespace tipwell {

namespace TipwellIcon {
// Paints the icon into `rect` (a square is expected).
void paint(QPainter& painter, const QRectF& rect);
// The icon at `size` logical pixels and the given pixel ratio.
QPixmap pixmap(int size, qreal devicePixelRatio = 1.0);
// The application icon in the usual sizes.
QIcon icon();
}  // namespace TipwellIcon

// A square view of the icon, `size` by `size`; decoration only.
class TipwellIconView : public QWidget {
public:
    explicit TipwellIconView(int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
};

}  // namespace tipwell
