// The accessibility readers over an in-memory desktop.

#include "engine/AX.h"
#include "model/Text.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

using namespace tipwell;
using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;

namespace {

const QString kEditor = QStringLiteral("com.example.Editor");

class AXTest : public testing::Test {
protected:
    AXTest() : use_(os.platform()) {
        app = os.app(100, kEditor, QStringLiteral("Editor"));
        win = app.window(QStringLiteral("Untitled"), {100, 100, 800, 600});
    }

    FakePlatform os;
    ScopedPlatform use_;
    FakeApp app;
    FakeElement win;
};

QString describe(const AX::Under& u) {
    switch (u.kind) {
    case AX::Under::Kind::app: return QStringLiteral("app %1").arg(u.pid);
    case AX::Under::Kind::ours: return QStringLiteral("ours");
    case AX::Under::Kind::noWindow: return QStringLiteral("noWindow");
    }
    return {};
}

// The role and title of an element, for comparing answers.
QString name(const std::optional<AXElement>& e) {
    if (!e) return QStringLiteral("nothing");
    return AX::role(*e) + QLatin1Char(' ') + AX::string(*e, QStringLiteral("AXTitle")).value_or(QString());
}

}  // namespace

TEST_F(AXTest, WindowOwnerWalksTheWindowListFrontToBack) {
    auto& windows = os.windows.windows;
    const qint64 bubble = os.windows.bubbleLevel();
    const qint64 cursor = os.windows.windowLevel(WindowLevelKey::cursor);
    // Front to back: our panel, the bubble over the editor, another bubble over
    // the desktop, the walkthrough's demo layer, a cursor-level window, a
    // transparent window, a window of a process that is no application, the
    // editor (already listed), the Dock.
    os.app(200, QStringLiteral("com.example.Overlay"), QStringLiteral("Overlay"));
    windows.prepend(WindowInfo{QRectF(1200, 700, 100, 100), 1.0, 777, 0});
    windows.prepend(WindowInfo{QRectF(150, 150, 50, 50), 0.0, 200, 0});
    windows.prepend(WindowInfo{QRectF(600, 600, 40, 40), 1.0, 200, cursor});
    windows.prepend(WindowInfo{QRectF(0, 0, 1920, 1080), 1.0, 999, WindowServer::demoLayerLevel});
    windows.prepend(WindowInfo{QRectF(1300, 50, 264, 114), 1.0, 999, bubble});
    windows.prepend(WindowInfo{QRectF(300, 300, 264, 114), 1.0, 999, bubble});
    windows.prepend(WindowInfo{QRectF(1500, 300, 100, 100), 1.0, 999, std::nullopt});
    os.ownWindow({1500, 30, 300, 200});
    windows.append(WindowInfo{QRectF(10, 10, 20, 20), 1.0, std::nullopt, 0});
    os.dock(50, {{QStringLiteral("Finder"), QRectF(900, 1030, 60, 50)}});

    struct Case {
        const char* name;
        QPointF at;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"the editor's window", {500, 200}, "app 100"},
        {"our own panel", {1600, 100}, "ours"},
        {"our window without a level", {1550, 350}, "ours"},
        {"the bubble over the editor", {310, 310}, "app 100"},
        {"the bubble over nothing", {1310, 60}, "ours"},
        {"a cursor-level window over the editor", {610, 610}, "app 100"},
        {"a transparent window over the editor", {160, 160}, "app 100"},
        {"a window of no running application", {1250, 750}, "noWindow"},
        {"a window without owner", {15, 15}, "noWindow"},
        {"a Dock item", {920, 1050}, "app 50"},
        {"the desktop under the Dock's window", {50, 900}, "noWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(AX::windowOwner(c.at)), QString::fromUtf8(c.want));
    }

    // The Dock is asked with its own, slightly longer timeout.
    os.ax.clearCalls();
    AX::windowOwner({50, 900});
    bool dockTimeout = false;
    for (const auto& call : os.ax.calls())
        dockTimeout |= call.op == QLatin1String("timeout") && call.pid == 50 && call.seconds == 0.25;
    EXPECT_TRUE(dockTimeout);

    os.windows.available = false;
    EXPECT_EQ(describe(AX::windowOwner({500, 200})), QStringLiteral("noWindow"));
}

