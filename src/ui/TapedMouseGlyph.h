#pragma once
// The mode tiles' glyph: a computer mouse under tape, drawn in code. Strict
// tapes it down with a cross of two strips ("MarkStrict"); Relaxed with one
// loose strip ("MarkRelaxed").

#include <QWidget>

class QPainter;

namespace tipwell {

class TapedMouseGlyph : public QWidget {
public:
    static constexpr double width = 26;
    static constexpr double height = 30;

    explicit TapedMouseGlyph(bool strict, QWidget* parent = nullptr);

    bool strict() const { return strict_; }
    void setStrict(bool strict);

    // The drawing scaled to fit `rect` with its aspect kept, centred.
    static void paint(QPainter& painter, const QRectF& rect, bool strict);

    QSize sizeHint() const override { return {static_cast<int>(width), static_cast<int>(height)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool strict_;
};

}  // namespace tipwell
