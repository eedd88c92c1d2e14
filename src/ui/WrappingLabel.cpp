#include "ui/WrappingLabel.h"

#include "ui/LineBreaks.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

QTextOption wrappingOption(Qt::Alignment alignment) {
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// QTextLayout breaks lines only at a line separator: a line feed would be
// drawn as a space. One character for one, so positions in the text and in
// the layout stay the same.
QString withLineSeparators(QString text) {
    text.replace(QChar(u'\n'), QChar::LineSeparator);
    return text;
}

int lineCount(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(withLineSeparators(text), font);
    layout.setTextOption(wrappingOption(Qt::AlignLeft));
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

}  // namespace

qreal balancedLineWidth(const QString& text, const QFont& font, qreal width) {
    const int lines = lineCount(text, font, width);
    if (lines <= 1) return width;
    // Fewer lines never come back as the width shrinks: halve the gap
    // between a width that keeps the count and one that does not.
    qreal keeps = width;
    qreal breaks = width / lines;
    while (keeps - breaks > 1) {
        const qreal middle = (keeps + breaks) / 2;
        (lineCount(text, font, middle) == lines ? keeps : breaks) = middle;
    }
    return std::ceil(keeps);
}

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

bool WrappingLabel::selectableByMouse() const {
    return textInteractionFlags() & Qt::TextSelectableByMouse;
}

bool WrappingLabel::selectableByKeyboard() const {
    return textInteractionFlags() & Qt::TextSelectableByKeyboard;
}

void WrappingLabel::setBalanced(bool balanced) {
    if (balanced_ != balanced) {
        balanced_ = balanced;
        update();
    }
}

qreal WrappingLabel::layOut(QTextLayout& layout, qreal width) const {
    layout.setText(withLineSeparators(text()));
    layout.setFont(font());
    layout.setTextOption(wrappingOption(alignment()));
    // Balanced lines keep to the side the text is aligned to.
    // Otherwise narrowed only as far as keeps a word from standing alone on
    // the last line.
    const qreal used = balanced_                        ? balancedLineWidth(text(), font(), width)
                       : text().contains(QChar(u'\n')) ? width
                                                         : LineBreaks::paragraphWidth(layout, text(), width);
    const qreal left = alignment() & Qt::AlignRight ? width - used : alignment() & Qt::AlignHCenter ? (width - used) / 2 : 0;
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(used);
        line.setPosition(QPointF(left, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QStringList WrappingLabel::shownLines() const {
    const QMargins m = contentsMargins();
    QTextLayout layout;
    layOut(layout, std::max(1, width() - m.left() - m.right()));
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << layout.text().mid(line.textStart(), line.textLength()).trimmed();
    }
    return lines;
}

QSizeF WrappingLabel::measure(qreal width) const {
    QTextLayout layout;
    const qreal height = layOut(layout, width);
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i) widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return {widest, height};
}

int WrappingLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const qreal inner = std::max(1, width - m.left() - m.right());
    return static_cast<int>(std::ceil(measure(inner).height())) + m.top() + m.bottom();
}

QSize WrappingLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    const int extra = m.left() + m.right();
    const int natural = static_cast<int>(std::ceil(measure(QWIDGETSIZE_MAX / 2.0).width()));
    int w = 0;
    if (testAttribute(Qt::WA_LaidOut) && isVisible()) {
        // The height for the width the layout gave, for containers that do
        // not ask for height-for-width.
        w = std::max(1, width() - extra);
    } else {
        // Before it shows, QLabel's choice: at most 80 average characters,
        // narrower while that still leaves few lines.
        const int line = fontMetrics().lineSpacing();
        w = std::max(1, std::min(fontMetrics().averageCharWidth() * 80, maximumWidth()) - extra);
        QSizeF at = measure(w);
        if (at.height() < 4 * line && at.width() > w / 2.0) {
            w = std::max(1, w / 2);
            at = measure(w);
        }
        if (at.height() < 2 * line && at.width() > w / 4.0) w = std::max(1, w / 4);
    }
    return {std::min(natural, w) + extra, heightForWidth(w + extra)};
}

QSize WrappingLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().averageCharWidth() * 2 + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

void WrappingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (event->oldSize().width() != width() && heightForWidth(width()) != height()) updateGeometry();
}

