// The pack list: one row per application group, its switch, the clicks that
// open a group, the way back, and refreshes in place.
#include "panel/PackPages.h"

#include "PackPagesFixture.h"
#include "app/PackExport.h"
#include "panel/PackPageParts.h"
#include "panel/PanelBlocks.h"
#include "store/Store.h"
#include "support/Artifacts.h"
#include "ui/Theme.h"

#include <QScrollBar>
#include <QVBoxLayout>
#include <QTextDocument>

using namespace tipwell;
using namespace tipwell::test;

namespace {

QString shownAsPlain(const QString& toolTip) {
    QTextDocument doc;
    doc.setHtml(toolTip);
    return doc.toPlainText();
}

PackRow builtIn(const QString& file, bool enabled = true, bool edited = false) {
    return packRow(file, file, PackRow::Kind::builtIn, enabled, edited);
}

// A group of one built-in pack with `active` rows switched on.
AppGroup groupWith(const QString& id, const QString& name, std::optional<QString> bundleId, int active,
                   int off = 0, bool packOn = true, bool edited = false) {
    const PackRow pack = builtIn(id + QStringLiteral(".json"), packOn, edited);
    QList<ShortcutRow> rows;
    for (int i = 0; i < active + off; ++i) {
        rows << shortcutRow(pack, {i}, QStringLiteral("Rule %1").arg(i), QStringLiteral("⌘ %1").arg(i), i < active);
    }
    return appGroup(id, name, std::move(bundleId), {pack}, rows);
}

class PackListPageTest : public PackPagesTest {
protected:
    // The page at the panel's content width, on screen and active.
    void showPage(PackListPage& page) {
        page.resize(308, page.heightForWidth(308) > 0 ? page.heightForWidth(308) : page.sizeHint().height());
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    }
};

}  // namespace

TEST_F(PackListPageTest, SubtitleTable) {
    installApp(QStringLiteral("org.example.Here"));
    AppGroup twoPacksOneOn = groupWith(QStringLiteral("two"), QStringLiteral("Two"), std::nullopt, 2);
    twoPacksOneOn.packs << builtIn(QStringLiteral("other.json"), false);

    struct Case {
        AppGroup group;
        QString subtitle;
    };
    const Case cases[] = {
        {groupWith(QStringLiteral("a"), QStringLiteral("A"), std::nullopt, 1), QStringLiteral("1 shortcut")},
        {groupWith(QStringLiteral("a"), QStringLiteral("A"), std::nullopt, 0, 3), QStringLiteral("0 shortcuts")},
        {groupWith(QStringLiteral("a"), QStringLiteral("A"), std::nullopt, 12), QStringLiteral("12 shortcuts")},
        {groupWith(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("org.example.Gone"), 3, 1, true, true),
         QStringLiteral("3 shortcuts · changed by you · not installed")},
        {groupWith(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("org.example.Here"), 2, 0, true, true),
         QStringLiteral("2 shortcuts · changed by you")},
        {groupWith(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("org.example.Gone"), 2),
         QStringLiteral("2 shortcuts · not installed")},
        // Every pack off: "Off" and nothing else, edited or not installed.
        {groupWith(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("org.example.Gone"), 3, 0, false, true),
         QStringLiteral("Off")},
        {twoPacksOneOn, QStringLiteral("2 shortcuts")},
        {appGroup(QStringLiteral("empty"), QStringLiteral("Empty"), std::nullopt, {}), QStringLiteral("Off")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackListPage::subtitle(c.group), c.subtitle);
    }
}

TEST_F(PackListPageTest, GroupRowShowsTheGroupsSwitchState) {
    struct Case {
        bool on;
        QString help;
        QColor name;
    };
    const Case cases[] = {
        {true, QStringLiteral("Switch off hints for <i>Notes</i>"), Theme::ink()},
        {false, QStringLiteral("Switch on hints for <i>Notes</i>"), Theme::secondary()},
    };
    for (const Case& c : cases) {
        PackGroupRow row(core, groupWith(QStringLiteral("n"), QStringLiteral("<i>Notes</i>"), std::nullopt, 2, 0, c.on));
        EXPECT_EQ(row.groupSwitch()->isChecked(), c.on);
        EXPECT_EQ(shownAsPlain(row.groupSwitch()->toolTip()), c.help);
        EXPECT_EQ(row.nameLabel()->text(), QStringLiteral("<i>Notes</i>"));
        EXPECT_EQ(row.subtitleLabel()->text(), c.on ? QStringLiteral("2 shortcuts") : QStringLiteral("Off"));
        // The name is drawn in its colour: some pixel of the label has it.
        row.resize(300, row.sizeHint().height());
        const QImage image = row.nameLabel()->grab().toImage();
        bool found = false;
        for (int x = 0; x < image.width() && !found; ++x) {
            for (int y = 0; y < image.height() && !found; ++y) {
                found = image.pixelColor(x, y).rgb() == c.name.rgb();
            }
        }
        EXPECT_TRUE(found) << c.on;
    }
}

