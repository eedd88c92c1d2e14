#pragma once
// A realistic third week of savings, for the savings card, the share card
// and the home page's pictures.

#include "model/Savings.h"

namespace tipwell::test {

inline SavingsSummary sampleWeek(double firstWeekScore = 0.31) {
    SavingsSummary s;
    s.totalSeconds = 1296;
    s.tripsAvoided = 1234;
    s.yearSeconds = 67500;
    s.weekNumber = 3;
    s.scoreThisWeek = 0.62;
    s.scoreFirstWeek = firstWeekScore;
    s.weeklyScores = {firstWeekScore, std::nullopt, 0.62};
    s.top = {{QStringLiteral("⌘W"), 480}, {QStringLiteral("⇧⌘T"), 320}, {QStringLiteral("⌘L"), 96}};
    return s;
}

}  // namespace tipwell::test
