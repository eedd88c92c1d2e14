#include "panel/PanelFooter.h"

#include "FakeCore.h"
#include "PanelTestSupport.h"
#include "app/Updater.h"
#include "ui/Symbols.h"

#include <QEnterEvent>

#include <QTest>

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::test;

namespace {

class FakeUpdater : public UpdaterController {
public:
    int checks = 0;
    void checkForUpdates() override { ++checks; }
};

struct Row {
    const char* title;
    const char* icon;
    const char* right;
};

}  // namespace

TEST(PanelFooter, RowsShowTitleSymbolAndKeyInOrder) {
    FakeCore core;
    FakeUpdater updater;
    const Row plain[] = {
        {"Inspect next click", "scope", "Ctrl+I"},
        {"Teach a shortcut", "graduationcap", "Ctrl+T"},
        {"Walkthrough", "sparkles", "Ctrl+O"},
        {"Edit rules", "slider.horizontal.3", "Ctrl+E"},
        {"Quit", "power", "Ctrl+Q"},
    };
    const QString version = Updater::shared().versionText();
    const Row withUpdater[] = {
        {"Inspect next click", "scope", "Ctrl+I"},
        {"Teach a shortcut", "graduationcap", "Ctrl+T"},
        {"Walkthrough", "sparkles", "Ctrl+O"},
        {"Edit rules", "slider.horizontal.3", "Ctrl+E"},
        {"Check for updates", "arrow.triangle.2.circlepath", nullptr},
        {"Quit", "power", "Ctrl+Q"},
    };
    for (UpdaterController* controller : {static_cast<UpdaterController*>(nullptr),
                                          static_cast<UpdaterController*>(&updater)}) {
        PanelFooter footer(core, {}, controller);
        const auto expected = controller ? std::vector<Row>(std::begin(withUpdater), std::end(withUpdater))
                                         : std::vector<Row>(std::begin(plain), std::end(plain));
        ASSERT_EQ(footer.rows().size(), static_cast<qsizetype>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const FooterButton* row = footer.rows()[static_cast<qsizetype>(i)];
            EXPECT_EQ(row->title(), QString::fromUtf8(expected[i].title));
            EXPECT_EQ(row->icon(), QLatin1String(expected[i].icon));
            EXPECT_TRUE(Symbols::contains(row->icon())) << expected[i].icon;
            EXPECT_EQ(row->rightText(), expected[i].right ? QString::fromUtf8(expected[i].right) : version);
        }
    }
}

TEST(PanelFooter, EachRowRunsItsCommand) {
    FakeCore core;
    FakeUpdater updater;
    QStringList events;
    core.onCall = [&](const QString& call) { events.append(call); };
    PanelFooter footer(core, [&] { events.append(QStringLiteral("dismiss")); }, &updater);
    footer.resize(308, footer.sizeHint().height());
    footer.show();
    settle();
    struct Case {
        char key;
        QStringList events;
    };
    const Case cases[] = {
        {'t', {"startTeaching"}},
        // The panel closes before the walkthrough opens.
        {'o', {"dismiss", "showOnboarding"}},
        {'e', {"openDataFolder"}},
        {'q', {"quit"}},
    };
    for (const Case& c : cases) {
        events.clear();
        QTest::mouseClick(footer.row(QLatin1Char(c.key)), Qt::LeftButton);
        EXPECT_EQ(events, c.events) << c.key;
    }
    events.clear();
    QTest::mouseClick(footer.row(QLatin1Char('i')), Qt::LeftButton);
    EXPECT_TRUE(core.appState.inspectNext());
    EXPECT_TRUE(events.isEmpty());
    QTest::mouseClick(footer.row(QLatin1Char('u')), Qt::LeftButton);
    EXPECT_EQ(updater.checks, 1);
}

TEST(PanelFooter, TitlesAndTeachKeyFollowAppState) {
    FakeCore core;
    PanelFooter footer(core, {}, nullptr);
    footer.show();
    settle();
    FooterButton* inspect = footer.row(QLatin1Char('i'));
    FooterButton* teach = footer.row(QLatin1Char('t'));

    core.appState.setInspectNext(true);
    EXPECT_EQ(inspect->title(), QStringLiteral("Click anything to inspect it"));
    core.appState.setInspectNext(false);
    EXPECT_EQ(inspect->title(), QStringLiteral("Inspect next click"));

    core.appState.setTeachShortcut(QStringLiteral("⌃⌥⌘T"));
    EXPECT_EQ(teach->rightText(), QStringLiteral("Ctrl+Alt+Super+T"));
    core.appState.setTeachShortcut(std::nullopt);
    EXPECT_EQ(teach->rightText(), QStringLiteral("Ctrl+T"));

    core.appState.setTeaching(true);
    EXPECT_EQ(teach->title(), QStringLiteral("Teaching… click a button (Esc cancels)"));
    QTest::mouseClick(teach, Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList({"cancelTeaching(Teaching cancelled)"}));
    core.appState.setTeaching(false);
    QTest::mouseClick(teach, Qt::LeftButton);
    EXPECT_EQ(core.calls.last(), QStringLiteral("startTeaching"));
}

TEST(PanelFooter, TheWholeRowIsClickableAndHighlightsOnHover) {
    FakeCore core;
    PanelFooter footer(core, {}, nullptr);
    footer.resize(308, footer.sizeHint().height());
    footer.show();
    settle();
    // Moving the pointer down the rows lights one row at a time. It enters
    // the window above the rows first.
    QTest::mouseMove(&footer, QPoint(2, 2));
    for (FooterButton* row : footer.rows()) {
        QTest::mouseMove(&footer, row->geometry().center());
        for (const FooterButton* other : footer.rows()) {
            EXPECT_EQ(other->hovering(), other == row) << row->title().toStdString() << " / "
                                                       << other->title().toStdString();
        }
    }

    FooterButton* edit = footer.row(QLatin1Char('e'));
    // Between the title and the right-hand text lies only the spacer.
    const QPoint gap(edit->width() / 2 + 40, edit->height() / 2);
    QTest::mouseMove(edit, gap);
    QTest::mouseClick(edit, Qt::LeftButton, {}, gap);
    EXPECT_EQ(core.calls, QStringList({"openDataFolder"}));
}
