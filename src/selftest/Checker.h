#pragma once
// The self-test's check function: one line per check, a failure counter.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tipwell {

class Checker {
public:
    using Output = std::function<void(const QByteArray& utf8Line)>;

    explicit Checker(Output output);

    // Prints "PASS  name" or "FAIL  name  → detail"; the detail is built only
    // for a failing check.
    void operator()(const QString& name, bool ok, const std::function<QString()>& detail = {});
    void check(const QString& name, bool ok, const QString& detail) {
        (*this)(name, ok, [&] { return detail; });
    }

    int failures() const { return failures_; }

    // "got <got>, want <want>".
    static QString gotWant(const QString& got, const QString& want);
    // "got <text>" or "got nil".
    static QString gotOptional(const std::optional<QString>& got);
    // "[a, b, c]".
    static QString list(const QStringList& items);

private:
    Output output_;
    int failures_ = 0;
};

}  // namespace tipwell
