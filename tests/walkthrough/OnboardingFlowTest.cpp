// The walkthrough's step rules: one table per rule and a random walk that
// holds the rules' invariants.

#include "platform/EventTapSource.h"
#include "walkthrough/OnboardingFlow.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>

namespace tipwell {

void PrintTo(const OnboardingFlow& flow, std::ostream* os) {
    *os << "{" << OnboardingFlow::name(flow.step).toStdString() << ", finished " << flow.finished
        << ", skippedPermission " << flow.skippedPermission << "}";
}

namespace {

using Step = OnboardingFlow::Step;
enum class Move { next, back, skip, skipLessons };

const char* moveName(Move move) {
    switch (move) {
    case Move::next: return "next";
    case Move::back: return "back";
    case Move::skip: return "skip";
    case Move::skipLessons: return "skipLessons";
    }
    return "?";
}

void apply(OnboardingFlow& flow, Move move, bool trusted) {
    switch (move) {
    case Move::next: flow.next(); break;
    case Move::back: flow.back(trusted); break;
    case Move::skip: flow.skip(); break;
    case Move::skipLessons: flow.skipLessons(trusted); break;
    }
}

OnboardingFlow at(Step step, bool finished = false, bool skipped = false) { return {step, finished, skipped}; }

// Every step and move from a plain flow, without and with the permission.
TEST(OnboardingFlowTest, EveryStepAndMoveWithoutAndWithTrust) {
    struct Row {
        Step from;
        Move move;
        OnboardingFlow untrusted;
        OnboardingFlow trusted;
    };
    const OnboardingFlow doneFinished = at(Step::done, true);
    const std::vector<Row> rows = {
        {Step::welcome, Move::next, at(Step::permission), at(Step::permission)},
        {Step::permission, Move::next, at(Step::tryIt), at(Step::tryIt)},
        {Step::tryIt, Move::next, at(Step::practice), at(Step::practice)},
        {Step::practice, Move::next, at(Step::mode), at(Step::mode)},
        {Step::mode, Move::next, at(Step::done), at(Step::done)},
        {Step::done, Move::next, doneFinished, doneFinished},

        {Step::welcome, Move::back, at(Step::welcome), at(Step::welcome)},
        {Step::permission, Move::back, at(Step::welcome), at(Step::welcome)},
        {Step::tryIt, Move::back, at(Step::permission), at(Step::welcome)},
        {Step::practice, Move::back, at(Step::tryIt), at(Step::tryIt)},
        {Step::mode, Move::back, at(Step::practice), at(Step::practice)},
        {Step::done, Move::back, at(Step::mode), at(Step::mode)},

        {Step::welcome, Move::skip, at(Step::permission), at(Step::permission)},
        {Step::permission, Move::skip, at(Step::tryIt, false, true), at(Step::tryIt, false, true)},
        {Step::tryIt, Move::skip, at(Step::practice), at(Step::practice)},
        {Step::practice, Move::skip, at(Step::mode), at(Step::mode)},
        {Step::mode, Move::skip, at(Step::done), at(Step::done)},
        {Step::done, Move::skip, doneFinished, doneFinished},

        {Step::welcome, Move::skipLessons, at(Step::permission), at(Step::done)},
        {Step::permission, Move::skipLessons, at(Step::done, false, true), at(Step::done)},
        {Step::tryIt, Move::skipLessons, at(Step::done), at(Step::done)},
        {Step::practice, Move::skipLessons, at(Step::done), at(Step::done)},
        {Step::mode, Move::skipLessons, at(Step::done), at(Step::done)},
        {Step::done, Move::skipLessons, at(Step::done), at(Step::done)},
    };
    ASSERT_EQ(rows.size(), 24u);  // six steps by four moves
    for (const Row& row : rows) {
        for (bool trusted : {false, true}) {
            OnboardingFlow flow = at(row.from);
            apply(flow, row.move, trusted);
            EXPECT_EQ(flow, trusted ? row.trusted : row.untrusted)
                << OnboardingFlow::name(row.from).toStdString() << " " << moveName(row.move) << " trusted "
                << trusted;
        }
    }
}

// Moves from flows whose flags are already set.
TEST(OnboardingFlowTest, MovesKeepOrSetTheFlagsAsTheirRulesSay) {
    struct Row {
        const char* what;
        OnboardingFlow from;
        Move move;
        bool trusted;
        OnboardingFlow to;
    };
    const std::vector<Row> rows = {
        {"next keeps the permission note", at(Step::permission, false, true), Move::next, false,
         at(Step::tryIt, false, true)},
        {"next on a finished tour changes nothing", at(Step::done, true), Move::next, false, at(Step::done, true)},
        {"back keeps the permission note", at(Step::tryIt, false, true), Move::back, false,
         at(Step::permission, false, true)},
        {"back from a finished tour clears finished", at(Step::done, true, true), Move::back, true,
         at(Step::mode, false, true)},
        {"back on welcome leaves a set flag alone", at(Step::welcome, false, true), Move::back, true,
         at(Step::welcome, false, true)},
        {"skip on permission notes it even when trusted", at(Step::permission), Move::skip, true,
         at(Step::tryIt, false, true)},
        {"skip on a finished tour stays finished", at(Step::done, true), Move::skip, false, at(Step::done, true)},
        // Leaving the permission step with the permission granted leaves
        // nothing to remind of, even after an earlier skip noted it.
        {"skipping the lessons with trust clears the permission note", at(Step::permission, false, true),
         Move::skipLessons, true, at(Step::done)},
        {"skipping the lessons from welcome with trust clears the note", at(Step::welcome, false, true),
         Move::skipLessons, true, at(Step::done)},
        {"skipping the lessons from a lesson keeps the note", at(Step::practice, false, true), Move::skipLessons, true,
         at(Step::done, false, true)},
        {"skipping the lessons on welcome without trust keeps the note", at(Step::welcome, false, true),
         Move::skipLessons, false, at(Step::permission, false, true)},
        {"skipping the lessons on a finished tour stays finished", at(Step::done, true), Move::skipLessons, false,
         at(Step::done, true)},
    };
    for (const Row& row : rows) {
        OnboardingFlow flow = row.from;
        apply(flow, row.move, row.trusted);
        EXPECT_EQ(flow, row.to) << row.what;
    }
}

TEST(OnboardingFlowTest, NextGateAtEveryStepAndTheFivePressBoundary) {
    struct Row {
        Step step;
        bool trusted;
        bool triedHint;
        int practiced;
        bool open;
    };
    const std::vector<Row> rows = {
        {Step::welcome, false, false, 0, true},
        {Step::permission, false, true, 5, false},
        {Step::permission, true, false, 0, true},
        {Step::tryIt, true, false, 5, false},
        {Step::tryIt, false, true, 0, true},
        {Step::practice, true, true, 0, false},
        {Step::practice, true, true, 4, false},
        {Step::practice, false, false, 5, true},
        {Step::practice, false, false, 6, true},
        {Step::mode, false, false, 0, true},
        {Step::done, false, false, 0, true},
    };
    EXPECT_EQ(OnboardingFlow::practiceGoal, 5);
    for (const Row& row : rows) {
        const OnboardingFlow flow = at(row.step);
        EXPECT_EQ(flow.canGoNext(row.trusted, row.triedHint, row.practiced), row.open)
            << OnboardingFlow::name(row.step).toStdString() << " trusted " << row.trusted << " tried "
            << row.triedHint << " practiced " << row.practiced;
    }
}

TEST(OnboardingFlowTest, PanelsLessonsAndNames) {
    struct Row {
        Step step;
        GlassPanelKind panel;
        std::optional<int> lesson;
        const char* name;
    };
    const std::vector<Row> rows = {
        {Step::welcome, GlassPanelKind::notch, std::nullopt, "welcome"},
        {Step::permission, GlassPanelKind::notch, std::nullopt, "permission"},
        {Step::tryIt, GlassPanelKind::card, 1, "tryIt"},
        {Step::practice, GlassPanelKind::card, 2, "practice"},
        {Step::mode, GlassPanelKind::card, 3, "mode"},
        {Step::done, GlassPanelKind::notch, std::nullopt, "done"},
    };
    ASSERT_EQ(OnboardingFlow::allSteps().size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(OnboardingFlow::allSteps()[i], row.step);
        EXPECT_EQ(static_cast<int>(row.step), static_cast<int>(i));
        EXPECT_EQ(OnboardingFlow::panel(row.step), row.panel) << row.name;
        EXPECT_EQ(OnboardingFlow::lesson(row.step), row.lesson) << row.name;
        EXPECT_EQ(OnboardingFlow::name(row.step), QString::fromLatin1(row.name));
        EXPECT_EQ(OnboardingFlow::named(QString::fromLatin1(row.name)), row.step);
    }
}

TEST(OnboardingFlowTest, LessonKeyIsAltLeftAloneAndNeverARepeat) {
    using namespace EventFlags;
    struct Row {
        std::optional<QString> key;
        std::uint64_t flags;
        bool repeat;
        bool lessonKey;
    };
    const QString left = QStringLiteral("←");
    const std::vector<Row> rows = {
        {left, option, false, true},
        {left, option | alphaShift, false, true},
        {left, option | numericPad, false, true},
        {left, option | function, false, true},
        {left, option | alphaShift | numericPad | function, false, true},
        {left, option, true, false},
        {left, option | alphaShift, true, false},
        {left, shift | option, false, false},
        {left, control | option, false, false},  // a desktop's workspace switch
        {left, option | command, false, false},
        {left, control, false, false},
        {left, command, false, false},
        {left, 0, false, false},
        {QStringLiteral("→"), option, false, false},  // Forward
        // The Mac keyboard's Back is not the lesson's on Linux.
        {QStringLiteral("["), command, false, false},
        {QStringLiteral("["), option, false, false},
        {QStringLiteral("←←"), option, false, false},
        {QString(), option, false, false},
        {std::nullopt, option, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(OnboardingFlow::isLessonKey(row.key, row.flags, row.repeat), row.lessonKey)
            << (row.key ? row.key->toStdString() : "nil") << " flags " << std::hex << row.flags << " repeat "
            << row.repeat;
    }
    EXPECT_EQ(OnboardingFlow::lessonShortcut(), (Shortcut{Modifiers::option(), left}));
    EXPECT_EQ(OnboardingFlow::lessonKeys(), QStringLiteral("⌥ ←"));
}

TEST(OnboardingFlowTest, StartStepTakesTheFirstOccurrenceOnly) {
    const QString flag = QStringLiteral("--onboarding-step");
    const QString app = QStringLiteral("/usr/bin/tipwell");
    struct Row {
        QStringList arguments;
        std::optional<Step> step;
    };
    const std::vector<Row> rows = {
        {{app, flag, QStringLiteral("mode")}, Step::mode},
        {{app, flag, QStringLiteral("tryIt")}, Step::tryIt},
        {{app, QStringLiteral("--verbose"), flag, QStringLiteral("done"), QStringLiteral("x")}, Step::done},
        {{app, flag, QStringLiteral("Mode")}, std::nullopt},
        {{app, flag, QStringLiteral("tryit")}, std::nullopt},
        {{app, flag, QStringLiteral(" mode")}, std::nullopt},
        {{app, flag}, std::nullopt},
        {{app}, std::nullopt},
        {{}, std::nullopt},
        {{app, QStringLiteral("--Onboarding-step"), QStringLiteral("mode")}, std::nullopt},
        {{app, QStringLiteral("--onboarding-step=mode")}, std::nullopt},
        // Only the first occurrence counts, even when a later one would name
        // a step.
        {{app, flag, QStringLiteral("nope"), flag, QStringLiteral("mode")}, std::nullopt},
        {{app, flag, flag, QStringLiteral("mode")}, std::nullopt},
        {{app, flag, QStringLiteral("practice"), flag, QStringLiteral("done")}, Step::practice},
        // The program-path slot is searched like every other.
        {{flag, QStringLiteral("permission")}, Step::permission},
        {{flag}, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(OnboardingFlow::startStep(row.arguments), row.step) << row.arguments.join(u' ').toStdString();
    }
}

TEST(OnboardingFlowTest, LaunchDecision) {
    const QString app = QStringLiteral("Tipwell");
    struct Row {
        std::optional<bool> onboarded;
        QStringList arguments;
        bool shown;
    };
    const std::vector<Row> rows = {
        {std::nullopt, {app}, true},
        {false, {app}, true},
        {true, {app}, false},
        {true, {app, QStringLiteral("--onboard")}, false},
        {true, {app, QStringLiteral("--Onboarding")}, false},
        {true, {app, QStringLiteral("--onboarding")}, true},
        {true, {QStringLiteral("--onboarding")}, true},
        {true, {app, QStringLiteral("--onboarding-step"), QStringLiteral("done")}, true},
        {true, {app, QStringLiteral("--onboarding-step"), QStringLiteral("nope")}, false},
        {true, {app, QStringLiteral("--onboarding-step")}, false},
        {false, {app, QStringLiteral("--onboarding-step"), QStringLiteral("nope")}, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(OnboardingFlow::shouldShow(row.onboarded, row.arguments), row.shown)
            << (row.onboarded ? (*row.onboarded ? "onboarded " : "not onboarded ") : "absent ")
            << row.arguments.join(u' ').toStdString();
    }
}

TEST(OnboardingFlowTest, VimiumListHoldsTheFileOnceAtTheEndWhenOff) {
    const QString vimium = QStringLiteral("browser-vimium.json");
    const QString figma = QStringLiteral("figma.json");
    const QString slack = QStringLiteral("slack.json");
    struct Row {
        QStringList packs;
        bool vimiumEnabled;
        QStringList result;
    };
    const std::vector<Row> rows = {
        {{}, false, {vimium}},
        {{}, true, {}},
        {{figma}, false, {figma, vimium}},
        {{figma}, true, {figma}},
        {{vimium, figma}, false, {figma, vimium}},
        {{vimium, figma}, true, {figma}},
        {{vimium, figma, vimium, slack}, false, {figma, slack, vimium}},
        {{slack, vimium, figma}, true, {slack, figma}},
        {{QStringLiteral("Browser-Vimium.json")}, true, {QStringLiteral("Browser-Vimium.json")}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(OnboardingFlow::disabledPacks(row.packs, row.vimiumEnabled), row.result)
            << row.packs.join(u',').toStdString() << " vimium " << row.vimiumEnabled;
    }
}

// A long seeded walk of random moves: whatever the path, the rules' promises
// hold at every step.
TEST(OnboardingFlowTest, RandomWalkKeepsTheFlowsPromises) {
    std::mt19937 random(20240518);
    std::uniform_int_distribution<int> pick(0, 3);
    std::bernoulli_distribution coin(0.5);
    OnboardingFlow flow;
    QSet<int> seen;
    int finishes = 0;
    for (int i = 0; i < 20000; ++i) {
        const Move move = static_cast<Move>(pick(random));
        const bool trusted = coin(random);
        const OnboardingFlow before = flow;
        apply(flow, move, trusted);
        seen.insert(static_cast<int>(flow.step));
        const int from = static_cast<int>(before.step);
        const int to = static_cast<int>(flow.step);
        const auto where = [&] {
            return std::string(moveName(move)) + " trusted " + (trusted ? "yes" : "no") + " from " +
                   OnboardingFlow::name(before.step).toStdString() + " at move " + std::to_string(i);
        };

        ASSERT_TRUE(to >= 0 && to <= 5) << where();
        ASSERT_TRUE(!flow.finished || flow.step == Step::done) << where();
        switch (move) {
        case Move::next:
        case Move::skip:
            ASSERT_EQ(to, std::min(from + 1, 5)) << where();
            ASSERT_EQ(flow.finished, before.finished || before.step == Step::done) << where();
            break;
        case Move::back:
            ASSERT_TRUE(to == from - 1 || (before.step == Step::tryIt && trusted && to == 0) ||
                        (before.step == Step::welcome && flow == before))
                << where();
            ASSERT_FALSE(flow.finished && before.step != Step::welcome) << where();
            break;
        case Move::skipLessons:
            ASSERT_TRUE(flow.step == Step::done || (before.step == Step::welcome && !trusted &&
                                                    flow.step == Step::permission))
                << where();
            ASSERT_EQ(flow.finished, before.finished) << where();
            break;
        }
        // The permission note changes only when a skip leaves the first two
        // steps; next and back never touch it.
        const bool leavesPermission = (move == Move::skip && before.step == Step::permission) ||
                                      (move == Move::skipLessons && flow.step == Step::done &&
                                       (before.step == Step::welcome || before.step == Step::permission));
        if (!leavesPermission) {
            ASSERT_EQ(flow.skippedPermission, before.skippedPermission) << where();
        } else if (move == Move::skip) {
            ASSERT_TRUE(flow.skippedPermission) << where();
        } else {
            ASSERT_EQ(flow.skippedPermission, !trusted) << where();
        }
        if (flow.finished && !before.finished) ++finishes;
    }
    EXPECT_EQ(seen.size(), 6);
    EXPECT_GT(finishes, 0);
}

}  // namespace
}  // namespace tipwell
