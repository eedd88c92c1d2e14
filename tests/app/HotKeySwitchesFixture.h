#pragma once
// The hot keys and switches with only what they use: the panel's state, a
// throw-away store, the settings as read and a bubble presenter that
// records, on the fake platform (its hot keys) and virtual time.

#include "app/AppState.h"
#include "app/HotKeySwitches.h"
#include "app/RecordingPresenter.h"
#include "app/SettingsFile.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "store/Store.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tipwell::testing {

class HotKeySwitchesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.path() + QStringLiteral("/Tipwell");
        store = std::make_unique<Store>(base);
        const Platform& platform = Platform::current();
        switches = std::make_unique<HotKeySwitches>(*platform.clock, *platform.mainThread, state, *store, settings,
                                                    presenter, [] {}, [] {});
    }

    // settings.json written and read as at start-up: the switches shown as
    // it says and both keys registered.
    void start(const QJsonObject& changes = {}) {
        writeSettingsFile(base, changes);
        store->prepare();
        settings = store->readSettings().settings;
        state.setStrict(settings.isStrict());
        state.setEnabled(settings.enabled);
        switches->registerKeys();
    }

    fake::FakePlatform os;
    ScopedPlatform use{os.platform()};
    QTemporaryDir dir;
    QString base;
    AppState state;
    Settings settings;
    RecordingPresenter presenter;
    RecordingPresenter* bubble = &presenter;
    std::unique_ptr<Store> store;
    std::unique_ptr<HotKeySwitches> switches;
};

}  // namespace tipwell::testing
