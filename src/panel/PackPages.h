#pragma once
// The two pack pages of the panel, the list of application groups and one
// group's own page (their shared parts are in PackPageParts.h), and the home
// page's row that opens the list. The pages live as long as the panel and
// follow AppState in place: rows are updated, not rebuilt, so a refresh keeps
// the scroll position and never ends a key capture. Names, notes and rule
// texts come from pack files and are always shown as plain text.
// Main thread only.

#include "panel/PackPageParts.h"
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
    // `nameShared`: another group of the list has the same name.
    void setGroup(const AppGroup& group, bool nameShared = false);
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

    // The second line of a group's row; when another group has the same
    // name, it ends with what tells this one apart.
    static QString subtitle(const AppGroup& group, bool nameShared = false);
    // What tells a group from another of the same name: its application's
    // id, "all apps", or for a pack standing alone the pack's own name (its
    // file when that is the same).
    static QString distinction(const AppGroup& group);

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
