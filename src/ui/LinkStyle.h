#pragma once
// The walkthrough's secondary button: its label alone, muted, in 12.5 medium;
// pressed, it dims to 0.6. The whole padded rectangle takes clicks.

#include <QAbstractButton>
#include <QColor>

class QPainter;

namespace tipwell {

struct LinkStyle {
    bool dark = false;  // the button sits on a dark surface

    QColor color() const;  // Brand.onDarkSecondary on dark, else Brand.muted
    static QFont font();   // 12.5 medium
    static constexpr double paddingY = 4;

    static QSizeF size(const QString& label);
    void paint(QPainter& painter, const QRectF& rect, const QString& label, bool pressed) const;
};

class LinkStyleButton : public QAbstractButton {
public:
    LinkStyleButton(const QString& label, LinkStyle style, QWidget* parent = nullptr);

    const LinkStyle& linkStyle() const { return style_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LinkStyle style_;
};

}  // namespace tipwell
