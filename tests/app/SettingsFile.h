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

// settings.json's bytes as they are, for tests of what a change rewrote.
inline QByteArray readSettingsBytes(const QString& base) {
    QFile in(base + QStringLiteral("/settings.json"));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

inline void writeSettingsBytes(const QString& base, const QByteArray& bytes) {
    QFile out(base + QStringLiteral("/settings.json"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

}  // namespace tipwell::testing
