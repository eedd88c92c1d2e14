#pragma once
// The panel's home page: on/off with its status line, the news of what
// Tipwell did and the notices about its own files, the Relaxed/Strict switch, the permission card while
// access is missing, the savings card, the
// counters, the recent hints with their mute buttons, the entry to the pack
// pages, the last inspected element, the rule files that failed to load and
// the footer of commands. Its widgets are made once and follow AppState in
// place. Main thread only.

#include "model/ElementInfo.h"
#include "panel/PanelPageFactories.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;
class QShortcut;
class QVBoxLayout;

namespace tipwell {

class AppState;
class CoreActions;
class ElidedLabel;
class IconButton;
class PanelFooter;
class StatTile;
class Switch;
class TextButton;
class UpdaterController;
class KeyComboView;

class HomePage : public QWidget {
public:
    // `dismiss` closes the panel window (the footer's walkthrough command);
    // `updater` is the update controller, absent without an update feed.
    HomePage(CoreActions& core, const PanelPageFactories& factories, std::function<void()> dismiss,
             UpdaterController* updater, QWidget* parent = nullptr);

    // The line under the program's name.
    static QString statusLine(const AppState& state);
    // The line under the mode switch.
    static QString modeCaption(const AppState& state);

    PanelFooter* footer() const { return footer_; }

private:
    QWidget* makeHeader();
    QWidget* makeModeSection();
    QWidget* makePermissionCard();
    QWidget* makeStatsRow();
    QWidget* makeRecentSection();
    QWidget* makeInspectorCard();
    QWidget* makeErrorCard();
    QWidget* makeNoticeCard();
    void refresh();
    void refreshRecent();
    void refreshErrors();
    void refreshNotices();

    CoreActions& core_;
    QLabel* status_ = nullptr;
    Switch* enabled_ = nullptr;
    QWidget* modeSwitch_ = nullptr;
    QGraphicsOpacityEffect* modeOpacity_ = nullptr;
    QList<QAbstractButton*> segments_;  // Relaxed, Strict
    QLabel* caption_ = nullptr;
    QLabel* modeKey_ = nullptr;
    QWidget* captionRow_ = nullptr;  // the caption and the key
    QWidget* permission_ = nullptr;
    QList<StatTile*> tiles_;
    TextButton* unmute_ = nullptr;
    QLabel* recentEmpty_ = nullptr;
    QList<QWidget*> recentRows_;
    QWidget* inspector_ = nullptr;
    QLabel* inspected_ = nullptr;
    QWidget* errors_ = nullptr;
    QVBoxLayout* errorLines_ = nullptr;
    QStringList shownErrors_;
    QWidget* notices_ = nullptr;
    QVBoxLayout* noticeLines_ = nullptr;
    QStringList shownNews_;
    QStringList shownNotices_;
    PanelFooter* footer_ = nullptr;
    QShortcut* escape_ = nullptr;
};

}  // namespace tipwell