TEST_F(PackListPageTest, GroupSwitchCallsCoreWithTheGroupAndTheNewValue) {
    for (bool on : {true, false}) {
        PackRecordingCore recorder;
        const AppGroup group = groupWith(QStringLiteral("g"), QStringLiteral("G"), std::nullopt, 1, 0, on);
        recorder.appState.setGroups({group});
        PackListPage page(recorder);
        showPage(page);
        ASSERT_EQ(page.rows().size(), 1);
        QTest::mouseClick(page.rows()[0]->groupSwitch(), Qt::LeftButton);
        ASSERT_EQ(recorder.groups.size(), 1);
        EXPECT_EQ(recorder.groups[0].first, group);
        EXPECT_EQ(recorder.groups[0].second, !on);
        EXPECT_FALSE(recorder.appState.openGroup().has_value());
        // Nothing was reloaded, so the switch still shows the group's state.
        EXPECT_EQ(page.rows()[0]->groupSwitch()->isChecked(), on);
    }
}

TEST_F(PackListPageTest, WhichClicksOpenTheGroup) {
    core.appState.setShowPacks(true);
    core.appState.setGroups({groupWith(QStringLiteral("org.example.Mail"), QStringLiteral("Mail"),
                                       QStringLiteral("org.example.Mail"), 2)});
    PackListPage page(core);
    showPage(page);
    PackGroupRow* row = page.rows().value(0);
    ASSERT_NE(row, nullptr);

    auto inRow = [row](QWidget* widget, QPoint at) { return widget->mapTo(row, at); };
    const QWidget* open = row->openButton();
    struct Case {
        const char* what;
        QPoint at;  // in the row
        bool opens;
    };
    const Case cases[] = {
        {"icon", inRow(row->iconView(), row->iconView()->rect().center()), true},
        {"name", inRow(row->nameLabel(), QPoint(3, row->nameLabel()->height() / 2)), true},
        {"subtitle", inRow(row->subtitleLabel(), QPoint(3, row->subtitleLabel()->height() / 2)), true},
        {"free space", inRow(row->openButton(), QPoint(open->width() - 2, open->height() / 2)), true},
        {"gap above the name", inRow(row->openButton(), QPoint(open->width() / 2, 0)), true},
        {"chevron", inRow(row->chevron(), QPoint(2, 2)), true},
        {"switch", inRow(row->groupSwitch(), row->groupSwitch()->rect().center()), false},
    };
    for (const Case& c : cases) {
        core.appState.setOpenGroup(std::nullopt);
        core.groups.clear();
        QWidget* target = row->childAt(c.at);
        ASSERT_NE(target, nullptr) << c.what;
        clickAt(target, target->mapFrom(row, c.at));
        EXPECT_EQ(core.appState.openGroup(), c.opens ? std::optional<QString>(QStringLiteral("org.example.Mail"))
                                                     : std::nullopt)
            << c.what;
        EXPECT_EQ(core.groups.size(), c.opens ? 0 : 1) << c.what;
        // Opening a group keeps the pack list underneath.
        EXPECT_TRUE(core.appState.showPacks());
    }
}

TEST_F(PackListPageTest, BackAndEscapeReturnHome) {
    PackListPage page(core);
    showPage(page);
    core.appState.setShowPacks(true);
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_FALSE(core.appState.showPacks());

    core.appState.setShowPacks(true);
    QTest::mouseClick(page.header()->backButton(), Qt::LeftButton);
    EXPECT_FALSE(core.appState.showPacks());
}

TEST_F(PackListPageTest, LinksTeachAndImport) {
    PackListPage page(core);
    showPage(page);
    QTest::mouseClick(page.teachLink(), Qt::LeftButton);
    QTest::mouseClick(page.importLink(), Qt::LeftButton);
    EXPECT_EQ(core.calls, (QStringList{QStringLiteral("startTeaching"), QStringLiteral("importPack")}));
    EXPECT_EQ(page.importLink()->text(), QStringLiteral("Import pack…"));
}

TEST_F(PackListPageTest, WithoutGroupsTheListTakesNoHeightAndTheLinksEndThePage) {
    PackListPage page(core);
    showPage(page);
    EXPECT_TRUE(page.rows().isEmpty());
    EXPECT_EQ(page.scroll()->height(), 0);
    EXPECT_FALSE(page.notice()->isVisible());
    EXPECT_EQ(page.teachLink()->geometry().bottom(), page.height() - 1);

    core.appState.setPackNotice(QStringLiteral("Imported notes.json"));
    EXPECT_TRUE(page.notice()->isVisible());
    EXPECT_EQ(page.notice()->text(), QStringLiteral("Imported notes.json"));
}

