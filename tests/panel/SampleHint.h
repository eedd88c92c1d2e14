#pragma once
// A hint as the recent list holds one, for the home page's tests and pictures.

#include "model/ElementInfo.h"

#include <QString>

#include <optional>

namespace tipwell::test {

inline Hint recentHint(const QString& keys, const QString& text, const std::optional<QString>& app,
                       const QString& key) {
    Hint h;
    h.keys = keys;
    h.text = text;
    h.appName = app;
    h.key = key;
    return h;
}

}  // namespace tipwell::test
