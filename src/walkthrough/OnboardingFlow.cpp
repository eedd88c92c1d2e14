#include "walkthrough/OnboardingFlow.h"

#include "app/OnboardingSession.h"
#include "platform/EventTapSource.h"

namespace tipwell {

namespace {

using Step = OnboardingFlow::Step;

Step following(Step step) {
    return step == Step::done ? Step::done : static_cast<Step>(static_cast<int>(step) + 1);
}

}  // namespace

void OnboardingFlow::next() {
    if (step == Step::done) {
        finished = true;
        return;
    }
    step = following(step);
}

void OnboardingFlow::back(bool trusted) {
    switch (step) {
    case Step::welcome: return;
    case Step::permission: step = Step::welcome; break;
    case Step::tryIt: step = trusted ? Step::welcome : Step::permission; break;
    case Step::practice: step = Step::tryIt; break;
    case Step::mode: step = Step::practice; break;
    case Step::done: step = Step::mode; break;
    }
    finished = false;
}

void OnboardingFlow::skipLessons(bool trusted) {
    if (step == Step::welcome && !trusted) {
        step = Step::permission;
        return;
    }
    if (step == Step::welcome || step == Step::permission) {
        // Leaving with the permission granted leaves nothing to remind of.
        skippedPermission = !trusted;
    }
    step = Step::done;
}

void OnboardingFlow::skip() {
    if (step == Step::permission) {
        skippedPermission = true;
    }
    next();
}

bool OnboardingFlow::canGoNext(bool trusted, bool triedHint, int practiced) const {
    switch (step) {
    case Step::permission: return trusted;
    case Step::tryIt: return triedHint;
    case Step::practice: return practiced >= practiceGoal;
    case Step::welcome:
    case Step::mode:
    case Step::done: return true;
    }
    return true;
}

const std::array<Step, 6>& OnboardingFlow::allSteps() {
    static const std::array<Step, 6> steps{Step::welcome, Step::permission, Step::tryIt,
                                           Step::practice, Step::mode, Step::done};
    return steps;
}

GlassPanelKind OnboardingFlow::panel(Step step) {
    switch (step) {
    case Step::tryIt:
    case Step::practice:
    case Step::mode: return GlassPanelKind::card;
    case Step::welcome:
    case Step::permission:
    case Step::done: return GlassPanelKind::notch;
    }
    return GlassPanelKind::notch;
}

std::optional<int> OnboardingFlow::lesson(Step step) {
    switch (step) {
    case Step::tryIt: return 1;
    case Step::practice: return 2;
    case Step::mode: return 3;
    default: return std::nullopt;
    }
}

QString OnboardingFlow::name(Step step) {
    return OnboardingSession::stepNames().value(static_cast<int>(step));
}

std::optional<Step> OnboardingFlow::named(const QString& text) {
    for (Step step : allSteps()) {
        if (name(step) == text) return step;
    }
    return std::nullopt;
}

Shortcut OnboardingFlow::lessonShortcut() { return Shortcut{Modifiers::option(), QStringLiteral("←")}; }

QString OnboardingFlow::lessonKeys() { return lessonShortcut().spaced(); }

bool OnboardingFlow::isLessonKey(const std::optional<QString>& key, std::uint64_t flags, bool isRepeat) {
    constexpr std::uint64_t held =
        EventFlags::shift | EventFlags::control | EventFlags::option | EventFlags::command;
    return !isRepeat && key && *key == lessonShortcut().key && (flags & held) == EventFlags::option;
}

std::optional<Step> OnboardingFlow::startStep(const QStringList& arguments) {
    const std::optional<QString> step = OnboardingSession::startStep(arguments);
    return step ? named(*step) : std::nullopt;
}

bool OnboardingFlow::shouldShow(std::optional<bool> onboarded, const QStringList& arguments) {
    return onboarded != true || arguments.contains(QStringLiteral("--onboarding")) ||
           startStep(arguments).has_value();
}

QStringList OnboardingFlow::disabledPacks(const QStringList& packs, bool vimiumEnabled) {
    const QString vimium = QStringLiteral("browser-vimium.json");
    QStringList result;
    for (const QString& pack : packs) {
        if (pack != vimium) result.append(pack);
    }
    if (!vimiumEnabled) result.append(vimium);
    return result;
}

}  // namespace tipwell
