#pragma once
// Runs blocks of the self-test with a checker that keeps the printed lines.

#include "selftest/Checker.h"

#include <QByteArray>
#include <QString>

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

}  // namespace tipwell::test
