#pragma once
// The panel's look for what the desktop's style would draw: its tooltips and
// its scroll bars. Main thread only.

#include <QScrollBar>
#include <QString>
#include <QTimer>

class QAbstractScrollArea;

namespace tipwell {

namespace PanelStyle {
// The style sheet of a tooltip window (declarations only, for the window
// itself): white with a hairline border and rounded
// corners, in the panel's ink, instead of the style's yellow box.
QString toolTipSheet();
// Tooltips of `panel` and its widgets get toolTipSheet(). Only the tooltip
// window is styled: a style sheet on the panel itself would stop its palette
// reaching its widgets.
void styleToolTips(QWidget* panel);
// Gives `area` a ThinScrollBar for its vertical bar, and a ScrollFade at
// each end of its viewport.
void useThinScrollBar(QAbstractScrollArea* area);
}  // namespace PanelStyle

// A strip over one end of a scroll area's viewport that fades the page into
// its background while the page goes on past that end: the sign that it
// scrolls, whether or not the pointer is over it. Draws nothing else and
// takes no input.
class ScrollFade : public QWidget {
public:
    enum class Edge { top, bottom };
    static constexpr int depth = 24;

    ScrollFade(QAbstractScrollArea* area, Edge edge);
    Edge edge() const { return edge_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QAbstractScrollArea* area_;
    Edge edge_;
};

// A vertical scroll bar without arrows or groove: a thin rounded thumb that
// shows while the list scrolls and while the pointer moves over the list or
// rests on the bar, then hides again.
class ThinScrollBar : public QScrollBar {
public:
    explicit ThinScrollBar(QWidget* parent = nullptr);
    // Shows the thumb while the pointer moves over `list` (the area's
    // viewport): the sign that the list scrolls, as desktops' overlay bars do.
    void watch(QWidget* list);
    // Whether the thumb is drawn now.
    bool thumbShown() const { return shown_; }
    // How long the thumb stays after the last scroll.
    static constexpr int lingerMs = 900;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setThumbShown(bool shown);

    bool shown_ = false;
    QTimer hide_;
};

}  // namespace tipwell