TEST_F(AXTest, ElementAtAPoint) {
    win.button(QStringLiteral("Save"), QRectF(110, 140, 60, 30));
    // An element of this process, reached through the system-wide element.
    FakeApp own = os.app(999, QStringLiteral("com.example.Tipwell"), QStringLiteral("Tipwell"));
    own.window(QStringLiteral("Panel"), {1000, 800, 100, 100});
    os.windows.windows.last().ownerPid = 999;
    os.windows.windows.last().layer = os.windows.bubbleLevel();

    EXPECT_EQ(name(AX::element(QPointF(120, 150))), QStringLiteral("AXButton Save"));
    EXPECT_EQ(name(AX::element(QPointF(1050, 850))), QStringLiteral("nothing"));
    EXPECT_EQ(name(AX::element(QPointF(1500, 900))), QStringLiteral("nothing"));

    // Where no window can be attributed, the system-wide element is asked:
    // it finds a window of a process that is no running application, but
    // never an element of this process.
    FakeElement stray = os.ax.applicationNode(777).add(QStringLiteral("AXWindow"), QRectF(1200, 100, 200, 200));
    stray.button(QStringLiteral("Stray"), QRectF(1210, 110, 50, 20));
    os.windows.windows.prepend(WindowInfo{QRectF(1200, 100, 200, 200), 1.0, 777, 0});
    own.window(QStringLiteral("Demo"), {1200, 400, 200, 200}).button(QStringLiteral("Ours"), QRectF(1210, 410, 50, 20));
    os.windows.windows.last().layer = WindowServer::demoLayerLevel;
    EXPECT_EQ(name(AX::element(QPointF(1220, 115))), QStringLiteral("AXButton Stray"));
    EXPECT_EQ(AX::windowOwner(QPointF(1220, 415)), AX::Under::noWindow());
    EXPECT_EQ(name(AX::element(QPointF(1220, 415))), QStringLiteral("nothing"));

    // A hung application costs one short timeout, not the system's long one.
    app.setResponsive(false);
    const double before = os.time.now();
    EXPECT_EQ(name(AX::element(QPointF(120, 150))), QStringLiteral("nothing"));
    EXPECT_NEAR(os.time.now() - before, AX::requestTimeout, 1e-9);
}

TEST_F(AXTest, ActionableElement) {
    FakeElement ok = win.button(QStringLiteral("OK"), QRectF(110, 110, 100, 30));
    FakeElement okText = ok.staticText(QStringLiteral("OK"), QRectF(115, 115, 50, 20));
    FakeElement g1 = win.group(QRectF(300, 110, 300, 200));
    FakeElement g2 = g1.group(QRectF(310, 120, 200, 100));
    FakeElement label = g2.staticText(QStringLiteral("Label"), QRectF(320, 130, 50, 20));
    FakeElement g3 = win.group(QRectF(110, 300, 400, 300));
    FakeElement g4 = g3.group(QRectF(120, 310, 380, 280));
    FakeElement link = g4.add(QStringLiteral("AXLink"), QRectF(130, 320, 100, 20)).title(QStringLiteral("More"));
    FakeElement inner = link.button(QStringLiteral("Inner"), QRectF(140, 321, 20, 15));
    FakeElement titled = win.group(QRectF(600, 300, 100, 100)).title(QStringLiteral("   "));
    titled.button(QStringLiteral("In titled"), QRectF(610, 310, 20, 20));
    FakeElement parent = win.group(QRectF(720, 300, 170, 300));
    FakeElement lonely = parent.group(QRectF(730, 310, 50, 50));
    parent.button(QStringLiteral("Sibling"), QRectF(800, 400, 30, 30));
    FakeElement atWindow = win.group(QRectF(110, 650, 50, 40));
    win.button(QStringLiteral("Elsewhere"), QRectF(300, 650, 50, 40));
    FakeElement image = g2.add(QStringLiteral("AXImage"), QRectF(400, 130, 20, 20));

    struct Case {
        const char* name;
        FakeElement element;
        QPointF at;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"a button is itself", ok, {120, 120}, "AXButton OK"},
        {"text inside a button is the button", okText, {120, 120}, "AXButton OK"},
        {"text in plain groups stays text", label, {325, 135}, "AXStaticText "},
        {"an image in plain groups stays an image", image, {405, 135}, "AXImage "},
        {"an untitled group finds the deepest target", g3, {145, 325}, "AXButton Inner"},
        {"a target without deeper targets is found", g3, {200, 325}, "AXLink More"},
        {"a titled group stays the group", titled, {615, 315}, "AXGroup    "},
        {"the search widens to the group's parent", lonely, {810, 410}, "AXButton Sibling"},
        {"the window itself is never searched", atWindow, {310, 660}, "AXGroup "},
        {"an untitled group with nothing under the point", g1, {590, 300}, "AXGroup "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(name(AX::actionable(c.element, c.at)), QString::fromUtf8(c.want));
    }
}

