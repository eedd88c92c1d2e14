#pragma once
// The walkthrough's step state and the pure rules around it: the moves, the
// gate of each step's main button, the panel and lesson number of a step, the
// lesson key, the launch arguments and the Vimium list. Nothing here touches a
// window, a timer or a file; main thread or any thread alike.

#include "model/Shortcut.h"
#include "walkthrough/GlassPanelKind.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace tipwell {

struct OnboardingFlow {
    enum class Step { welcome = 0, permission = 1, tryIt = 2, practice = 3, mode = 4, done = 5 };

    // Presses of the lesson key the practice lesson asks for.
    static constexpr int practiceGoal = 5;

    Step step = Step::welcome;
    bool finished = false;
    // The permission step was left without the permission.
    bool skippedPermission = false;

    bool operator==(const OnboardingFlow&) const = default;

    // Main button: the next step; on done, finishes.
    void next();
    // One step back (over the permission step when trusted); clears finished.
    void back(bool trusted);
    // "Skip" of the welcome step and the lesson card: to done, except that the
    // welcome step without the permission only reaches the permission step.
    void skipLessons(bool trusted);
    // "Skip for now": like next(), and leaving the permission step records it.
    void skip();

    // Whether the current step's main button may move on.
    bool canGoNext(bool trusted, bool triedHint, int practiced) const;

    // Every step in raw-value order.
    static const std::array<Step, 6>& allSteps();
    static GlassPanelKind panel(Step step);
    // 1, 2, 3 for the lessons; nothing for the other steps.
    static std::optional<int> lesson(Step step);
    // The case name, also the "--onboarding-step" value.
    static QString name(Step step);
    // The step with exactly this name (case matters).
    static std::optional<Step> named(const QString& name);

    // The key the lessons teach: Back, as every Linux browser binds it (⌥←,
    // Alt and the left arrow).
    static Shortcut lessonShortcut();
    // Its keys text, "⌥ ←".
    static QString lessonKeys();
    // ⌥← and nothing else among shift, control, option and command, not a
    // key repeat. `key` names the key as shortcuts do ("←"; the character
    // for a key that types one); `flags` are EventFlags bits, other bits
    // ignored.
    static bool isLessonKey(const std::optional<QString>& key, std::uint64_t flags, bool isRepeat);

    // The step after the first "--onboarding-step" in the whole argument list
    // (the program path included), when it names one.
    static std::optional<Step> startStep(const QStringList& arguments);
    // Whether the walkthrough opens at launch.
    static bool shouldShow(std::optional<bool> onboarded, const QStringList& arguments);
    // The disabled-pack list with "browser-vimium.json" at most once, at the
    // end, exactly when Vimium is not enabled.
    static QStringList disabledPacks(const QStringList& packs, bool vimiumEnabled);
};

}  // namespace tipwell
