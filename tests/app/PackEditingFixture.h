#pragma once
// Pack editing with only what it uses: the panel's state, a throw-away store
// and the rule reloading its edits ask for, on the fake platform and virtual
// time.

#include "app/AppState.h"
#include "app/PackEditing.h"
#include "app/RuleReloading.h"
#include "app/SettingsFile.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tipwell::testing {

class PackEditingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.path() + QStringLiteral("/Tipwell");
        store = std::make_unique<Store>(base);
        RuleReloading::Hooks hooks;
        hooks.settingsRead = [](Settings, const std::optional<QString>&) {};
        // As the coordinator does after each reload: the home page's figures
        // are told again, which is how a test counts the reloads.
        hooks.applied = [this] { state.setSavings(state.savings()); };
        hooks.switches = [] { return quint64(0); };
        const Platform& platform = Platform::current();
        rules = std::make_unique<RuleReloading>(*platform.clock, *platform.mainThread, state, *store, nullptr,
                                                std::array<std::unique_ptr<SerialQueue>, 2>{}, std::move(hooks));
        editing = std::make_unique<PackEditing>(state, *store, *rules);
    }

    // Writes settings.json (merged over an onboarded user's defaults).
    void writeSettings(const QJsonObject& changes = {}) { writeSettingsFile(base, changes); }

    // The store prepared and the packs read, as the program starts.
    void start() {
        writeSettings();
        store->prepare();
        rules->watchRuleFiles();
        rules->reloadRules();
        os.time.runUntilIdle();
    }

    fake::FakePlatform os;
    ScopedPlatform use{os.platform()};
    QTemporaryDir dir;
    QString base;
    AppState state;
    std::unique_ptr<Store> store;
    std::unique_ptr<RuleReloading> rules;
    std::unique_ptr<PackEditing> editing;
};

}  // namespace tipwell::testing
