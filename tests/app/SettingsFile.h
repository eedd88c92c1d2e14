#pragma once
// settings.json as a test writes it: an onboarded user's defaults with the
// test's changes over them.

#include "model/Settings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tipwell::testing {

inline void writeSettingsFile(const QString& base, const QJsonObject& changes = {}) {
    QJsonObject object = Settings().toJson();
    object.insert(QStringLiteral("onboarded"), true);
    for (auto it = changes.begin(); it != changes.end(); ++it) object.insert(it.key(), it.value());
    QDir().mkpath(base);
    QFile file(base + QStringLiteral("/settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
}

}  // namespace tipwell::testing
