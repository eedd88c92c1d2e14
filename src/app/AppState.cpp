#include "app/AppState.h"

namespace tipwell {

namespace {

template <typename T, typename Signal>
void assign(AppState* state, T& field, const T& value, Signal signal) {
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT(state->*signal)();
    Q_EMIT state->changed();
}

}  // namespace

AppState::AppState(QObject* parent) : QObject(parent), savings_(emptySavings()) {}

SavingsSummary AppState::emptySavings() {
    return SavingsSummary{};
}

void AppState::setTrusted(bool value) { assign(this, trusted_, value, &AppState::trustedChanged); }
void AppState::setEnabled(bool value) { assign(this, enabled_, value, &AppState::enabledChanged); }
void AppState::setRecent(const QList<Hint>& value) { assign(this, recent_, value, &AppState::recentChanged); }
void AppState::setShownToday(int value) { assign(this, shownToday_, value, &AppState::countersChanged); }
void AppState::setLearnedCount(int value) { assign(this, learnedCount_, value, &AppState::countersChanged); }
void AppState::setMutedCount(int value) { assign(this, mutedCount_, value, &AppState::countersChanged); }
void AppState::setInspectNext(bool value) { assign(this, inspectNext_, value, &AppState::inspectNextChanged); }
void AppState::setTeaching(bool value) { assign(this, teaching_, value, &AppState::teachingChanged); }
void AppState::setShowPacks(bool value) { assign(this, showPacks_, value, &AppState::showPacksChanged); }
void AppState::setGroups(const QList<AppGroup>& value) { assign(this, groups_, value, &AppState::groupsChanged); }
void AppState::setOpenGroup(const std::optional<QString>& value) {
    assign(this, openGroup_, value, &AppState::openGroupChanged);
}
void AppState::setCapturingKeys(const std::optional<QString>& value) {
    assign(this, capturingKeys_, value, &AppState::capturingKeysChanged);
}
void AppState::setLastInspected(const std::optional<QString>& value) {
    assign(this, lastInspected_, value, &AppState::lastInspectedChanged);
}
void AppState::setPackErrors(const QStringList& value) {
    assign(this, packErrors_, value, &AppState::packErrorsChanged);
}
void AppState::setStrict(bool value) { assign(this, strict_, value, &AppState::strictChanged); }
void AppState::setPackNotice(const std::optional<QString>& value) {
    assign(this, packNotice_, value, &AppState::packNoticeChanged);
}
void AppState::setTeachShortcut(const std::optional<QString>& value) {
    assign(this, teachShortcut_, value, &AppState::shortcutsChanged);
}
void AppState::setModeShortcut(const std::optional<QString>& value) {
    assign(this, modeShortcut_, value, &AppState::shortcutsChanged);
}
void AppState::setNotices(const QStringList& value) { assign(this, notices_, value, &AppState::noticesChanged); }
void AppState::setNews(const QStringList& value) { assign(this, news_, value, &AppState::noticesChanged); }
void AppState::setSavings(const SavingsSummary& value) {
    savings_ = value;
    Q_EMIT savingsChanged();
    Q_EMIT changed();
}

}  // namespace tipwell
