#pragma once
// The "--selftest" mode: every check against the real code, one line each.

#include <QByteArray>

#include <functional>

namespace tipwell::SelfTest {

// Runs every check, prints the lines and the summary to standard output;
// true when no check failed.
bool run();
// The same, writing each UTF-8 line to the given output.
bool run(const std::function<void(const QByteArray&)>& output);

}  // namespace tipwell::SelfTest
