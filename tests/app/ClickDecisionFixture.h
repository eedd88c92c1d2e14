#pragma once
// The click decision with only what it uses: the panel's state, a throw-away
// store, the settings as read, the counters it keeps and a bubble presenter
// that records, on the fake platform and virtual time. No teach flow.

#include "app/AppState.h"
#include "app/ClickDecision.h"
#include "app/ClickHints.h"
#include "app/CounterSaving.h"
#include "app/GlobalHotKey.h"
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

class ClickDecisionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.path() + QStringLiteral("/Tipwell");
        make();
    }

    // A new run on the same store folder.
    void make() {
        clicks.reset();
        counters.reset();
        presenter = std::make_unique<RecordingPresenter>();
        bubble = presenter.get();
        state = std::make_unique<AppState>();
        store = std::make_unique<Store>(base);
        const Platform& platform = Platform::current();
        counters = std::make_unique<CounterSaving>(*platform.clock, *platform.mainThread, *state, *store, settings,
                                                   modeKey, teachKey);
        clicks = std::make_unique<ClickDecision>(*platform.clock, *platform.mainThread, *state, *presenter, *store,
                                                 settings, *counters, nullptr);
    }

    // settings.json written and read, and the saved counters read, as at
    // start-up.
    void start(const QJsonObject& changes = {}) {
        writeSettingsFile(base, changes);
        store->prepare();
        counters->load();
        settings = store->readSettings().settings;
        state->setStrict(settings.isStrict());
        state->setEnabled(settings.enabled);
        presenter->setFollowsCursor(settings.bubbleFollowsCursor);
        os.time.runUntilIdle();
    }

    void click(const Hint& hint, const ElementInfo& info = button(QStringLiteral("Save")),
               MouseAction action = MouseAction::click) {
        clicks->handle(hint, info, action, QPointF(100, 100), false);
    }

    QStringList verdicts() const { return debugVerdicts(base); }
    QString lastVerdict() const {
        const QStringList all = verdicts();
        return all.isEmpty() ? QString() : all.back();
    }

    fake::FakePlatform os;
    ScopedPlatform use{os.platform()};
    QTemporaryDir dir;
    QString base;
    Settings settings;
    GlobalHotKey modeKey{GlobalHotKey::modeId, QStringLiteral("mode")};
    GlobalHotKey teachKey{GlobalHotKey::teachId, QStringLiteral("teach")};
    std::unique_ptr<RecordingPresenter> presenter;
    RecordingPresenter* bubble = nullptr;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Store> store;
    std::unique_ptr<CounterSaving> counters;
    std::unique_ptr<ClickDecision> clicks;
};

}  // namespace tipwell::testing
