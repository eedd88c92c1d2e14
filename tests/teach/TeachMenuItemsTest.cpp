// Reading an application's menu items for the clash warning: titles as the
// menus show them, and a read that ends in time however slowly the
// application answers.

#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "teach/Teach.h"

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using fake::FakeElement;
using fake::FakePlatform;

// Answers every attribute read of the fake tree after `delay` seconds of
// virtual time; a read slower than the timeout last set gives up then.
class SlowAccessibility final : public Accessibility {
public:
    SlowAccessibility(FakePlatform& os, double delay) : os_(os), delay_(delay) {}

    AXError copyAttributeValue(const AXElement& element, const QString& attribute, AXValue& out) override {
        if (delay_ > timeout_) {
            os_.time.elapse(timeout_);
            return AXError::cannotComplete;
        }
        os_.time.elapse(delay_);
        return os_.ax.copyAttributeValue(element, attribute, out);
    }
    AXError setAttributeValue(const AXElement& e, const QString& a, const AXValue& v) override {
        return os_.ax.setAttributeValue(e, a, v);
    }
    AXError copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) override {
        return os_.ax.copyElementAtPosition(root, x, y, out);
    }
    AXElement application(qint32 pid) override { return os_.ax.application(pid); }
    AXElement systemWide() override { return os_.ax.systemWide(); }
    AXError setMessagingTimeout(const AXElement& element, double seconds) override {
        timeout_ = seconds;
        return os_.ax.setMessagingTimeout(element, seconds);
    }
    AXError pid(const AXElement& element, qint32& out) override { return os_.ax.pid(element, out); }
    bool isProcessTrusted(bool prompt) override { return os_.ax.isProcessTrusted(prompt); }

private:
    FakePlatform& os_;
    double delay_;
    double timeout_ = defaultMessagingTimeout;
};

FakeElement menuBar(fake::FakeApp& app) {
    FakeElement bar = app.add(QStringLiteral("AXMenuBar"));
    app.set(QStringLiteral("AXMenuBar"), AXValue(bar.element()));
    return bar;
}

FakeElement menu(FakeElement parent, const QString& title) {
    FakeElement holder = parent.add(QStringLiteral("AXMenuBarItem"));
    holder.title(title);
    return holder.add(QStringLiteral("AXMenu"));
}

// `modifiers` in the menu's own encoding: 0 is ⌘, 1 adds ⇧.
FakeElement item(FakeElement parent, const QString& title, const QString& cmdChar = {}, int modifiers = 0) {
    FakeElement i = parent.add(QStringLiteral("AXMenuItem"));
    i.title(title);
    if (!cmdChar.isEmpty()) {
        i.set(QStringLiteral("AXMenuItemCmdChar"), AXValue(cmdChar));
        i.set(QStringLiteral("AXMenuItemCmdModifiers"), AXValue(modifiers));
    }
    return i;
}

QStringList titles(const QList<Teach::MenuItem>& items) {
    QStringList out;
    for (const Teach::MenuItem& i : items) out.append(i.title + QLatin1Char(' ') + i.shortcut.compact());
    return out;
}

TEST(TeachMenuItems, TitlesAsShownOnlyWithShortcutsFirstOfEqualTitlesWithinTheDepth) {
    FakePlatform os;
    ScopedPlatform use(os.platform());
    fake::FakeApp app = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    FakeElement bar = menuBar(app);
    FakeElement file = menu(bar, QStringLiteral("File"));
    item(file, QStringLiteral("Close Window"), QStringLiteral("W"));
    item(file, QStringLiteral("Print"));
    FakeElement exportItem = item(file, QStringLiteral("Export"));
    item(exportItem.add(QStringLiteral("AXMenu")), QStringLiteral("Export as PDF…"), QStringLiteral("E"), 1);
    item(file, QStringLiteral("Save…"), QStringLiteral("S"));
    FakeElement edit = menu(bar, QStringLiteral("Edit"));
    item(edit, QStringLiteral("SAVE..."), QStringLiteral("S"), 1);
    // Menus within menus: the children of elements six levels below the
    // menu bar are read, deeper ones are not.
    FakeElement deep = edit;
    for (int level = 3; level <= 6; ++level) deep = deep.add(QStringLiteral("AXMenu"));
    item(deep, QStringLiteral("Deepest"), QStringLiteral("7"));
    item(deep.add(QStringLiteral("AXMenu")), QStringLiteral("Too deep"), QStringLiteral("8"));

    EXPECT_EQ(titles(Teach::menuItems(100)),
              (QStringList{QStringLiteral("Close Window ⌘W"), QStringLiteral("Export as PDF… ⇧⌘E"),
                           QStringLiteral("Save… ⌘S"), QStringLiteral("Deepest ⌘7")}));

    // No menu bar, or no such process: nothing.
    app.unset(QStringLiteral("AXMenuBar"));
    EXPECT_TRUE(Teach::menuItems(100).isEmpty());
    EXPECT_TRUE(Teach::menuItems(4242).isEmpty());
    EXPECT_TRUE(Teach::menuItems(0).isEmpty());
}

TEST(TeachMenuItems, ASlowApplicationIsReadOnlyUntilTheDeadline) {
    // Every answer time from quick to never: the read ends by 1.5 s, with
    // what it had read by then.
    QList<double> delays;
    for (int ms = 20; ms <= 300; ms += 10) delays.append(ms / 1000.0);
    delays.append(5.0);
    for (double delay : delays) {
        SCOPED_TRACE(delay);
        FakePlatform os;
        SlowAccessibility slow(os, delay);
        Platform platform = os.platform();
        platform.accessibility = &slow;
        ScopedPlatform use(platform);
        fake::FakeApp app = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        FakeElement file = menu(menuBar(app), QStringLiteral("File"));
        for (int i = 0; i < 200; ++i) item(file, QStringLiteral("Item %1").arg(i), QStringLiteral("K"));

        const double before = os.time.now();
        const QList<Teach::MenuItem> items = Teach::menuItems(100);
        EXPECT_LE(os.time.now() - before, 1.5 + 1e-9);
        EXPECT_LT(items.size(), 200);
        if (delay <= 0.05) {
            EXPECT_FALSE(items.isEmpty());
        }
        if (delay > AX::MenuWalkLimits().requestTimeout) {
            EXPECT_TRUE(items.isEmpty());
        }
    }
}

}  // namespace
}  // namespace tipwell
