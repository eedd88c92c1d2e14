#pragma once
// An in-memory application with a menu bar for the menu-bar walk, the
// menu cache over a read of the test's, and a clock for a slow application.

#include "engine/MenuReader.h"

#include "EngineFixture.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tipwell::testing {

using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;


class MenuWalkTest : public ::testing::Test {
protected:
    MenuWalkTest() : use_(os.platform()) {
        app = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        bar = menuBar(app);
    }

    FakePlatform os;
    ScopedPlatform use_;
    FakeApp app;
    FakeElement bar;
};

// A clock that moves on by `step` every time it is read: an application
// that answers every request, slowly.
class SlowClock final : public Clock {
public:
    explicit SlowClock(double step) : step_(step) {}
    QDateTime now() override { return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t_)); }
    double uptime() override { return t_ += step_; }

private:
    double step_;
    double t_ = 100;
};

// An item that is there, with or without a shortcut.
using Item = std::optional<std::optional<Shortcut>>;

inline std::optional<std::optional<Shortcut>> lookUp(const MenuShortcuts& menu, const QString& title) {
    auto it = menu.constFind(menuTitleKey(title));
    if (it == menu.constEnd()) return std::nullopt;
    return *it;
}

// A cache over a read the test sets, counting the reads.
class MenuCacheTest : public ::testing::Test {
protected:
    MenuCacheTest()
        : cache(clock, [this](qint32 pid) {
              ++reads;
              lastPid = pid;
              return next;
          }) {
        next.shortcuts.insert(QStringLiteral("save"), shortcut("⌘ S"));
        next.shortcuts.insert(QStringLiteral("print"), std::nullopt);
    }

    fake::VirtualTime time;
    fake::FakeClock clock{time};
    MenuRead next;
    int reads = 0;
    int checks = 0;
    bool filled = false;
    qint32 lastPid = 0;
    MenuCache cache;
};

}  // namespace tipwell::testing
