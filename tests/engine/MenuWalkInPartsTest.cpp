// A walk in parts: a few items asked about at a time, a walk cut off at its
// deadline or left unanswered goes on where it stopped, alone and through
// the cache.

#include "MenuReaderFixture.h"

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::testing;

namespace {

// Passes every request on to the fake and notes how many elements each
// round asked about at once.
class RoundCounter final : public Accessibility {
public:
    explicit RoundCounter(Accessibility& inner) : inner_(inner) {}
    AXError copyAttributeValue(const AXElement& e, const QString& a, AXValue& out) override {
        return inner_.copyAttributeValue(e, a, out);
    }
    std::vector<std::vector<std::pair<AXError, AXValue>>> copyAttributeValuesOfElements(
        const std::vector<AXElement>& elements, const std::vector<QString>& attributes) override {
        rounds.push_back(elements.size());
        return inner_.copyAttributeValuesOfElements(elements, attributes);
    }
    AXError setAttributeValue(const AXElement& e, const QString& a, const AXValue& v) override {
        return inner_.setAttributeValue(e, a, v);
    }
    AXError copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) override {
        return inner_.copyElementAtPosition(root, x, y, out);
    }
    AXElement application(qint32 pid) override { return inner_.application(pid); }
    AXElement systemWide() override { return inner_.systemWide(); }
    AXError setMessagingTimeout(const AXElement& e, double seconds) override {
        return inner_.setMessagingTimeout(e, seconds);
    }
    AXError pid(const AXElement& e, qint32& out) override { return inner_.pid(e, out); }
    bool isProcessTrusted(bool prompt) override { return inner_.isProcessTrusted(prompt); }

    std::vector<std::size_t> rounds;

private:
    Accessibility& inner_;
};

// How often each element was asked its role.
QHash<QString, int> roleQuestions(const std::vector<fake::FakeCall>& calls) {
    QHash<QString, int> asked;
    for (const fake::FakeCall& call : calls) {
        if (call.attribute == QLatin1String("AXRole")) ++asked[call.element];
    }
    return asked;
}

}  // namespace

TEST_F(MenuWalkTest, ALongMenuIsAskedAboutAFewItemsAtATime) {
    // LibreOffice sent a few thousand requests at once answered nothing else,
    // clicks included, for many seconds.
    for (const QString& title : {QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Format")}) {
        FakeElement menu = submenu(bar, title);
        for (int i = 0; i < 30; ++i) item(menu, title + QString::number(i), QStringLiteral("k"), 0);
    }
    RoundCounter counter(os.ax);
    Platform platform = os.platform();
    platform.accessibility = &counter;
    ScopedPlatform useCounter(platform);

    AX::MenuWalkLimits limits;
    limits.batch = 8;
    const MenuRead read = AX::menuShortcuts(100, limits);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.shortcuts.size(), 90);
    ASSERT_FALSE(counter.rounds.empty());
    EXPECT_LE(*std::max_element(counter.rounds.begin(), counter.rounds.end()), 8u);
}

TEST_F(MenuWalkTest, AWalkCutOffAtItsDeadlineGoesOnWhereItStopped) {
    for (const QString& title : {QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Format")}) {
        FakeElement menu = submenu(bar, title);
        for (int i = 0; i < 40; ++i) item(menu, title + QString::number(i), QStringLiteral("k"), 0);
    }
    FakeElement text = submenu(item(submenu(bar, QStringLiteral("Table")), QStringLiteral("Text")),
                               QStringLiteral("Text"));
    item(text, QStringLiteral("Bold"), QStringLiteral("b"), 0);
    SlowClock slow(0.01);  // every look at the clock costs 10 ms
    Platform platform = os.platform();
    platform.clock = &slow;
    ScopedPlatform useSlow(platform);

    AX::MenuWalkLimits limits;
    limits.deadline = 0.3;
    MenuRead read = AX::menuShortcuts(100, limits);
    ASSERT_TRUE(read.rest);
    EXPECT_FALSE(read.complete);
    EXPECT_FALSE(read.stalled);  // cut off, not left unanswered
    const qsizetype first = read.shortcuts.size();
    EXPECT_GT(first, 0);
    int parts = 1;
    while (read.rest && parts < 100) {
        AX::goOnReading(read, limits);
        ++parts;
    }
    EXPECT_GT(parts, 2);
    EXPECT_TRUE(read.complete);
    EXPECT_FALSE(read.rest);
    EXPECT_EQ(read.shortcuts.size(), 122);  // 120 items, Text and Bold
    EXPECT_EQ(lookUp(read.shortcuts, QStringLiteral("Bold")), Item(shortcut("⌘ B")));
    // Every element was asked about once: going on never starts over.
    const QHash<QString, int> asked = roleQuestions(os.ax.calls());
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    // Nothing more to read: going on asks nothing.
    os.ax.clearCalls();
    AX::goOnReading(read, limits);
    EXPECT_TRUE(os.ax.calls().empty());
}

TEST_F(MenuWalkTest, AWalkLeftUnansweredGoesOnOnceTheApplicationAnswersAgain) {
    FakeElement file = submenu(bar, QStringLiteral("File"));
    for (int i = 0; i < 20; ++i) item(file, QStringLiteral("Open %1").arg(i), QStringLiteral("o"), 0);
    FakeElement format = submenu(bar, QStringLiteral("Format"));
    item(format, QStringLiteral("Bold"), QStringLiteral("b"), 0);
    SlowClock slow(0.01);
    Platform platform = os.platform();
    platform.clock = &slow;
    ScopedPlatform useSlow(platform);
    AX::MenuWalkLimits limits;
    limits.deadline = 0.1;
    MenuRead read = AX::menuShortcuts(100, limits);
    ASSERT_TRUE(read.rest);
    EXPECT_FALSE(lookUp(read.shortcuts, QStringLiteral("Bold")));

    app.setResponsive(false);
    AX::goOnReading(read, limits);
    EXPECT_TRUE(read.stalled);
    EXPECT_FALSE(read.complete);
    ASSERT_TRUE(read.rest);  // kept for later
    EXPECT_FALSE(lookUp(read.shortcuts, QStringLiteral("Bold")));

    app.setResponsive(true);
    limits.deadline = 10;
    AX::goOnReading(read, limits);
    EXPECT_FALSE(read.stalled);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.shortcuts.size(), 21);
    EXPECT_EQ(lookUp(read.shortcuts, QStringLiteral("Bold")), Item(shortcut("⌘ B")));
}

