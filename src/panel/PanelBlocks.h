#pragma once
// The panel's small building blocks: the section heading, the square symbol
// button, the number tile and the filled capsule button, with the plain
// pieces they and the pages share (rounded surfaces, text buttons, plain-text
// labels, the switch). Every text shown here is plain text, never markup.
// Main thread only.

#include "ui/WrappingLabel.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

namespace tipwell {

// The colour of a widget's text.
void setTextColor(QWidget* widget, const QColor& color);

// A tooltip that shows `text` literally, whatever markup it holds.
QString plainToolTip(const QString& text);

// A plain-text label in the panel's font at `size` logical pixels.
QLabel* makeLabel(const QString& text, double size, QFont::Weight weight, const QColor& color,
                  QWidget* parent = nullptr);
// The same, wrapping onto as many lines as it needs (long words break too).
QLabel* makeWrappingLabel(const QString& text, double size, QFont::Weight weight, const QColor& color,
                          QWidget* parent = nullptr);

// A filled rounded rectangle behind its children.
class Surface : public QWidget {
public:
    Surface(double radius, const QColor& fill, QWidget* parent = nullptr);
    void setFill(const QColor& fill);
    const QColor& fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    QColor fill_;
};

// The small upper-case heading of a section.
class SectionLabel : public QLabel {
public:
    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);
    void setSectionText(const QString& text);
};

// A square button drawn only by its symbol; the whole square is clickable.
class IconButton : public QAbstractButton {
public:
    IconButton(const QString& icon, const QString& help, std::function<void()> action = {},
               QWidget* parent = nullptr);
    const QString& icon() const { return icon_; }
    // The clickable square; 22 unless a view asks for another size.
    void setFrameSide(int side);
    QSize sizeHint() const override { return {side_, side_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    int side_ = 22;
};

// A number above its name on a rounded tile that takes the width offered.
class StatTile : public Surface {
public:
    StatTile(int value, const QString& label, QWidget* parent = nullptr);
    void setValue(int value);
    int value() const { return value_; }
    QString valueText() const;
    QString labelText() const;

private:
    int value_;
    QLabel* number_;
    QLabel* label_;
};

// A button drawn as a filled accent capsule with a white title; the fill
// dims while the button is held down.
class PillButton : public QAbstractButton {
public:
    explicit PillButton(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The capsule's fill for the pressed state.
    static QColor fillColor(bool pressed);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button drawn only by its one-line title.
class TextButton : public QAbstractButton {
public:
    TextButton(const QString& title, double size, QFont::Weight weight, const QColor& color,
               QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// One line of plain text, cut short with "…" when the width runs out; it
// never asks for more width than it is given.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(const QString& text, double size, QFont::Weight weight, const QColor& color,
                QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

// A switch without a label, tinted with the accent colour when on; disabled,
// it is grey and faint in either state.
class Switch : public QAbstractButton {
public:
    enum class Size { small, mini };
    static constexpr double disabledOpacity = 0.6;
    explicit Switch(Size size = Size::small, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Size size_;
};

}  // namespace tipwell