TEST_F(PackListPageTest, RefreshUpdatesRowsInPlaceAndKeepsTheScrollPosition) {
    QList<AppGroup> groups;
    for (int i = 0; i < 40; ++i) {
        groups << groupWith(QStringLiteral("g%1").arg(i), QStringLiteral("Group %1").arg(i), std::nullopt, 2);
    }
    core.appState.setGroups(groups);
    PackListPage page(core);
    showPage(page);
    QScrollBar* bar = page.scroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(300);
    PackGroupRow* tenth = page.rows()[10];

    // A switch elsewhere changes one group's subtitle and adds a group.
    groups[10] = groupWith(QStringLiteral("g10"), QStringLiteral("Group 10"), std::nullopt, 2, 0, false);
    groups.insert(3, groupWith(QStringLiteral("new"), QStringLiteral("New"), std::nullopt, 1));
    groups.removeAt(30);
    core.appState.setGroups(groups);

    EXPECT_EQ(bar->value(), 300);
    ASSERT_EQ(page.rows().size(), 40);
    EXPECT_EQ(page.rows()[11], tenth);
    EXPECT_EQ(tenth->subtitleLabel()->text(), QStringLiteral("Off"));
    QStringList order;
    for (PackGroupRow* row : page.rows()) {
        order << row->group().id;
    }
    QStringList expected;
    for (const AppGroup& group : groups) {
        expected << group.id;
    }
    EXPECT_EQ(order, expected);
    // The rows stand in the list in the same order.
    for (int i = 1; i < page.rows().size(); ++i) {
        EXPECT_GT(page.rows()[i]->y(), page.rows()[i - 1]->y());
    }
}

// An exported pack imported again: the application's pack joins its row,
// which shows the installed application's icon; a pack standing alone gets a
// second row with a number. Groups are built as the coordinator builds them.
TEST_F(PackListPageTest, AnExportedPackImportedAgainKeepsTheRowsIconAndTellsTheTwinsApart) {
    const QString mailIcon = pngFile(QStringLiteral("mail"), QColor(40, 120, 220));
    installApp(QStringLiteral("org.example.Mail"), QStringLiteral("Icon=") + mailIcon);
    const auto decoded = [](const char* json, const char* file) {
        Pack pack = Pack::decode(QByteArray(json)).value_or(Pack());
        pack.file = QString::fromUtf8(file);
        return pack;
    };
    QList<Pack> packs = {
        decoded(R"({"name": "Mail", "appName": "Mail", "apps": ["org.example.Mail"],
            "rules": [{"title": "Send", "keys": "⌘ ↩", "text": "Send"}]})", "mail.json"),
        decoded(R"({"name": "Web", "apps": ["web.one", "web.two"],
            "rules": [{"title": "Back", "keys": "⌥ ←", "text": "Back"}]})", "web.json"),
    };
    for (const AppGroup& group : AppGroup::build(packs, {}, {})) {
        const std::optional<Pack> exported = PackExport::build(group, packs, {});
        ASSERT_TRUE(exported);
        const std::optional<QByteArray> bytes = Store::json(*exported);
        ASSERT_TRUE(bytes);
        packs << decoded(bytes->constData(), qPrintable(PackExport::fileName(group.name).replace(
                                                  QStringLiteral(".json"), QStringLiteral("-2.json"))));
    }
    core.appState.setGroups(AppGroup::build(packs, {}, {}));
    PackListPage page(core);
    showPage(page);

    struct Row {
        QString name;
        bool icon;  // the application's own, else a drawn symbol
    };
    const QList<Row> expected = {{"Mail", true}, {"Web", false}, {"Web (2)", false}};
    ASSERT_EQ(page.rows().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        PackGroupRow* row = page.rows()[i];
        EXPECT_EQ(row->nameLabel()->text(), expected[i].name);
        auto* icon = dynamic_cast<AppIconView*>(row->findChild<QWidget*>(QStringLiteral("appIcon")));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->fallbackSymbol().isEmpty(), expected[i].icon);
    }
    EXPECT_EQ(page.rows()[0]->group().packs.size(), 2);
    const QImage look = page.grab().toImage();
    saveArtifact(look, QStringLiteral("pack-list-imported-again"));
}

TEST_F(PackListPageTest, GrabForALook) {
    const QString mail = pngFile(QStringLiteral("mail"), QColor(40, 120, 220));
    installApp(QStringLiteral("org.example.Mail"), QStringLiteral("Icon=") + mail);
    AppGroup global = groupWith(QStringLiteral("pack:macos.json"), QStringLiteral("Every app"), std::nullopt, 14);
    global.isGlobal = true;
    core.appState.setShowPacks(true);
    core.appState.setGroups({
        groupWith(QStringLiteral("org.example.Mail"), QStringLiteral("Mail"), QStringLiteral("org.example.Mail"), 6),
        groupWith(QStringLiteral("org.example.Gone"), QStringLiteral("A very long application name that will not fit"),
                  QStringLiteral("org.example.Gone"), 3, 1, true, true),
        groupWith(QStringLiteral("pack:sites.json"), QStringLiteral("Web sites"), std::nullopt, 1),
        groupWith(QStringLiteral("org.example.Off"), QStringLiteral("Switched off"), QStringLiteral("org.example.Off"), 2,
                  0, false),
        global,
    });
    core.appState.setPackNotice(QStringLiteral("Imported notes.json"));
    WhitePanel panel;
    panel.add(new PackListPage(core, &panel));
    panel.show();
    const QString path = grabPanel(panel, QStringLiteral("pack-list"));
    EXPECT_FALSE(path.isEmpty());
}
