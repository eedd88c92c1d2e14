// The engine's evaluation of one click over the 23 built-in packs with warm
// caches (menus read, running applications listed), and a cold walk of a
// large menu bar.

#include "engine/HintSearch.h"
#include "engine/MenuReader.h"
#include "engine/RunningApps.h"
#include "model/DefaultPacks.h"
#include "platform/fake/FakePlatform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace tipwell;

QList<Pack> builtInPacks() {
    QList<Pack> packs;
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        std::optional<Pack> pack = Pack::decode(entry.json.toUtf8());
        if (!pack) std::abort();  // a built-in pack that does not decode is a fault elsewhere
        pack->file = entry.file;
        packs.append(*pack);
    }
    return packs;
}

struct WebArea final : AXElementRef {
    bool equals(const AXElementRef& other) const override { return this == &other; }
    std::size_t hash() const override { return 7; }
};

// The engine's search as configured at start: built-in packs, default
// settings, menus of two applications, Chrome and Zoom running.
struct Warm {
    fake::VirtualTime time;
    fake::FakeClock clock{time};
    QList<RunningApplication> apps;
    RunningApps running{clock, [this] { return apps; }};
    HintSearch search{clock, running};

    Warm() {
        for (auto [pid, id] : {std::pair{100, "com.google.Chrome"}, std::pair{200, "us.zoom.xos"},
                               std::pair{300, "com.apple.TextEdit"}}) {
            RunningApplication app;
            app.pid = pid;
            app.bundleId = QString::fromLatin1(id);
            apps.append(app);
        }
        OutsideSources sources;
        sources.runningApplications = [this] { return apps; };
        sources.pageUrl = [](const AXElement&) {
            return std::optional(QUrl(QStringLiteral("https://docs.google.com/document/d/abc/edit")));
        };
        sources.menus = [](qint32) {
            MenuRead read;
            for (int i = 0; i < 300; ++i)
                read.shortcuts.insert(menuTitleKey(QStringLiteral("Command %1…").arg(i)), std::nullopt);
            read.shortcuts.insert(menuTitleKey(QStringLiteral("Save…")),
                                  Shortcut{Modifiers::command(), QStringLiteral("S")});
            return read;
        };
        search.setSources(std::move(sources));
        search.configure(Settings{}, builtInPacks());
    }
};

// Zoom's mute button: the first rule of the application's pack.
ElementInfo zoomMute() {
    return ElementInfo{.role = "AXButton",
                       .title = "Unmute",
                       .detail = "Unmute my audio",
                       .bundleId = "us.zoom.xos",
                       .appName = "zoom.us",
                       .pid = 200,
                       .ancestorRoles = {"AXGroup", "AXWindow"},
                       .ancestorSubroles = {"", "AXStandardWindow"}};
}

QString longText(const QString& seed) {
    QString text;
    while (text.size() < 200) text += seed + QStringLiteral(" and some more words about it, ");
    return text.left(200);
}

// A button on a covered page in Chrome that nothing knows: every step runs,
// three 200-character texts are searched for shortcuts.
ElementInfo unknownButton() {
    return ElementInfo{.role = "AXButton",
                       .title = longText(QStringLiteral("Title of a very wordy button")),
                       .detail = longText(QStringLiteral("Description of what the button does")),
                       .help = longText(QStringLiteral("Help text explaining the button")),
                       .bundleId = "com.google.Chrome",
                       .appName = "Google Chrome",
                       .pid = 100,
                       .ancestorRoles = {"AXGroup", "AXGroup", "AXWebArea", "AXScrollArea", "AXWindow"},
                       .ancestorSubroles = {"", "", "", "", "AXStandardWindow"},
                       .webArea = AXElement(std::make_shared<WebArea>())};
}

// The File menu of a Google Docs document in Chrome: a site-pack hit.
ElementInfo docsFileMenu() {
    return ElementInfo{.role = "AXMenuBarItem",
                       .title = "File",
                       .bundleId = "com.google.Chrome",
                       .appName = "Google Chrome",
                       .pid = 100,
                       .ancestorRoles = {"AXMenuBar", "AXGroup", "AXWebArea", "AXScrollArea", "AXWindow"},
                       .ancestorSubroles = {"", "", "", "", "AXStandardWindow"},
                       .webArea = AXElement(std::make_shared<WebArea>())};
}

