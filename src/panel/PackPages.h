#pragma once
// The two pack pages of the panel, the list of application groups and one
// group's own page, with the parts they share: the page header whose back
// button and Escape leave the page, the accent link, the one-line notice, the
// application icon with its process-wide cache, and the scroll area that is
// as tall as its content up to a cap. The pages live as long as the panel and
// follow AppState in place: rows are updated, not rebuilt, so a refresh keeps
// the scroll position and never ends a key capture. Names, notes and rule
// texts come from pack files and are always shown as plain text.
// Main thread only.

#include "store/AppGroup.h"

#include <QAbstractButton>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QScreen;
class QShortcut;
class QVBoxLayout;

namespace tipwell {

class AppState;
class CoreActions;
class ElidedLabel;
class ShortcutRowView;
class SymbolView;
class Switch;

// The top line of a page: a back button in the accent colour and, when given,
// a title near the middle. The back button and Escape run the action.
class PageHeader : public QWidget {
public:
    PageHeader(const QString& back, const std::optional<QString>& title, std::function<void()> action,
               QWidget* parent = nullptr);
    QAbstractButton* backButton() const { return back_; }
    // Escape stays unbound while off (a key capture owns the keyboard then).
    void setEscapeEnabled(bool enabled);
    bool escapeEnabled() const;

private:
    QAbstractButton* back_;
    QShortcut* escape_;
};

// A plain button: a symbol and a one-line title, 12 medium, in the accent
// colour, never squeezed below its ideal size.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& title, const QString& icon, std::function<void()> action, QWidget* parent = nullptr);
    const QString& icon() const { return icon_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
};

// The outcome of the last pack operation under a page, wrapping as needed.
// Without text it is hidden: no height, no spacing in the page's stack.
class Notice : public QLabel {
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
    void setGroup(const AppGroup& group) { setGroup(group.bundleId, group.isGlobal); }

    // The symbol drawn in place of an icon; empty while an icon is shown.
    const QString& fallbackSymbol() const { return symbol_; }
    // Which symbol a group without an icon gets.
    static QString fallbackSymbol(const std::optional<QString>& bundleId, bool isGlobal);

    // The installed application's icon, or nothing. Hits are cached for the
    // process; a miss is looked up again next time.
    static std::optional<QIcon> icon(const QString& bundleId);
    // Whether a desktop entry for the id is installed (looked up every time).
    static bool isInstalled(const QString& bundleId);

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
    // The list's natural height at the current width, or at `width`.
    int contentHeight() const;
    int contentHeight(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_;
    QVBoxLayout* list_;
};

// The home page's row that opens the pack list: the icons of the first three
// switched-on groups whose application is installed, how many groups are on,
// and a chevron. The whole row takes the click.
class PacksEntryRow : public QAbstractButton {
public:
    PacksEntryRow(CoreActions& core, QWidget* parent = nullptr);

    // "<on> of <total> on · edit, teach, share".
    static QString summary(const QList<AppGroup>& groups);
    // The groups whose icons the row shows, in order.
    static QList<AppGroup> iconGroups(const QList<AppGroup>& groups);

    // The icon views shown, in order.
    QList<AppIconView*> shownIcons() const;
    ElidedLabel* summaryLabel() const { return summary_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppState& state_;
    QList<AppIconView*> icons_;
    ElidedLabel* summary_;
};

// One group of the pack list: a wide button that opens the group (icon,
// name, subtitle and the free space after them), the group's switch and a
// chevron that opens it too.
class PackGroupRow : public QWidget {
public:
    PackGroupRow(CoreActions& core, const AppGroup& group, QWidget* parent = nullptr);
    void setGroup(const AppGroup& group);
    const AppGroup& group() const { return group_; }

    QAbstractButton* openButton() const { return open_; }
    QAbstractButton* chevron() const { return chevron_; }
    Switch* groupSwitch() const { return switch_; }
    AppIconView* iconView() const { return icon_; }
    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openGroup();

    CoreActions& core_;
    AppGroup group_;
    QAbstractButton* open_;
    QAbstractButton* chevron_;
    Switch* switch_;
    AppIconView* icon_;
    ElidedLabel* name_;
    ElidedLabel* subtitle_;
};

// The pack list: every application group with its switch, teaching and
// importing. Shown while AppState.showPacks is set and no group is open.
class PackListPage : public QWidget {
public:
    PackListPage(CoreActions& core, QWidget* parent = nullptr);

    // The second line of a group's row.
    static QString subtitle(const AppGroup& group);

    PageHeader* header() const { return header_; }
    FittedScroll* scroll() const { return scroll_; }
    const QList<PackGroupRow*>& rows() const { return rows_; }
    LinkButton* teachLink() const { return teach_; }
    LinkButton* importLink() const { return import_; }
    Notice* notice() const { return notice_; }

private:
    void refreshGroups();

    CoreActions& core_;
    AppState& state_;
    PageHeader* header_;
    FittedScroll* scroll_;
    QList<PackGroupRow*> rows_;
    LinkButton* teach_;
    LinkButton* import_;
    Notice* notice_;
};

// One application group's page: its header with the master switch, its
// note, one row per shortcut, and the links to teach, share, reset and remove
// imported packs. Shows the group AppState.openGroup names. Leaving the page
// or hiding it (the panel closing, another page shown) stops a key capture;
// nothing else here does.
class AppPackPage : public QWidget {
public:
    AppPackPage(CoreActions& core, QWidget* parent = nullptr);

    // The group shown; nothing when AppState.openGroup names no group.
    const std::optional<AppGroup>& group() const { return group_; }
    // The capture key of a row ("" when it has none: no rule index).
    static QString captureKey(const ShortcutRow& row);
    // The state line under the group's name.
    static QString stateLine(bool enabled);

    PageHeader* header() const { return header_; }
    AppIconView* iconView() const { return icon_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* stateLabel() const { return stateLine_; }
    Switch* groupSwitch() const { return switch_; }
    QWidget* noteLine() const { return note_; }
    QLabel* noteLabel() const { return noteText_; }
    QLabel* emptyLine() const { return empty_; }
    FittedScroll* scroll() const { return scroll_; }
    // The opacity the shortcut list is drawn at.
    double listOpacity() const;
    const QList<ShortcutRowView*>& rows() const { return rows_; }
    LinkButton* addLink() const { return add_; }
    LinkButton* shareLink() const { return share_; }
    LinkButton* resetLink() const { return reset_; }
    const QList<LinkButton*>& removeLinks() const { return removeLinks_; }
    Notice* notice() const { return notice_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void refreshRows(const AppGroup& group);
    void refreshRemoveLinks(const AppGroup& group);
    void leave();

    CoreActions& core_;
    AppState& state_;
    std::optional<AppGroup> group_;
    PageHeader* header_;
    AppIconView* icon_;
    QLabel* name_;
    QLabel* stateLine_;
    Switch* switch_;
    QWidget* note_;
    QLabel* noteText_;
    QLabel* empty_;
    FittedScroll* scroll_;
    QList<ShortcutRowView*> rows_;
    LinkButton* add_;
    LinkButton* share_;
    LinkButton* reset_;
    QVBoxLayout* links_;
    QList<LinkButton*> removeLinks_;
    QStringList removeFiles_;
    Notice* notice_;
};

}  // namespace tipwell
