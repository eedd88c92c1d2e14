#pragma once
// The lesson card's large key cap: a 48 by 48 face on a raised base, wider
// when the key's name needs it ("Super"). Lit, the face turns lemon and sinks
// by 2 while the base's lower edge stays put, so the key looks pressed; the
// change springs. The key is shown by its Linux name (KeyDisplay::capName).

#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace tipwell {

class LessonKeyCap : public QWidget {
public:
    static constexpr double side = 48;
    static constexpr double radius = 11;
    // How far the base shows below an unlit face.
    static constexpr double baseDrop = 3;
    static constexpr double litSink = 2;

    LessonKeyCap(const QString& text, bool lit, QWidget* parent = nullptr);

    // The key's name as shown.
    const QString& text() const { return text_; }
    bool lit() const { return lit_; }
    // Springs to the new state.
    void setLit(bool lit);

    // Paints the cap at `origin` with press amount 0 (unlit) … 1 (lit); a
    // spring may carry it slightly past either end.
    static void paint(QPainter& painter, QPointF origin, const QString& text, double pressed);
    // The face's rectangle at a press amount, for a cap at the origin.
    static QRectF faceRect(double pressed, double width = side);
    static QRectF baseRect(double pressed, double width = side);
    // The face's width for a key name: the side, or the name and its margins.
    static double faceWidth(const QString& text);

    // The face plus the base below it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool lit_;
    double pressed_;
    QVariantAnimation animation_;
};

}  // namespace tipwell