// A TextEdit button titled like a menu item that has a shortcut.
ElementInfo saveButton() {
    return ElementInfo{.role = "AXButton",
                       .title = "Save",
                       .bundleId = "com.apple.TextEdit",
                       .appName = "TextEdit",
                       .pid = 300,
                       .ancestorRoles = {"AXToolbar", "AXWindow"},
                       .ancestorSubroles = {"", "AXStandardWindow"}};
}

template <ElementInfo (*make)()>
void evaluate(benchmark::State& state, const char* wantKeys) {
    Warm warm;
    {
        // Warm the caches and check the case is what its name says.
        const std::optional<Hint> hint = warm.search.evaluate(make(), MouseAction::click, std::nullopt);
        const QString got = hint ? hint->keys : QStringLiteral("(none)");
        if (got != QString::fromUtf8(wantKeys)) {
            state.SkipWithError(qPrintable(QStringLiteral("got ") + got));
            return;
        }
    }
    // Every click reads a new element, so no element brings prepared match
    // forms along; they are made in batches outside the timing.
    std::vector<ElementInfo> batch;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == batch.size()) {
            state.PauseTiming();
            batch.assign(4096, ElementInfo{});
            for (ElementInfo& info : batch) info = make();
            next = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(warm.search.evaluate(batch[next++], MouseAction::click, std::nullopt));
    }
}

void BM_EvaluateFirstRuleHit(benchmark::State& state) { evaluate<zoomMute>(state, "⌘ ⇧ A"); }
void BM_EvaluateFullMiss(benchmark::State& state) { evaluate<unknownButton>(state, "(none)"); }
void BM_EvaluateSitePackHit(benchmark::State& state) { evaluate<docsFileMenu>(state, "⌃ ⌥ F"); }
void BM_EvaluateMenuItemHint(benchmark::State& state) { evaluate<saveButton>(state, "⌘S"); }

BENCHMARK(BM_EvaluateFirstRuleHit);
BENCHMARK(BM_EvaluateFullMiss);
BENCHMARK(BM_EvaluateSitePackHit);
BENCHMARK(BM_EvaluateMenuItemHint);

// A cold read of an application whose menus hold 3000 items (10 menus of
// 300, every third with a shortcut), through the fake accessibility tree.
void BM_MenuWalkCold(benchmark::State& state) {
    fake::FakePlatform os;
    ScopedPlatform use(os.platform());
    fake::FakeApp app = os.app(100, QStringLiteral("com.example.Big"), QStringLiteral("Big"));
    fake::FakeElement bar = app.add(QStringLiteral("AXMenuBar"));
    app.set(QStringLiteral("AXMenuBar"), AXValue(bar.element()));
    for (int m = 0; m < 10; ++m) {
        fake::FakeElement top = bar.add(QStringLiteral("AXMenuBarItem"));
        top.title(QStringLiteral("Menu %1").arg(m));
        fake::FakeElement menu = top.add(QStringLiteral("AXMenu"));
        for (int i = 0; i < 300; ++i) {
            fake::FakeElement item = menu.add(QStringLiteral("AXMenuItem"));
            item.title(QStringLiteral("Command %1.%2…").arg(m).arg(i));
            if (i % 3 == 0) {
                item.set(QStringLiteral("AXMenuItemCmdChar"), AXValue(QString(QChar(u'A' + i % 26))));
                item.set(QStringLiteral("AXMenuItemCmdModifiers"), AXValue(i % 8));
            }
        }
    }
    qsizetype items = 0;
    for (auto _ : state) {
        os.ax.clearCalls();  // the fake's call log would otherwise grow
        const MenuRead read = AX::menuShortcuts(100);
        items = read.shortcuts.size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_MenuWalkCold)->Unit(benchmark::kMillisecond);

}  // namespace
