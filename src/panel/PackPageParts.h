#pragma once
// The parts the pack pages share: the page header whose back button and
// Escape leave the page, the accent link, the notice, the application icon
// with its process-wide cache, and the scroll area that is as tall as its
// content up to a cap. Main thread only.

#include "panel/PanelBlocks.h"
#include "store/AppGroup.h"

#include <QAbstractButton>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>

class QShortcut;
class QVBoxLayout;

namespace tipwell {

// The top line of a page: a back button in the accent colour and, when given,
// a title near the middle. The back button and Escape run the action.
class PageHeader : public QWidget {
public:
    PageHeader(const QString& back, const std::optional<QString>& title, std::function<void()> action,
               QWidget* parent = nullptr);
    QAbstractButton* backButton() const { return back_; }
    // A title that changes with the page (a pack's name): a heading near the
    // middle, shortened with "…" where the row has no room for it.
    void setTitle(const QString& title);
    // Escape stays unbound while off (a key capture owns the keyboard then).
    void setEscapeEnabled(bool enabled);
    bool escapeEnabled() const;

private:
    QAbstractButton* back_;
    QShortcut* escape_;
    QString backText_;
    ElidedLabel* shortenedTitle_ = nullptr;
};

// A plain button: a symbol and a one-line title, 12 medium, in the accent
// colour. Narrower than its title, it shortens the title with "…" (at the
// end unless told otherwise) and shows it whole as its tooltip.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& title, const QString& icon, std::function<void()> action, QWidget* parent = nullptr);
    const QString& icon() const { return icon_; }
    void setElideMode(Qt::TextElideMode mode);
    // The title as drawn at the current width.
    QString shownTitle() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString icon_;
    Qt::TextElideMode elide_ = Qt::ElideRight;
};

// The outcome of the last pack operation under a page, wrapping as needed.
// Without text it is hidden: no height, no spacing in the page's stack.
class Notice : public WrappingLabel {
public:
    explicit Notice(QWidget* parent = nullptr);
    void setNotice(const std::optional<QString>& text);
};

// An application's icon, `size` by `size`: the icon its desktop entry names,
// found through the icon theme, or else a drawn symbol on a white tile.
class AppIconView : public QWidget {
public:
    explicit AppIconView(int size, QWidget* parent = nullptr);
    void setGroup(const std::optional<QString>& bundleId, bool isGlobal);
    // The icon of whichever of the application's ids is installed.
    void setGroup(const AppGroup& group) {
        const std::optional<QString> installed = installedId(group);
        setGroup(installed ? installed : group.bundleId, group.isGlobal);
    }

    // The symbol drawn in place of an icon; empty while an icon is shown.
    const QString& fallbackSymbol() const { return symbol_; }
    // Which symbol a group without an icon gets.
    static QString fallbackSymbol(const std::optional<QString>& bundleId, bool isGlobal);

    // The installed application's icon, or nothing. Hits are cached for the
    // process; a miss is looked up again next time.
    static std::optional<QIcon> icon(const QString& bundleId);
    // Whether a desktop entry for the id is installed (looked up every time).
    static bool isInstalled(const QString& bundleId);
    // The first of the group's application ids that is installed, if any.
    static std::optional<QString> installedId(const AppGroup& group);

    QSize sizeHint() const override { return {size_, size_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    std::optional<QIcon> icon_;
    QString symbol_;
};

// The height rule of a FittedScroll.
namespace ListHeight {
// Screen's visible height minus 240, at least 240 (also for a NaN); 560
// without a screen.
double cap(std::optional<double> visibleHeight);
double cap(const QScreen* screen);
// The scroll area's height for content of `content` height.
double fitted(double content, double cap);
}  // namespace ListHeight

// A vertical list, 4 apart, in a scroll area exactly as tall as the list up
// to the cap of ListHeight; it scrolls beyond that.
class FittedScroll : public QScrollArea {
public:
    explicit FittedScroll(QWidget* parent = nullptr);
    QVBoxLayout* list() const { return list_; }
    // What a screen reader calls the list.
    void setListName(const QString& name);
    // The list's natural height at the current width, or at `width`.
    int contentHeight() const;
    int contentHeight(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height the list may take before it scrolls: the room its window
    // has, when the window says; else ListHeight's cap for the screen.
    void setCap(std::optional<int> cap);
    double cap() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<int> cap_;
    QWidget* content_;
    QVBoxLayout* list_;
};

}  // namespace tipwell
