#pragma once
// The one way the program draws keys: a row of key caps, with "+" between the
// leading modifier caps and after the last of them. The painter serves the
// widgets, the bubble, the panel and the share image alike, and draws every
// cap by its Linux name (KeyDisplay), whichever notation it is given.

#include <QStringList>
#include <QWidget>

#include <optional>

class QPainter;

namespace tipwell {

namespace KeyCapPainter {
// The size of one cap (without its one-pixel bottom shadow).
QSizeF size(const QString& text, bool small);
// Draws one cap with its top-left corner at `origin`; the shadow falls one
// pixel below the cap. A muted cap (a switched-off hint's) writes its name
// in the secondary text colour, as greyed texts beside it are.
void paint(QPainter& painter, QPointF origin, const QString& text, bool small, bool muted = false);
}  // namespace KeyCapPainter

namespace KeyComboPainter {
// How many leading caps are modifiers (Ctrl Alt Shift Super Fn, or their glyphs).
int leadingModifiers(const QStringList& caps);
// The row's size (without the caps' one-pixel bottom shadow).
QSizeF size(const QStringList& caps, bool small);
// Draws the row with its top-left corner at `origin`, caps centred vertically.
void paint(QPainter& painter, QPointF origin, const QStringList& caps, bool small, bool muted = false);
}  // namespace KeyComboPainter

class KeyCapView : public QWidget {
public:
    explicit KeyCapView(const QString& text = {}, bool small = false, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool small_;
};

class KeyComboView : public QWidget {
public:
    explicit KeyComboView(const QStringList& caps = {}, bool small = false, QWidget* parent = nullptr);
    // Caps of a keys text, as drawn (KeyDisplay::caps).
    static KeyComboView* fromKeys(const QString& keys, bool small, QWidget* parent = nullptr);
    // Shown by their Linux names (KeyDisplay::shownCaps).
    void setCaps(const QStringList& caps);
    // The caps of a keys text, drawn again for the new layout after a
    // keyboard layout switch.
    void setKeys(const QString& keys);
    // The caps as drawn: "Ctrl" "S".
    const QStringList& caps() const { return caps_; }
    bool isSmall() const { return small_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showCaps(QStringList shown);

    QStringList caps_;
    // The keys text the caps come from; none for caps given as they are.
    std::optional<QString> keys_;
    bool small_;
};

}  // namespace tipwell
