#pragma once
// The one observable UI state. Core writes it on the main thread; the panel,
// the pack pages, the walkthrough and the tray icon observe it. Every setter
// announces a real change through the field's own signal and `changed()`.

#include "model/ElementInfo.h"
#include "model/Savings.h"
#include "store/AppGroup.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell {

class AppState : public QObject {
    Q_OBJECT
public:
    explicit AppState(QObject* parent = nullptr);

    // The empty summary shown until Core computes one.
    static SavingsSummary emptySavings();

    bool trusted() const { return trusted_; }
    bool enabled() const { return enabled_; }
    const QList<Hint>& recent() const { return recent_; }
    int shownToday() const { return shownToday_; }
    int learnedCount() const { return learnedCount_; }
    int mutedCount() const { return mutedCount_; }
    bool inspectNext() const { return inspectNext_; }
    bool teaching() const { return teaching_; }
    bool showPacks() const { return showPacks_; }
    const QList<AppGroup>& groups() const { return groups_; }
    const std::optional<QString>& openGroup() const { return openGroup_; }
    const std::optional<QString>& capturingKeys() const { return capturingKeys_; }
    const std::optional<QString>& lastInspected() const { return lastInspected_; }
    const QStringList& packErrors() const { return packErrors_; }
    bool strict() const { return strict_; }
    const std::optional<QString>& packNotice() const { return packNotice_; }
    const std::optional<QString>& teachShortcut() const { return teachShortcut_; }
    const std::optional<QString>& modeShortcut() const { return modeShortcut_; }
    const SavingsSummary& savings() const { return savings_; }
    // One line each for what the user should know about Tipwell's own files:
    // settings values not used, files that cannot be written, a share card
    // not saved. Shown on the home page while they hold.
    const QStringList& notices() const { return notices_; }
    // One line each for what Tipwell did that the user should know or act
    // on: the desktop's accessibility switched on, the share card saved.
    // Shown with the notices, as ordinary text rather than as a problem.
    const QStringList& news() const { return news_; }

    // Hints are on.
    bool running() const { return enabled_; }

    void setTrusted(bool value);
    void setEnabled(bool value);
    void setRecent(const QList<Hint>& value);
    void setShownToday(int value);
    void setLearnedCount(int value);
    void setMutedCount(int value);
    void setInspectNext(bool value);
    void setTeaching(bool value);
    void setShowPacks(bool value);
    void setGroups(const QList<AppGroup>& value);
    void setOpenGroup(const std::optional<QString>& value);
    void setCapturingKeys(const std::optional<QString>& value);
    void setLastInspected(const std::optional<QString>& value);
    void setPackErrors(const QStringList& value);
    void setStrict(bool value);
    void setPackNotice(const std::optional<QString>& value);
    void setTeachShortcut(const std::optional<QString>& value);
    void setModeShortcut(const std::optional<QString>& value);
    void setNotices(const QStringList& value);
    void setNews(const QStringList& value);
    // Always announced: a recomputed summary is news even when equal.
    void setSavings(const SavingsSummary& value);

Q_SIGNALS:
    void trustedChanged();
    void enabledChanged();
    void recentChanged();
    void countersChanged();  // shownToday, learnedCount, mutedCount
    void inspectNextChanged();
    void teachingChanged();
    void showPacksChanged();
    void groupsChanged();
    void openGroupChanged();
    void capturingKeysChanged();
    void lastInspectedChanged();
    void packErrorsChanged();
    void strictChanged();
    void packNoticeChanged();
    void shortcutsChanged();  // teachShortcut, modeShortcut
    void savingsChanged();
    void noticesChanged();  // notices and news
    // After any of the above.
    void changed();

private:
    bool trusted_ = false;
    bool enabled_ = true;
    QList<Hint> recent_;
    int shownToday_ = 0;
    int learnedCount_ = 0;
    int mutedCount_ = 0;
    bool inspectNext_ = false;
    bool teaching_ = false;
    bool showPacks_ = false;
    QList<AppGroup> groups_;
    std::optional<QString> openGroup_;
    std::optional<QString> capturingKeys_;
    std::optional<QString> lastInspected_;
    QStringList packErrors_;
    bool strict_ = false;
    std::optional<QString> packNotice_;
    std::optional<QString> teachShortcut_;
    std::optional<QString> modeShortcut_;
    SavingsSummary savings_;
    QStringList notices_;
    QStringList news_;
};

}  // namespace tipwell
