#pragma once
// What each click of hint_quality came to, and the summary it prints.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>
#include <vector>

namespace tipwell::bench {

QTextStream& out();

enum class Verdict { right, wrong, missing };

struct Outcome {
    QString app;
    QString element;  // what was clicked, as the application names it
    QString expected;
    QString got;  // the keys and the element the log names, "none", or "no line"
    Verdict verdict = Verdict::missing;
    std::optional<double> milliseconds;
    // The logged hint is a key without modifiers (↩, Esc): the program holds
    // such a hint back for the double-click interval.
    bool plainKey = false;
};

double percentile(std::vector<double> values, double p);

// Right, wrong and missing per application in `order` and in total, the
// times from click to log line, and each click that was not right.
void report(const std::vector<Outcome>& outcomes, const QStringList& order);

}  // namespace tipwell::bench
