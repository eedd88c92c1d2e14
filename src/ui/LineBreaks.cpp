#include "ui/LineBreaks.h"

#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tipwell::LineBreaks {

namespace {

struct Lines {
    int count = 0;
    int brokenWords = 0;  // lines that end inside a word
    QString last;         // the last line's text
};

Lines linesAt(const QTextLayout& like, const QString& text, double width) {
    QTextLayout layout(text, like.font());
    layout.setTextOption(like.textOption());
    layout.beginLayout();
    Lines out;
    int lastStart = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++out.count;
        lastStart = line.textStart();
        const int end = line.textStart() + line.textLength();
        if (end < text.size() && end > 0 && !text.at(end - 1).isSpace() && !text.at(end).isSpace()) ++out.brokenWords;
    }
    layout.endLayout();
    out.last = text.mid(lastStart).trimmed();
    return out;
}

int wordCount(const QString& text) {
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        // A no-break space joins its neighbours into one word.
        const bool space = c.isSpace() && c != QChar::Nbsp;
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

// A last line that reads as left over: one or two words under fuller lines.
// Short paragraphs only ask for what an even split can give.
bool shortLastLine(const Lines& lines, int words) {
    const int wanted = std::min(3, words / std::max(1, lines.count));
    return wordCount(lines.last) < wanted;
}

// Where each paragraph starts in `text` (paragraphs end at line breaks).
std::vector<int> paragraphStarts(const QString& text) {
    std::vector<int> starts{0};
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            starts.push_back(i + 1);
        }
    }
    return starts;
}

}  // namespace

double paragraphWidth(const QTextLayout& like, const QString& paragraph, double width) {
    const Lines full = linesAt(like, paragraph, width);
    const int words = wordCount(paragraph);
    // One long word broken over lines has no word to move down.
    if (full.count < 2 || words < 2 || !shortLastLine(full, words)) return width;
    // As many lines, and no word broken that was whole.
    const auto same = [&](double at) {
        const Lines lines = linesAt(like, paragraph, at);
        return lines.count == full.count && lines.brokenWords <= full.brokenWords;
    };
    // The narrowest such width; half a pixel is close enough.
    double fits = width;
    double tooNarrow = width / 2;
    while (fits - tooNarrow > 0.5) {
        const double middle = (fits + tooNarrow) / 2;
        if (same(middle)) {
            fits = middle;
        } else {
            tooNarrow = middle;
        }
    }
    const double chosen = std::min(width, std::ceil(fits));
    return same(chosen) ? chosen : width;
}

QSizeF layOut(QTextLayout& layout, double width, double spacing) {
    width = std::max(1.0, width);
    const QString text = layout.text();
    const std::vector<int> starts = paragraphStarts(text);
    std::vector<double> widths;
    widths.reserve(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const int end = i + 1 < starts.size() ? starts[i + 1] - 1 : static_cast<int>(text.size());
        widths.push_back(paragraphWidth(layout, text.mid(starts[i], end - starts[i]), width));
    }

    const Qt::Alignment align = QStyle::visualAlignment(layout.textOption().textDirection(),
                                                        layout.textOption().alignment());
    layout.beginLayout();
    double y = 0;
    double widest = 0;
    bool first = true;
    std::size_t paragraph = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        while (paragraph + 1 < starts.size() && line.textStart() >= starts[paragraph + 1]) ++paragraph;
        const double lineWidth = std::min(width, widths[paragraph]);
        line.setLineWidth(lineWidth);
        if (!first) y += spacing;
        // A narrower centred or right-aligned line keeps its place in the full width.
        double x = 0;
        if (align & Qt::AlignHCenter) x = (width - lineWidth) / 2;
        else if (align & Qt::AlignRight) x = width - lineWidth;
        line.setPosition(QPointF(x, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        first = false;
    }
    layout.endLayout();
    return {widest, y};
}

}  // namespace tipwell::LineBreaks
