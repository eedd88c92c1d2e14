#pragma once
// A plain-text label that wraps at spaces and, where a word is wider than the
// line (a file name, another program's text), inside the word. It lays out
// and paints its text itself, also when its text can be selected, so a
// selectable label wraps the same way. Main thread only.

#include <QLabel>
#include <QString>

class QTextLayout;

namespace tipwell {

// The narrowest line width, at most `width`, at which `text` takes as many
// lines as at `width`: lines of even length, no word left alone on the last.
qreal balancedLineWidth(const QString& text, const QFont& font, qreal width);

// Never asks for more width than a character or two. With
// Qt::TextSelectableByMouse among its interaction flags, a drag selects,
// a double click selects a word, and Copy (keys or context menu) and
// Select All work; with Qt::TextSelectableByKeyboard the keys work once
// it has focus.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The selected part of the text (empty without a selection). These hide
    // QLabel's, which would read a layout this label never shows.
    bool hasSelectedText() const;
    QString selectedText() const;
    // Selects [start, start + length) of the text, clamped.
    void setSelection(int start, int length);
    // Lines of even length (balancedLineWidth) instead of full ones.
    void setBalanced(bool balanced);
    // The text's lines as laid out at the label's present width.
    QStringList shownLines() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool selectableByMouse() const;
    bool selectableByKeyboard() const;
    // Lays the text out at `width` (inside the margins); returns its height.
    qreal layOut(QTextLayout& layout, qreal width) const;
    // The text's height laid out at `width`, and the widest line's width.
    QSizeF measure(qreal width) const;
    // Where the laid-out text starts inside the widget.
    QPointF origin(qreal textHeight) const;
    // The text position nearest to a point of the widget.
    int positionAt(const QPointF& point) const;
    // The selection as [start, end), empty once the text changed under it.
    std::pair<int, int> selection() const;
    void copy() const;
    void selectAll();

    int anchor_ = 0;
    int cursor_ = 0;
    // The text the selection was made in.
    QString selectedIn_;
    bool dragging_ = false;
    bool balanced_ = false;
};

}  // namespace tipwell
