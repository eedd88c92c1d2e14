#pragma once
// A rounded rectangle behind a row of the walkthrough's panels: filled, and
// optionally stroked inside its edge. The row's layout goes on the box.

#include <QColor>
#include <QWidget>

#include <optional>

namespace tipwell {

class RoundedBox : public QWidget {
public:
    struct Style {
        double radius = 14;
        QColor fill;
        std::optional<QColor> stroke;  // 1 wide, inside the edge
    };

    explicit RoundedBox(Style style, QWidget* parent = nullptr);
    const Style& boxStyle() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
};

}  // namespace tipwell
