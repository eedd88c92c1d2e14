// Pictures of the home page in its main states, for a person to look at,
// with a few pixel checks that hold whatever the fonts.
#include "panel/MenuBarView.h"

#include "FakeCore.h"
#include "PanelTestSupport.h"
#include "SampleHint.h"
#include "SampleSavings.h"
#include "support/Artifacts.h"
#include "ui/Theme.h"

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::test;

namespace {

// The whole content of the panel, however tall.
QImage grabContent(FakeCore& core) {
    MenuBarView view(core, PanelPageFactories::standard());
    view.move(0, 0);
    view.show();
    settle();
    QCoreApplication::processEvents();
    // Taller than the test screen allows, so the grab is not cut short.
    view.resize(MenuBarView::panelWidth, view.contentHeight());
    settle();
    // Nothing scrolls and no wrapped text is cut short.
    EXPECT_FALSE(view.findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->isVisible() && label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
    return view.grab().toImage();
}

void expectWhitePanel(const QImage& image) {
    EXPECT_EQ(image.width(), MenuBarView::panelWidth);
    for (const QPoint& corner : {QPoint(1, 1), QPoint(image.width() - 2, image.height() - 2)}) {
        EXPECT_EQ(QColor(image.pixel(corner)), QColor(Qt::white));
    }
}

void untrusted(FakeCore& core) {
    core.appState.setTrusted(false);
}

void full(FakeCore& core) {
    core.appState.setTrusted(true);
    core.appState.setStrict(true);
    core.appState.setModeShortcut(QStringLiteral("⌃⌥⌘M"));
    core.appState.setTeachShortcut(QStringLiteral("⌃⌥⌘T"));
    core.appState.setShownToday(14);
    core.appState.setLearnedCount(6);
    core.appState.setMutedCount(2);
    core.appState.setRecent({recentHint("⌘⇧T", "Reopen closed tab", "Web Browser", "a"),
                             recentHint("⌘S", "Save", std::nullopt, "b"),
                             recentHint("⌥⌘F", "Find and replace everything in the whole project folder", "Code Editor", "c"),
                             recentHint("⌘W", "Close", "Files", "d")});
    core.appState.setSavings(sampleWeek());
    core.appState.setPackErrors({QStringLiteral("my-pack.json: missing key \"rules\""),
                                 QStringLiteral("Packs/<b>site</b>.json: not a pack")});
}

void off(FakeCore& core) {
    core.appState.setTrusted(true);
    core.appState.setEnabled(false);
    core.appState.setModeShortcut(QStringLiteral("⌃⌥⌘M"));
    core.appState.setShownToday(3);
    core.appState.setRecent({recentHint("⌘Z", "Undo", "Text Editor", "a")});
}

void inspecting(FakeCore& core) {
    core.appState.setTrusted(true);
    core.appState.setInspectNext(true);
    core.appState.setLastInspected(QStringLiteral(
        "{\"app\": \"org.example.TextEditor\", \"role\": \"AXButton\", \"title\": \"Save\", "
        "\"path\": \"/toolbar/group/a-very-long-identifier-without-any-spaces-at-all-to-wrap\"}"));
}

}  // namespace

TEST(HomePageGrab, FourStatesForALook) {
    const std::pair<const char*, void (*)(FakeCore&)> states[] = {
        {"home-untrusted", untrusted}, {"home-full", full}, {"home-off", off}, {"home-inspecting", inspecting}};
    for (const auto& [name, prepare] : states) {
        FakeCore core;
        prepare(core);
        const QImage image = grabContent(core);
        expectWhitePanel(image);
        EXPECT_FALSE(saveArtifact(image, QLatin1String(name)).isEmpty()) << name;
    }
}