// ---- the cache and a walk in parts ----

namespace {

// A walk of three parts: each part finds one more title.
struct PartedWalk {
    int reads = 0;
    int parts = 0;
    // Each part is left unanswered while this is set.
    bool silent = false;
    MenuRead first() {
        ++reads;
        MenuRead read;
        read.shortcuts.insert(QStringLiteral("save"), shortcut("⌘ S"));
        read.complete = false;
        // The cache only keeps the handle: any one stands for the rest.
        static int rest = 0;
        read.rest = std::shared_ptr<AX::MenuWalkState>(reinterpret_cast<AX::MenuWalkState*>(&rest),
                                                       [](AX::MenuWalkState*) {});
        return read;
    }
    void goOn(MenuRead& read) {
        ++parts;
        read.stalled = silent;
        if (silent) return;
        static const QStringList titles = {QStringLiteral("bold"), QStringLiteral("italic")};
        const qsizetype found = read.shortcuts.size() - 1;
        read.shortcuts.insert(titles.value(found), shortcut(found == 0 ? "⌘ B" : "⌘ I"));
        if (found + 1 >= titles.size()) read.rest.reset();
        read.complete = !read.rest;
    }
};

}  // namespace

TEST_F(MenuCacheTest, AWalkWithSomethingLeftGoesOnInsteadOfStartingOver) {
    PartedWalk walk;
    MenuCache parted(
        clock, [&](qint32) { return walk.first(); }, {}, {}, [&](MenuRead& read) { walk.goOn(read); });
    EXPECT_EQ(parted.menuItem(QStringLiteral("Save"), 7), Item(shortcut("⌘ S")));
    EXPECT_EQ(walk.parts, 0);  // a title found asks nothing more
    EXPECT_EQ(parted.goOnAfter(7), std::optional<double>(0));
    // A title not found yet: the walk goes on a part and finds it.
    EXPECT_EQ(parted.menuItem(QStringLiteral("Bold"), 7), Item(shortcut("⌘ B")));
    EXPECT_EQ(walk.parts, 1);
    // Past the five seconds an incomplete read is kept: it goes on.
    time.advance(MenuCache::incompleteSeconds + 1);
    EXPECT_FALSE(parted.goOn(7));  // the last part: nothing left
    EXPECT_EQ(walk.reads, 1);
    EXPECT_EQ(parted.menuItem(QStringLiteral("Italic"), 7), Item(shortcut("⌘ I")));
    EXPECT_EQ(parted.goOnAfter(7), std::nullopt);
    EXPECT_FALSE(parted.goOn(7));
    EXPECT_EQ(parted.menuItem(QStringLiteral("Underline"), 7), std::nullopt);
    EXPECT_EQ(walk.parts, 2);
    EXPECT_EQ(walk.reads, 1);
    EXPECT_EQ(parted.goOnAfter(8), std::nullopt);  // nothing read there
}

TEST_F(MenuCacheTest, AnApplicationThatLeftAPartUnansweredIsLetBeLongerEachTime) {
    PartedWalk walk;
    MenuCache parted(
        clock, [&](qint32) { return walk.first(); }, {}, {}, [&](MenuRead& read) { walk.goOn(read); });
    parted.menu(7);
    walk.silent = true;
    struct Step {
        double after;  // seconds since the step before
        bool asked;    // whether the walk went on
        std::optional<double> due;  // then: seconds until it may go on
    };
    const std::vector<Step> steps = {
        {0, true, 1.0},     // unanswered: let be a second
        {0.5, false, 0.5},  // not yet
        {0.5, true, 2.0},   // unanswered again: twice as long
        {2, true, 4.0},
        {4, true, 8.0},
        {8, true, 16.0},
        {16, true, 16.0},   // no longer than that
    };
    int parts = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        time.advance(steps[i].after);
        EXPECT_TRUE(parted.goOn(7));
        parts += steps[i].asked ? 1 : 0;
        EXPECT_EQ(walk.parts, parts);
        EXPECT_EQ(parted.goOnAfter(7), steps[i].due);
    }
    // A lookup meanwhile does not ask either, and finds what was read.
    EXPECT_EQ(parted.menuItem(QStringLiteral("Bold"), 7), std::nullopt);
    EXPECT_EQ(parted.menuItem(QStringLiteral("Save"), 7), Item(shortcut("⌘ S")));
    EXPECT_EQ(walk.parts, parts);
    // Back: the walk goes on at once after the next part that is answered.
    walk.silent = false;
    time.advance(16);
    EXPECT_TRUE(parted.goOn(7));
    EXPECT_EQ(parted.goOnAfter(7), std::optional<double>(0));
    EXPECT_EQ(parted.menuItem(QStringLiteral("Italic"), 7), Item(shortcut("⌘ I")));
    EXPECT_EQ(walk.reads, 1);
}
