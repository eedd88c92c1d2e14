#pragma once
// A coordinator on the fake platform and virtual time, with a throw-away
// store and a bubble presenter that records instead of showing windows.

#include "app/AppState.h"
#include "app/ClickHints.h"
#include "app/Core.h"
#include "app/LogCapture.h"
#include "app/RecordingPresenter.h"
#include "app/SettingsFile.h"
#include "hint/HintPresenter.h"
#include "model/Json.h"
#include "model/Log.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace tipwell::testing {

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.path() + QStringLiteral("/Tipwell");
        makeCore();
    }

    // `settings`: what the tray icon's read gave, as the program passes it on.
    void makeCore(std::optional<Store::SettingsRead> settings = std::nullopt) {
        auto presenter = std::make_unique<RecordingPresenter>();
        bubble = presenter.get();
        Core::Parts parts;
        parts.storeBase = base;
        parts.bubble = std::move(presenter);
        parts.packQueue = std::move(packQueue);
        parts.packReaders = std::move(packReaders);
        parts.settings = std::move(settings);
        core = std::make_unique<Core>(std::move(parts));
    }

    // Writes settings.json (merged over an onboarded user's defaults).
    void writeSettings(const QJsonObject& changes = {}) { writeSettingsFile(base, changes); }

    void start(const QJsonObject& changes = {}, const QStringList& arguments = {}) {
        writeSettings(changes);
        core->start(arguments);
        os.time.runUntilIdle();
    }

    void click(const Hint& hint, const ElementInfo& info = button(QStringLiteral("Save")),
               MouseAction action = MouseAction::click) {
        core->handle(hint, info, action, QPointF(100, 100), false);
    }

    // The verdicts of the debug log, without the time of day.
    QStringList verdicts() const { return debugVerdicts(base); }

    QString lastVerdict() const {
        const QStringList all = verdicts();
        return all.isEmpty() ? QString() : all.back();
    }

    std::optional<QJsonObject> stateFile(const QString& name) const {
        QFile file(base + QStringLiteral("/State/") + name);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return Json::parseObject(file.readAll());
    }

    fake::FakePlatform os;
    ScopedPlatform use{os.platform()};
    QTemporaryDir dir;
    QString base;
    RecordingPresenter* bubble = nullptr;
    std::unique_ptr<SerialQueue> packQueue;  // the next core's, when set
    std::array<std::unique_ptr<SerialQueue>, 2> packReaders;  // with packQueue
    std::unique_ptr<Core> core;
};

}  // namespace tipwell::testing