TEST_F(AXTest, TargetSearchStopsAfterTwoHundredChildren) {
    FakeElement group = win.group(QRectF(100, 100, 800, 600));
    for (int i = 0; i < 250; ++i) group.staticText(QStringLiteral("t%1").arg(i), QRectF(100 + i, 650, 1, 1));
    group.button(QStringLiteral("Late"), QRectF(500, 300, 50, 50));
    os.ax.clearCalls();
    EXPECT_EQ(name(AX::target(group, {510, 310})), QStringLiteral("nothing"));
    EXPECT_EQ(os.ax.count(QStringLiteral("copy"), QStringLiteral("AXPosition")), 200);

    // Within the budget the same button is found.
    FakeElement small = win.group(QRectF(100, 100, 800, 600));
    for (int i = 0; i < 150; ++i) small.staticText(QStringLiteral("t%1").arg(i), QRectF(100 + i, 650, 1, 1));
    small.button(QStringLiteral("Found"), QRectF(500, 300, 50, 50));
    EXPECT_EQ(name(AX::target(small, {510, 310})), QStringLiteral("AXButton Found"));
}

TEST_F(AXTest, ReadTitleDescriptionAndDetail) {
    struct Case {
        const char* name;
        std::optional<QString> title;
        std::optional<QString> description;
        std::optional<QString> wantTitle;
        std::optional<QString> wantDetail;
    };
    const auto s = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
    const std::vector<Case> cases = {
        {"title and description", s("Save"), s("Save the document"), s("Save"), s("Save the document")},
        {"description only", std::nullopt, s("Save the document"), s("Save the document"), std::nullopt},
        {"equal texts", s("Save"), s("Save"), s("Save"), std::nullopt},
        {"blank title", s(" \t "), s("Close"), s("Close"), std::nullopt},
        {"both empty", s(""), s(""), std::nullopt, std::nullopt},
        {"a line break is not blank", s("\n"), std::nullopt, s("\n"), std::nullopt},
        {"kept untrimmed", s(" Save "), s(" Save"), s(" Save "), s(" Save")},
        {"decomposed text is composed", s("Cafe\u0301"), s("Café"), s("Café"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeElement b = win.button(QString(), QRectF(110, 110, 10, 10));
        b.unset(QStringLiteral("AXTitle"));
        if (c.title) b.title(*c.title);
        if (c.description) b.description(*c.description);
        const ElementInfo info = AX::read(b);
        EXPECT_EQ(info.title, c.wantTitle);
        EXPECT_EQ(info.detail, c.wantDetail);
    }
}

TEST_F(AXTest, ReadStaticTextUpToSixtyCharacters) {
    struct Case {
        const char* name;
        QString value;
        bool stored;
    };
    const QString acute = QStringLiteral("e\u0301");  // two code points, one character
    const std::vector<Case> cases = {
        {"60 letters", QString(60, QLatin1Char('x')), true},
        {"61 letters", QString(61, QLatin1Char('x')), false},
        {"60 combining sequences", acute.repeated(60), true},
        {"61 combining sequences", acute.repeated(61), false},
        {"59 letters and a family", QString(59, QLatin1Char('x')) + QStringLiteral("👨‍👩‍👧"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ElementInfo info = AX::read(win.staticText(c.value, QRectF(110, 110, 10, 10)));
        EXPECT_EQ(info.textValue.has_value(), c.stored);
        EXPECT_EQ(info.textIsLong, !c.stored);
        if (c.stored) {
            EXPECT_EQ(info.textValue, Text::nfc(c.value));
        }
    }
    // Only static text has a text value; blank text is none.
    EXPECT_FALSE(AX::read(win.button(QStringLiteral("B")).value(QStringLiteral("v"))).textValue);
    const ElementInfo blank = AX::read(win.staticText(QStringLiteral("  ")));
    EXPECT_FALSE(blank.textValue);
    EXPECT_FALSE(blank.textIsLong);
}

TEST_F(AXTest, ReadProcessParentAndAncestors) {
    FakeElement toolbar = win.toolbar(QRectF(100, 128, 800, 40)).title(QStringLiteral("Tools"))
                              .description(QStringLiteral("Tools")).help(QStringLiteral("The tools"))
                              .domId(QStringLiteral("toolbar.main"));
    FakeElement b = toolbar.button(QStringLiteral("Tools"), QRectF(110, 130, 60, 30));
    const ElementInfo info = AX::read(b);
    EXPECT_EQ(info.pid, 100);
    EXPECT_EQ(info.bundleId, kEditor);
    EXPECT_EQ(info.appName, QStringLiteral("Editor"));
    EXPECT_EQ(info.role, QStringLiteral("AXButton"));
    EXPECT_EQ(info.parentLabels, (QStringList{"Tools", "The tools"}));
    // The title names the parent, so the parent's id stands in for its own.
    EXPECT_EQ(info.domId, QStringLiteral("toolbar.main"));
    EXPECT_EQ(info.ancestorRoles, (QStringList{"AXToolbar", "AXWindow"}));
    EXPECT_EQ(info.ancestorSubroles, (QStringList{"", "AXStandardWindow"}));
    EXPECT_EQ(info.clickTime, 0);

    // Forty ancestors at most.
    FakeElement deep = win;
    for (int i = 0; i < 50; ++i) deep = deep.group();
    const ElementInfo deepInfo = AX::read(deep);
    EXPECT_EQ(deepInfo.ancestorRoles.size(), 40);
    EXPECT_EQ(deepInfo.ancestorSubroles.size(), 40);

    // An element that cannot be read.
    FakeElement gone = win.button(QStringLiteral("Gone"));
    gone.invalidate();
    const ElementInfo goneInfo = AX::read(gone);
    EXPECT_EQ(goneInfo.role, QStringLiteral("AXUnknown"));
    EXPECT_EQ(goneInfo.pid, 0);
    EXPECT_FALSE(goneInfo.bundleId);
    EXPECT_TRUE(goneInfo.ancestorRoles.isEmpty());

    // Text from another process is capped.
    const ElementInfo huge = AX::read(win.button(QString(10000, QLatin1Char('x'))));
    EXPECT_EQ(huge.title->size(), AX::maxStringLength);
}

TEST_F(AXTest, ReadDefaultAndCancelButtons) {
    struct Case {
        const char* name;
        bool windowDefault;
        bool windowCancel;
        std::optional<QString> identifier;
        bool isDefault;
        bool isCancel;
    };
    const std::vector<Case> cases = {
        {"the window's default button", true, false, std::nullopt, true, false},
        {"the window's cancel button", false, true, std::nullopt, false, true},
        {"identified as cancel", false, false, QStringLiteral("CancelButton"), false, true},
        {"identified as OK", false, false, QStringLiteral("OKButton"), true, false},
        {"another button", false, false, QStringLiteral("Other"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeElement dialog = app.window(QStringLiteral("Dialog"), {200, 200, 300, 200});
        FakeElement b = dialog.button(QStringLiteral("Go"), QRectF(210, 350, 60, 30));
        dialog.button(QStringLiteral("Other"), QRectF(280, 350, 60, 30));
        if (c.windowDefault) dialog.set(QStringLiteral("AXDefaultButton"), b.element());
        else dialog.set(QStringLiteral("AXDefaultButton"), dialog.child(1).element());
        if (c.windowCancel) dialog.set(QStringLiteral("AXCancelButton"), b.element());
        if (c.identifier) b.set(QStringLiteral("AXIdentifier"), *c.identifier);
        const ElementInfo info = AX::read(b);
        EXPECT_EQ(info.isDefaultButton, c.isDefault);
        EXPECT_EQ(info.isCancelButton, c.isCancel);
    }
}

TEST_F(AXTest, ACancelButtonOfADialogDrawnInsideItsWindow) {
    // Swing draws an internal option pane inside its frame: the button's
    // window is the frame, the pane a dialog of its own that Esc closes.
    struct Case {
        const char* name;
        const char* paneSubrole;
        bool onPage;
        bool isCancel;
    };
    const std::vector<Case> cases = {
        {"an option pane's Cancel", "AXDialog", false, true},
        {"a pane that is no dialog", "AXStandardWindow", false, false},
        {"a web page's dialog", "AXDialog", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeElement outer = app.window(QStringLiteral("Console"), {0, 0, 800, 600});
        FakeElement holder = c.onPage ? outer.add(QStringLiteral("AXWebArea"), QRectF(0, 20, 800, 580))
                                      : outer.group(QRectF(0, 20, 800, 580));
        FakeElement pane = holder.add(QStringLiteral("AXWindow"), QRectF(200, 200, 300, 150));
        pane.subrole(QString::fromUtf8(c.paneSubrole));
        pane.button(QStringLiteral("Retry"), QRectF(220, 300, 80, 30));
        FakeElement cancel = pane.button(QStringLiteral("Cancel"), QRectF(320, 300, 80, 30));
        cancel.set(QStringLiteral("AXWindow"), outer.element());
        pane.set(QStringLiteral("AXCancelButton"), cancel.element());
        EXPECT_EQ(AX::read(cancel).isCancelButton, c.isCancel);
        EXPECT_FALSE(AX::read(pane.child(0)).isCancelButton);
    }
}

TEST_F(AXTest, ReadDockItemsAndMenuItems) {
    FakeApp dock = os.dock(50, {{QStringLiteral("Mail"), QRectF(900, 1030, 60, 50)},
                                {QStringLiteral("Notes"), QRectF(960, 1030, 60, 50)}});
    const QUrl mail = QUrl::fromLocalFile(QStringLiteral("/Applications/Mail.app"));
    os.workspace.bundles.insert(mail, QStringLiteral("com.apple.mail"));
    FakeElement list = dock.child(0);
    list.child(0).set(QStringLiteral("AXURL"), mail);
    list.child(1).set(QStringLiteral("AXURL"), mail.toString());
    EXPECT_EQ(AX::read(list.child(0)).targetBundleId, QStringLiteral("com.apple.mail"));
    EXPECT_EQ(AX::read(list.child(1)).targetBundleId, std::nullopt);

    FakeElement item = app.add(QStringLiteral("AXMenuItem")).title(QStringLiteral("Save"));
    item.set(QStringLiteral("AXMenuItemCmdChar"), QStringLiteral("s")).set(QStringLiteral("AXMenuItemCmdModifiers"), 1);
    EXPECT_EQ(AX::read(item).shortcut, (Shortcut{Modifiers::command() | Modifiers::shift(), QStringLiteral("S")}));
}

TEST_F(AXTest, MenuItemShortcut) {
    struct Case {
        const char* name;
        std::optional<QString> cmdChar;
        std::optional<int> glyph;
        std::optional<int> virtualKey;
        std::optional<int> modifiers;
        std::optional<QString> want;  // compact text
    };
    const auto s = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
    const std::vector<Case> cases = {
        {"no command bit", s("A"), {}, {}, 8, s("A")},
        {"modifiers 0", s("A"), {}, {}, 0, s("⌘A")},
        {"no modifiers attribute", s("a"), {}, {}, {}, s("⌘A")},
        {"every bit", s("A"), {}, {}, 7, s("⌃⌥⇧⌘A")},
        {"a shifted symbol", s("?"), {}, {}, 0, s("⇧⌘/")},
        {"a function-key character", s("\uF704"), {}, {}, 0, s("⌘F1")},
        {"an empty character falls to the glyph", s(""), 100, {}, 0, s("⌘←")},
        {"the glyph", {}, 27, {}, 8, s("Esc")},
        {"an unknown glyph falls to the key code", {}, 5000, 36, 0, s("⌘↩")},
        {"nothing known", {}, 5000, 5000, 0, std::nullopt},
        {"nothing at all", {}, {}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeElement item = app.add(QStringLiteral("AXMenuItem"));
        if (c.cmdChar) item.set(QStringLiteral("AXMenuItemCmdChar"), *c.cmdChar);
        if (c.glyph) item.set(QStringLiteral("AXMenuItemCmdGlyph"), *c.glyph);
        if (c.virtualKey) item.set(QStringLiteral("AXMenuItemCmdVirtualKey"), *c.virtualKey);
        if (c.modifiers) item.set(QStringLiteral("AXMenuItemCmdModifiers"), *c.modifiers);
        const std::optional<Shortcut> got = AX::menuItemShortcut(item);
        EXPECT_EQ(got ? std::optional(got->compact()) : std::nullopt, c.want);
    }
}

TEST_F(AXTest, PageElementsWithoutLabels) {
    FakeElement web = win.add(QStringLiteral("AXWebArea"), QRectF(100, 150, 800, 550));
    FakeElement section = web.group(QRectF(100, 150, 800, 550)).domId(QStringLiteral("main"));
    FakeElement card = section.group(QRectF(100, 150, 400, 300)).domId(QStringLiteral("card"));
    card.set(QStringLiteral("AXDOMClassList"), AXValue::List{AXValue("card"), AXValue("wide")});
    section.set(QStringLiteral("AXDOMClassList"), AXValue::List{AXValue("section"), AXValue(3)});
    FakeElement icon = card.group(QRectF(110, 160, 100, 100));
    icon.set(QStringLiteral("AXDOMClassList"), AXValue::List{AXValue("icon")});
    // Buttons whose centres lie over the icon, one inside another.
    FakeElement like = card.button(QStringLiteral("Like"), QRectF(120, 170, 20, 20));
    like.button(QStringLiteral("Nested"), QRectF(121, 171, 5, 5));
    card.button(QStringLiteral("Far"), QRectF(400, 400, 20, 20));
    card.button(QString(), QRectF(150, 170, 20, 20)).unset(QStringLiteral("AXTitle"))
        .description(QStringLiteral("Share"));
    card.button(QStringLiteral("  "), QRectF(180, 170, 20, 20));

    const ElementInfo info = AX::read(icon);
    EXPECT_TRUE(info.webArea.has_value());
    EXPECT_EQ(info.nearbyButtons, (QStringList{"Like", "Share"}));
    EXPECT_EQ(info.ancestorIds, (QStringList{"card", "main"}));
    // A class list holding anything but text counts as none.
    EXPECT_EQ(info.domClasses, (QStringList{"icon", "card", "wide"}));

    // An element with a label of its own gets none of these.
    icon.title(QStringLiteral("Icon"));
    const ElementInfo labelled = AX::read(icon);
    EXPECT_TRUE(labelled.nearbyButtons.isEmpty());
    EXPECT_TRUE(labelled.domClasses.isEmpty());

    // An empty frame has no buttons over it.
    EXPECT_TRUE(AX::buttons(card.group(QRectF(120, 170, 0, 20))).isEmpty());
    EXPECT_TRUE(AX::buttons(card.group()).isEmpty());
}

TEST_F(AXTest, ButtonScanLooksAtSeventyNineChildren) {
    FakeElement web = win.add(QStringLiteral("AXWebArea"), QRectF(100, 150, 800, 550));
    FakeElement container = web.group(QRectF(100, 150, 800, 550));
    FakeElement target = container.group(QRectF(100, 150, 400, 400));
    for (int i = 0; i < 100; ++i) container.button(QStringLiteral("b%1").arg(i), QRectF(110 + i, 160, 2, 2));
    os.ax.clearCalls();
    const QStringList labels = AX::buttons(target);
    // The target itself is the first child counted, then 78 buttons.
    ASSERT_EQ(labels.size(), 78);
    EXPECT_EQ(labels.first(), QStringLiteral("b0"));
    EXPECT_EQ(labels.last(), QStringLiteral("b77"));
    // 79 children, and the two parents looked at while choosing the scope.
    EXPECT_EQ(os.ax.count(QStringLiteral("copy"), QStringLiteral("AXRole")), 79 + 2);
}

TEST_F(AXTest, TextFieldOfAClickedElement) {
    FakeElement field = win.textField(QRectF(110, 200, 200, 24));
    FakeElement inField = field.staticText(QStringLiteral("typed"));
    FakeElement secure = win.textField(QRectF(110, 300, 200, 24), QStringLiteral("AXSecureTextField"));
    FakeElement search = win.group(QRectF(110, 400, 200, 24)).subrole(QStringLiteral("AXSearchField"));
    FakeElement web = win.add(QStringLiteral("AXWebArea"));
    FakeElement inWeb = web.group().staticText(QStringLiteral("x"));
    FakeElement area = win.add(QStringLiteral("AXTextArea"));
    FakeElement deep = area;
    for (int i = 0; i < 6; ++i) deep = deep.group();
    FakeElement shallow = area.group().group().group().group().group();

    struct Case {
        const char* name;
        FakeElement from;
        std::optional<AXElement> want;
    };
    const std::vector<Case> cases = {
        {"the field itself", field, field.element()},
        {"text inside the field", inField, field.element()},
        {"a password field never counts", secure, std::nullopt},
        {"a search field by subrole", search, search.element()},
        {"a web area ends the search", inWeb, std::nullopt},
        {"five levels up", shallow, area.element()},
        {"six levels up is too far", deep, std::nullopt},
        {"a window ends the search", win, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AX::textField(c.from), c.want);
    }
}

TEST_F(AXTest, SameElement) {
    FakeElement a = win.button(QStringLiteral("A"), QRectF(110, 110, 20, 20));
    FakeElement twin = win.button(QStringLiteral("A again"), QRectF(110, 110, 20, 20));
    FakeElement moved = win.button(QStringLiteral("A moved"), QRectF(111, 110, 20, 20));
    FakeElement text = win.staticText(QStringLiteral("A"), QRectF(110, 110, 20, 20));
    FakeElement noFrame = win.button(QStringLiteral("B"));
    FakeElement noFrameTwin = win.button(QStringLiteral("B"));
    FakeApp other = os.app(101, QStringLiteral("com.example.Other"), QStringLiteral("Other"));
    FakeElement elsewhere = other.window(QStringLiteral("W"), {0, 0, 10, 10}).button(QStringLiteral("A"), QRectF(110, 110, 20, 20));

    struct Case {
        const char* name;
        std::optional<AXElement> a;
        std::optional<AXElement> b;
        bool want;
    };
    const std::vector<Case> cases = {
        {"two handles on one element", a.element(), a.element(), true},
        {"same process, role and frame", a.element(), twin.element(), true},
        {"another frame", a.element(), moved.element(), false},
        {"another role", a.element(), text.element(), false},
        {"another process", a.element(), elsewhere.element(), false},
        {"no frames", noFrame.element(), noFrameTwin.element(), false},
        {"one missing", a.element(), std::nullopt, false},
        {"both missing", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AX::same(c.a, c.b), c.want);
    }
}

TEST_F(AXTest, IsTyping) {
    FakeElement field = win.textField();
    FakeElement searchGroup = win.group().subrole(QStringLiteral("AXSearchField"));
    FakeElement editable = win.group().set(QStringLiteral("AXEditableAncestor"), win.element());
    FakeElement button = win.button(QStringLiteral("OK"));
    FakeElement combo = win.add(QStringLiteral("AXComboBox"));
    FakeApp own = os.app(999, QStringLiteral("com.example.Tipwell"), QStringLiteral("Tipwell"));
    FakeElement ownButton = own.window(QStringLiteral("Panel"), {0, 0, 10, 10}).button(QStringLiteral("X"));

    struct Case {
        const char* name;
        std::optional<FakeElement> focus;
        bool want;
    };
    const std::vector<Case> cases = {
        {"nothing has the focus", std::nullopt, true},
        {"a text field", field, true},
        {"a combo box", combo, true},
        {"a search field by subrole", searchGroup, true},
        {"editable web content", editable, true},
        {"a button", button, false},
        {"our own window", ownButton, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os.ax.clearFocus();
        if (c.focus) os.ax.setFocus(*c.focus);
        EXPECT_EQ(AX::isTyping(), c.want);
    }
}

TEST_F(AXTest, WindowsSheetsDisplaysAndFocus) {
    FakeElement sheet = win.add(QStringLiteral("AXSheet"), QRectF(200, 130, 400, 200));
    FakeElement inSheet = sheet.group().button(QStringLiteral("OK"));
    FakeElement outside = win.group().button(QStringLiteral("Go"), QRectF(150, 500, 20, 20));
    EXPECT_TRUE(AX::isInSheet(inSheet));
    EXPECT_FALSE(AX::isInSheet(outside));

    // The window by attribute, else by walking up.
    EXPECT_EQ(AX::window(outside), std::optional<AXElement>(win.element()));
    FakeElement unattributed = win.group().withoutWindowAttribute();
    EXPECT_EQ(AX::window(unattributed), std::optional<AXElement>(win.element()));
    FakeElement far = win;
    for (int i = 0; i < 12; ++i) far = far.group().withoutWindowAttribute();
    EXPECT_EQ(AX::window(far), std::nullopt);

    os.windows.displayList.append({2, QRectF(1920, 0, 1920, 1080), QRectF(1920, 0, 1920, 1080)});
    FakeElement second = app.window(QStringLiteral("Second"), {2000, 100, 400, 300});
    EXPECT_EQ(AX::display(win), std::optional<quint32>(1));
    EXPECT_EQ(AX::display(second), std::optional<quint32>(2));
    EXPECT_EQ(AX::display(win.group()), std::nullopt);
    // A centre on the edge between the displays belongs to the right one.
    EXPECT_EQ(AX::display(app.window(QStringLiteral("Across"), {1820, 100, 200, 300})), std::optional<quint32>(2));

    os.ax.setFocus(outside);
    EXPECT_EQ(AX::focusedElement(), std::optional<AXElement>(outside.element()));
    EXPECT_EQ(AX::focusedWindow(), std::optional<AXElement>(win.element()));
    FakeApp own = os.app(999, QStringLiteral("com.example.Tipwell"), QStringLiteral("Tipwell"));
    os.ax.setFocus(own.window(QStringLiteral("Panel"), {0, 0, 10, 10}));
    EXPECT_EQ(AX::focusedElement(), std::nullopt);
    EXPECT_EQ(AX::focusedWindow(), std::nullopt);
}

TEST_F(AXTest, AttributeReadersGiveNothingOnFailure) {
    FakeElement b = win.button(QStringLiteral("B"), QRectF(1, 2, 3, 4));
    b.set(QStringLiteral("AXNumber"), 2.5).set(QStringLiteral("AXCount"), 7).set(QStringLiteral("AXText"), 7);
    b.fail(QStringLiteral("AXHelp"), AXError::cannotComplete);
    b.set(QStringLiteral("AXURL"), QStringLiteral("not a url"));
    EXPECT_EQ(AX::number(b, QStringLiteral("AXCount")), 7);
    EXPECT_EQ(AX::number(b, QStringLiteral("AXNumber")), std::nullopt);
    EXPECT_EQ(AX::string(b, QStringLiteral("AXText")), std::nullopt);
    EXPECT_EQ(AX::string(b, QStringLiteral("AXHelp")), std::nullopt);
    EXPECT_EQ(AX::url(b), std::nullopt);
    b.set(QStringLiteral("AXURL"), QStringLiteral("https://example.com/a"));
    EXPECT_EQ(AX::url(b), QUrl(QStringLiteral("https://example.com/a")));
    EXPECT_EQ(AX::frame(b), QRectF(1, 2, 3, 4));
    b.fail(QStringLiteral("AXSize"), AXError::noValue);
    EXPECT_EQ(AX::frame(b), std::nullopt);

    FakeElement crowded = win.group();
    for (int i = 0; i < 1500; ++i) crowded.group();
    EXPECT_EQ(AX::children(crowded).size(), AX::maxChildren);
}