QPointF WrappingLabel::origin(qreal textHeight) const {
    const QRect area = contentsRect();
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter) top += (area.height() - textHeight) / 2;
    else if (alignment() & Qt::AlignBottom) top += area.height() - textHeight;
    return {qreal(area.left()), top};
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QTextLayout layout;
    const qreal height = layOut(layout, contentsRect().width());
    QPainter painter(this);
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
                                       : hasFocus() ? QPalette::Active
                                                    : QPalette::Inactive;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    QList<QTextLayout::FormatRange> ranges;
    const auto [start, end] = selection();
    if (start < end) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = end - start;
        range.format.setBackground(palette().brush(group, QPalette::Highlight));
        range.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        ranges << range;
    }
    layout.draw(&painter, origin(height), ranges);
}

// Selection

std::pair<int, int> WrappingLabel::selection() const {
    if (selectedIn_ != text()) return {0, 0};
    const int length = int(text().size());
    const int a = std::clamp(anchor_, 0, length);
    const int b = std::clamp(cursor_, 0, length);
    return {std::min(a, b), std::max(a, b)};
}

bool WrappingLabel::hasSelectedText() const {
    const auto [start, end] = selection();
    return start < end;
}

QString WrappingLabel::selectedText() const {
    const auto [start, end] = selection();
    return text().mid(start, end - start);
}

void WrappingLabel::setSelection(int start, int length) {
    selectedIn_ = text();
    anchor_ = start;
    cursor_ = start + length;
    update();
}

void WrappingLabel::selectAll() {
    setSelection(0, int(text().size()));
}

void WrappingLabel::copy() const {
    if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
}

int WrappingLabel::positionAt(const QPointF& point) const {
    QTextLayout layout;
    const qreal height = layOut(layout, contentsRect().width());
    const QPointF p = point - origin(height);
    if (layout.lineCount() == 0 || p.y() < 0) return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (p.y() < line.y() + line.height()) return line.xToCursor(p.x());
    }
    return int(text().size());
}

void WrappingLabel::mousePressEvent(QMouseEvent* event) {
    if (!selectableByMouse() || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    const int position = positionAt(event->position());
    if (!(event->modifiers() & Qt::ShiftModifier) || selectedIn_ != text()) anchor_ = position;
    cursor_ = position;
    selectedIn_ = text();
    dragging_ = true;
    update();
    event->accept();
}

void WrappingLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    cursor_ = positionAt(event->position());
    update();
    event->accept();
}

void WrappingLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    // What is selected is also X11's primary selection, as in any text field.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection()) clipboard->setText(selectedText(), QClipboard::Selection);
    event->accept();
}

void WrappingLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!selectableByMouse() || event->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    const QString shown = text();
    const int position = positionAt(event->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, shown);
    words.setPosition(position);
    const int start = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                          ? position
                          : int(words.toPreviousBoundary());
    words.setPosition(position);
    const int end = int(words.toNextBoundary());
    setSelection(std::max(0, start), std::max(0, (end < 0 ? int(shown.size()) : end) - std::max(0, start)));
    event->accept();
}

bool WrappingLabel::event(QEvent* event) {
    // Copy and Select All belong to the label while it has focus, not to a
    // shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && (selectableByMouse() || selectableByKeyboard())) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QLabel::event(event);
}

void WrappingLabel::keyPressEvent(QKeyEvent* event) {
    if (selectableByMouse() || selectableByKeyboard()) {
        if (event->matches(QKeySequence::Copy)) {
            copy();
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::SelectAll)) {
            selectAll();
            event->accept();
            return;
        }
    }
    if (selectableByKeyboard()) {
        const int length = int(text().size());
        if (selectedIn_ != text()) {
            anchor_ = cursor_ = 0;
            selectedIn_ = text();
        }
        if (event->matches(QKeySequence::SelectNextChar)) {
            cursor_ = std::min(length, std::clamp(cursor_, 0, length) + 1);
        } else if (event->matches(QKeySequence::SelectPreviousChar)) {
            cursor_ = std::max(0, std::clamp(cursor_, 0, length) - 1);
        } else if (event->matches(QKeySequence::SelectStartOfDocument)) {
            cursor_ = 0;
        } else if (event->matches(QKeySequence::SelectEndOfDocument)) {
            cursor_ = length;
        } else {
            QLabel::keyPressEvent(event);
            return;
        }
        update();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void WrappingLabel::contextMenuEvent(QContextMenuEvent* event) {
    if (!selectableByMouse()) {
        QLabel::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Copy"), this, [this] { copy(); });
    copyAction->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("Select All"), this, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

}  // namespace tipwell
