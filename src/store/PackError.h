#pragma once
// The failure of an import, validation or teach write, and the result that
// carries either a value or that failure.

#include <QString>

#include <optional>
#include <utility>

namespace tipwell {

struct PackError {
    QString message;  // one user-facing line, shown unchanged

    friend bool operator==(const PackError&, const PackError&) = default;
};

template <typename T>
class PackResult {
public:
    PackResult(T value) : value_(std::move(value)) {}
    PackResult(PackError error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only for a success.
    const T& value() const { return value_.value(); }
    T& value() { return value_.value(); }
    const PackError& error() const { return error_; }
    // The failure's message; empty for a success.
    QString message() const { return ok() ? QString() : error_.message; }

private:
    std::optional<T> value_;
    PackError error_;
};

}  // namespace tipwell
