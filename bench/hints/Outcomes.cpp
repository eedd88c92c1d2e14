#include "Outcomes.h"

#include <algorithm>

namespace tipwell::bench {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

void report(const std::vector<Outcome>& outcomes, const QStringList& order) {
    auto summary = [](const QString& title, const std::vector<const Outcome*>& of) {
        int right = 0, wrong = 0, missing = 0;
        std::vector<double> times, chords, plain;
        for (const Outcome* o : of) {
            if (o->verdict == Verdict::right) ++right;
            else if (o->verdict == Verdict::wrong) ++wrong;
            else ++missing;
            if (!o->milliseconds) continue;
            times.push_back(*o->milliseconds);
            (o->plainKey ? plain : chords).push_back(*o->milliseconds);
        }
        auto figures = [](const std::vector<double>& t) {
            if (t.empty()) return QStringLiteral("none");
            return QStringLiteral("median %1 ms, p90 %2 ms (%3)")
                .arg(percentile(t, 0.5), 0, 'f', 1)
                .arg(percentile(t, 0.9), 0, 'f', 1)
                .arg(t.size());
        };
        out() << QStringLiteral("%1: %2 clicks, right %3, wrong %4, missing %5 (%6 % right)")
                     .arg(title)
                     .arg(of.size())
                     .arg(right)
                     .arg(wrong)
                     .arg(missing)
                     .arg(of.empty() ? 0.0 : 100.0 * right / static_cast<double>(of.size()), 0, 'f', 0)
              << Qt::endl
              << "    click to log line: all " << figures(times) << "; hints with a modifier or none "
              << figures(chords) << "; plain-key hints " << figures(plain) << Qt::endl;
    };
    out() << Qt::endl << "== results" << Qt::endl;
    std::vector<const Outcome*> all;
    for (const QString& app : order) {
        std::vector<const Outcome*> of;
        for (const Outcome& o : outcomes) {
            if (o.app == app) of.push_back(&o);
        }
        if (of.empty()) continue;
        summary(app, of);
        for (const Outcome* o : of) {
            if (o->verdict == Verdict::right) continue;
            out() << QStringLiteral("  %1  %2  expected %3  got %4")
                         .arg(o->verdict == Verdict::wrong ? QStringLiteral("wrong  ") : QStringLiteral("missing"),
                              o->element, o->expected, o->got)
                  << Qt::endl;
        }
        all.insert(all.end(), of.begin(), of.end());
    }
    summary(QStringLiteral("total"), all);
}

}  // namespace tipwell::bench
