#pragma once
// A text of the walkthrough's panels, painted as plain text in one face and
// colour: wrapping onto as many lines as the width needs (with extra space
// between lines when asked), or kept on one line, shrinking down to a
// minimum scale before it is cut off with an ellipsis. Keys written in glyphs
// are shown by their Linux names (KeyDisplay::prose). Main thread.

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace tipwell {

class BrandText : public QWidget {
public:
    struct Style {
        QFont font;
        QColor color;
        double lineSpacing = 0;  // extra space between wrapped lines
        Qt::Alignment alignment = Qt::AlignLeft;
        bool wrap = true;
        double minimumScale = 1;  // one line only: how far the face may shrink
    };

    BrandText(const QString& text, Style style, QWidget* parent = nullptr);

    // The text as shown.
    const QString& text() const { return text_; }
    void setText(const QString& text);
    const Style& style() const { return style_; }
    void setColor(const QColor& color);
    // The other texts it shows in turn: it is as tall as the tallest of them
    // at any width, so that the panel around keeps its height as it changes.
    void setReservedTexts(const QStringList& texts);

    // The text's height when wrapped at `width`.
    static double wrappedHeight(const QString& text, const Style& style, double width);
    // The face a one-line text is drawn in at `width`: the style's, shrunk as
    // far as the minimum scale allows when the text is wider.
    static QFont fittedFont(const QString& text, const Style& style, double width);

    // Drops every size a layout under `root` remembers, so that the height
    // asked for next follows texts and rows that changed a moment ago (a
    // layout otherwise learns of a nested change only from a posted event).
    static void relayout(QWidget* root);

    bool hasHeightForWidth() const override { return style_.wrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QStringList reserved_;
    Style style_;
};

}  // namespace tipwell
