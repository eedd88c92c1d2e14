#pragma once
// The small line symbols of the panel, drawn in code on a 24-unit grid and
// named like the symbols the views ask for ("bell.slash", "power", …).
// Main thread only (they paint).

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace tipwell {

namespace Symbols {
// Whether a drawing exists for the name.
bool contains(const QString& name);
// Draws the symbol into the largest square centred in `rect`. The weight
// thickens the lines as a font weight would. Unknown names draw nothing.
void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color,
           QFont::Weight weight = QFont::Normal);
// The symbol on a transparent square of `size` logical pixels.
QPixmap pixmap(const QString& name, double size, const QColor& color, qreal devicePixelRatio = 1.0,
               QFont::Weight weight = QFont::Normal);
}  // namespace Symbols

// One symbol of `size` logical pixels centred in a fixed frame; decoration
// only (clicks pass to the parent).
class SymbolView : public QWidget {
public:
    SymbolView(const QString& name, double size, const QColor& color, QSize frame, QWidget* parent = nullptr,
               QFont::Weight weight = QFont::Normal);
    void setSymbol(const QString& name);
    void setColor(const QColor& color);
    const QString& symbol() const { return name_; }
    QSize sizeHint() const override { return frame_; }
    QSize minimumSizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double size_;
    QColor color_;
    QSize frame_;
    QFont::Weight weight_;
};

}  // namespace tipwell
