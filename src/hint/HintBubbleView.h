#pragma once
// The card of the hint bubble: the keys as caps, then the hint's text and,
// when known, the application's name, on a white rounded card with a hairline
// edge and a soft shadow, inside a transparent margin that the placement rule
// counts on. Text from other programs and packs is drawn as plain text and
// elided when the card would be wider than `maxCardWidth`.

#include "model/ElementInfo.h"

#include <QPainterPath>
#include <QWidget>

namespace tipwell {

class HintBubbleView : public QWidget {
public:
    // The transparent margin around the card.
    static constexpr double margin = 32;

    explicit HintBubbleView(QWidget* parent = nullptr);

    // The hint and the widest the card may be (unbounded when not positive).
    void setHint(const Hint& hint, double maxCardWidth = 0);
    const Hint& hint() const { return hint_; }
    // Draws the shadow (only where the window can be see-through).
    void setShadow(bool shadow);

    // The card's rectangle inside the view, and its outline.
    QRectF cardRect() const;
    QPainterPath cardShape() const;
    // The caps and texts as drawn: keys by their Linux names, the text elided
    // when the card is capped.
    const QStringList& shownCaps() const { return caps_; }
    const QString& shownText() const { return shownText_; }
    const QString& shownAppName() const { return shownApp_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutCard();
    // The space between the keys and the text.
    double gap() const;

    Hint hint_;
    QStringList caps_;
    QString shownText_;
    QString shownApp_;
    bool hasColumn_ = false;
    QSizeF capsSize_;
    double columnWidth_ = 0;
    QSizeF cardSize_;
    bool shadow_ = true;
};

}  // namespace tipwell
