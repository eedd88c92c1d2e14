#pragma once
// Runs blocks of the self-test with a checker that keeps the printed lines,
// and reads the names a block must print from the whole self-test's run, so
// the tests hold the verdicts and the order, not a copy of the names.

#include "selftest/Checker.h"
#include "selftest/SelfTest.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tipwell::test {

struct BlockRun {
    std::vector<std::string> lines;  // as printed, newline included
    int failures = 0;
};

inline BlockRun runBlock(const std::function<void(Checker&)>& block) {
    BlockRun run;
    Checker check([&](const QByteArray& line) { run.lines.push_back(line.toStdString()); });
    block(check);
    run.failures = check.failures();
    return run;
}

// The lines of checks that all passed, in this order.
inline std::vector<std::string> passing(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) out.push_back("PASS  " + name + "\n");
    return out;
}

// A line's name, whatever its verdict: "PASS  name" or "FAIL  name  → detail".
inline std::string nameOf(const std::string& line) {
    std::string name = line.substr(std::min<std::size_t>(6, line.size()));
    if (!name.empty() && name.back() == '\n') name.pop_back();
    if (const std::size_t detail = name.find("  → "); detail != std::string::npos) name.resize(detail);
    return name;
}

inline std::vector<std::string> namesOf(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& line : lines) names.push_back(nameOf(line));
    return names;
}

// The names of every line the whole self-test prints, in order (its summary
// line left out).
inline std::vector<std::string> selfTestNames() {
    std::vector<std::string> names;
    SelfTest::run([&](const QByteArray& line) {
        if (line.startsWith("PASS  ") || line.startsWith("FAIL  ")) names.push_back(nameOf(line.toStdString()));
    });
    return names;
}

// The names the whole self-test prints where the block's first line stands,
// as many as the block printed: the lines the block owes, read from the
// self-test itself. Empty when the whole run does not print the block.
inline std::vector<std::string> inWholeRun(const BlockRun& run) {
    if (run.lines.empty()) return {};
    const std::vector<std::string> all = selfTestNames();
    const auto first = std::find(all.begin(), all.end(), nameOf(run.lines.front()));
    if (all.end() - first < static_cast<std::ptrdiff_t>(run.lines.size())) return {};
    return {first, first + static_cast<std::ptrdiff_t>(run.lines.size())};
}

}  // namespace tipwell::test
