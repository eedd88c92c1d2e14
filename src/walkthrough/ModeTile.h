#pragma once
// One choice of the mode lesson: a rounded tile with the mode's name, its
// glyph and a wrapping detail; the chosen tile has an ink border and an almost
// opaque face. A click anywhere on the tile runs the action.

#include <QAbstractButton>
#include <QVariantAnimation>

#include <functional>

class QPainter;

namespace tipwell {

class ModeTile : public QAbstractButton {
public:
    static constexpr double padding = 14;
    static constexpr double spacing = 6;
    static constexpr double minHeight = 96;
    static constexpr double radius = 16;

    ModeTile(const QString& name, const QString& detail, bool strict, bool chosen, std::function<void()> action,
             QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    const QString& detail() const { return detail_; }
    bool strict() const { return strict_; }
    bool chosen() const { return chosen_; }
    // Eases to the new look over 0.15 s.
    void setChosen(bool chosen);

    // The tile's height at a width: at least 96; the name stays on one line.
    static int heightFor(const QString& detail, int width);
    // Paints the tile into `rect` with choice amount 0 (not chosen) … 1.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QString& detail, bool strict,
                      double chosen);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString name_;
    QString detail_;
    bool strict_;
    bool chosen_;
    double chosenAmount_;
    std::function<void()> action_;
    QVariantAnimation animation_;
};

}  // namespace tipwell
