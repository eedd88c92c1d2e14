#pragma once
// Wrapping text without a word or two left alone on a paragraph's last line:
// such a paragraph is laid out at the narrowest width that keeps its number
// of lines, so its last line takes words from the lines above. The height stays what plain wrapping at the full width gives. Shared
// by the panel's and the walkthrough's wrapping texts. Main thread.

#include <QSizeF>

class QTextLayout;

namespace tipwell::LineBreaks {

// Lays out `layout` (its text, font and text option set) in lines of at
// most `width`, stacked from the top with `spacing` between lines. Answers
// the height of the lines and the widest line's natural width.
QSizeF layOut(QTextLayout& layout, double width, double spacing = 0);

// The line width one paragraph (text without line breaks) is laid out at:
// `width`, or narrower when its last line would hold fewer than three words
// (or, for a short paragraph, fewer than an even split gives each line).
double paragraphWidth(const QTextLayout& like, const QString& paragraph, double width);

}  // namespace tipwell::LineBreaks
