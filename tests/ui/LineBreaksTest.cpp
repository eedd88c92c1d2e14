// Wrapping without a single word alone on a paragraph's last line.

#include "ui/BrandFont.h"
#include "ui/LineBreaks.h"

#include <QTextLayout>

#include <gtest/gtest.h>

namespace tipwell {
namespace {

struct Laid {
    QStringList lines;
    double height = 0;
};

QTextOption wrapping(Qt::Alignment alignment = Qt::AlignLeft) {
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

Laid balanced(const QString& text, double width, Qt::Alignment alignment = Qt::AlignLeft) {
    QTextLayout layout(text, BrandFont::font(13.5));
    layout.setTextOption(wrapping(alignment));
    Laid out;
    out.height = LineBreaks::layOut(layout, width).height();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        out.lines << text.mid(line.textStart(), line.textLength()).trimmed();
        EXPECT_LE(line.x() + line.width(), width + 0.01);
    }
    return out;
}

Laid plain(const QString& text, double width) {
    QTextLayout layout(text, BrandFont::font(13.5));
    layout.setTextOption(wrapping());
    layout.beginLayout();
    Laid out;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, out.height));
        out.height += line.height();
        out.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

bool oneWord(const QString& line) { return !line.contains(QLatin1Char(' ')); }

// At every width where plain wrapping leaves one word alone on the last
// line, the same number of lines ends with two words or more, at the same
// height.
TEST(LineBreaks, NoWordIsLeftAloneOnTheLastLine) {
    const QStringList texts{
        QStringLiteral("The bubble by your pointer shows the key. Hold ⌘ and tap [."),
        QStringLiteral("Tipwell lives in the system tray, top right. Go click something."),
        QStringLiteral("Some values in settings.json were not used"),
    };
    int orphansSeen = 0;
    for (const QString& text : texts) {
        for (int width = 150; width <= 420; width += 3) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(width));
            const Laid before = plain(text, width);
            const Laid after = balanced(text, width);
            EXPECT_EQ(after.lines.size(), before.lines.size());
            EXPECT_DOUBLE_EQ(after.height, before.height);
            EXPECT_EQ(after.lines.join(QLatin1Char(' ')), before.lines.join(QLatin1Char(' ')));
            if (before.lines.size() >= 2 && oneWord(before.lines.last())) {
                ++orphansSeen;
                EXPECT_FALSE(oneWord(after.lines.last())) << after.lines.join(QLatin1Char('|')).toStdString();
            }
        }
    }
    EXPECT_GT(orphansSeen, 5) << "the widths tried never left a word alone";
}

int words(const QString& line) { return line.split(QLatin1Char(' '), Qt::SkipEmptyParts).size(); }

// Two words under a full line read as left over just as one does: the last
// line gets three words, or an even share when the paragraph is short.
TEST(LineBreaks, NoTwoWordsAreLeftOverOnTheLastLine) {
    const QStringList texts{
        QStringLiteral("Off. Press Ctrl+Alt+Super+K 3 times to turn on"),
        QStringLiteral("Hold Ctrl and tap S to save"),
        QStringLiteral("Saved Save as a shortcut for Text Editor"),
        QStringLiteral("Four words only here"),
    };
    int leftOverSeen = 0;
    for (const QString& text : texts) {
        const int all = words(text);
        for (int width = 90; width <= 420; width += 2) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(width));
            const Laid before = plain(text, width);
            const Laid after = balanced(text, width);
            ASSERT_EQ(after.lines.size(), before.lines.size());
            EXPECT_DOUBLE_EQ(after.height, before.height);
            if (before.lines.size() < 2) continue;
            const int wanted = std::min<int>(3, all / before.lines.size());
            if (words(before.lines.last()) < wanted) ++leftOverSeen;
            EXPECT_GE(words(after.lines.last()), wanted) << after.lines.join(QLatin1Char('|')).toStdString();
            EXPECT_GE(words(after.lines.last()), words(before.lines.last()));
        }
    }
    EXPECT_GT(leftOverSeen, 10) << "the widths tried never left two words over";
}

// Each paragraph is balanced on its own; a line that fits stays as it is.
TEST(LineBreaks, ParagraphsOneLineTextsAndLongWords) {
    const QString first = QStringLiteral("Some values in settings.json were not used");
    const double width = [&] {
        for (int w = 120; w < 400; ++w) {
            const Laid at = plain(first, w);
            if (at.lines.size() == 2 && at.lines.last() == QStringLiteral("used")) return double(w);
        }
        return 0.0;
    }();
    ASSERT_GT(width, 0);
    const Laid two = balanced(first + QStringLiteral("\nbubbleSeconds: a number is needed"), width);
    ASSERT_GE(two.lines.size(), 3);
    EXPECT_NE(two.lines[1], QStringLiteral("used"));

    EXPECT_EQ(balanced(QStringLiteral("Short."), 300).lines, QStringList{QStringLiteral("Short.")});
    const QString longWord(60, QLatin1Char('x'));
    EXPECT_EQ(balanced(longWord, 100).lines, plain(longWord, 100).lines);

    // A centred paragraph's narrower lines stay centred in the full width.
    QTextLayout layout(QStringLiteral("The bubble by your pointer shows the key. Hold ⌘ and tap [."),
                       BrandFont::font(13.5));
    layout.setTextOption(wrapping(Qt::AlignHCenter));
    LineBreaks::layOut(layout, 300);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        EXPECT_NEAR(line.x() + line.width() / 2, 150, 1);
    }
}

}  // namespace
}  // namespace tipwell
