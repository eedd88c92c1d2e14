#pragma once
// A still picture of the program's hint bubble (⌥ ← and "Back") for the lesson
// card. The widget includes room for the bubble's shadow around it.

#include <QMargins>
#include <QWidget>

class QPainter;

namespace tipwell {

class LessonBubble : public QWidget {
public:
    explicit LessonBubble(QWidget* parent = nullptr);

    // The bubble itself, without its shadow.
    static QSizeF bubbleSize();
    // Where the shadow reaches beyond the bubble: the widget's extra size.
    static QMargins shadowMargins();
    static void paint(QPainter& painter, QPointF origin);

    // The whole bubble and its shadow at this opacity (the practice lesson
    // fades it).
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double opacity_ = 1;
};

}  // namespace tipwell
