// The home page's row that opens the pack list.
#include "panel/PackPages.h"

#include "PackPagesFixture.h"
#include "panel/PanelBlocks.h"

#include <QVBoxLayout>

using namespace tipwell;
using namespace tipwell::test;

namespace {

AppGroup group(const QString& id, std::optional<QString> bundleId, bool on = true) {
    const PackRow pack = packRow(id + QStringLiteral(".json"), id, PackRow::Kind::builtIn, on);
    return appGroup(id, id, std::move(bundleId), {pack}, {shortcutRow(pack, {0}, QStringLiteral("Back"), QStringLiteral("⌘ ["))});
}

QStringList iconIds(const PacksEntryRow& row) {
    QStringList ids;
    for (AppIconView* icon : row.shownIcons()) {
        ids << icon->property("groupId").toString();
    }
    return ids;
}

}  // namespace

using PacksEntryRowTest = PackPagesTest;

TEST_F(PacksEntryRowTest, CountsAndIconsTable) {
    for (const char* id : {"org.example.A", "org.example.B", "org.example.C", "org.example.D", "org.example.Off"}) {
        installApp(QLatin1String(id));
    }
    struct Case {
        const char* what;
        QList<AppGroup> groups;
        QString summary;
        QStringList icons;
    };
    const QString a = QStringLiteral("org.example.A");
    const QString b = QStringLiteral("org.example.B");
    const QString c = QStringLiteral("org.example.C");
    const QString d = QStringLiteral("org.example.D");
    // Installed as a Flatpak, say: the desktop entry is under the second id.
    AppGroup underAnotherId = group(QStringLiteral("flatpak"), QStringLiteral("org.example.NotHere"));
    underAnotherId.bundleIds = {QStringLiteral("org.example.NotHere"), d};
    const Case cases[] = {
        {"no groups", {}, QStringLiteral("0 of 0 on · edit, teach, share"), {}},
        {"installed under another of its ids", {underAnotherId}, QStringLiteral("1 of 1 on · edit, teach, share"),
         {QStringLiteral("flatpak")}},
        {"four installed, on", {group(a, a), group(b, b), group(c, c), group(d, d)},
         QStringLiteral("4 of 4 on · edit, teach, share"), {a, b, c}},
        {"an uninstalled one is counted but gets no icon",
         {group(a, a), group(QStringLiteral("gone"), QStringLiteral("org.example.Gone")), group(b, b), group(c, c),
          group(d, d)},
         QStringLiteral("5 of 5 on · edit, teach, share"), {a, b, c}},
        {"switched off and unbundled groups",
         {group(QStringLiteral("off"), QStringLiteral("org.example.Off"), false), group(QStringLiteral("pack:web"), std::nullopt),
          group(d, d)},
         QStringLiteral("2 of 3 on · edit, teach, share"), {d}},
    };
    for (const Case& c : cases) {
        core.appState.setGroups(c.groups);
        PacksEntryRow row(core);
        EXPECT_EQ(row.summaryLabel()->text(), c.summary) << c.what;
        EXPECT_EQ(iconIds(row), c.icons) << c.what;
    }
}

TEST_F(PacksEntryRowTest, FollowsTheGroupsAndOpensThePackListFromAnywhere) {
    installApp(QStringLiteral("org.example.A"));
    PacksEntryRow row(core);
    row.resize(308, row.sizeHint().height());
    row.show();
    EXPECT_TRUE(iconIds(row).isEmpty());

    core.appState.setGroups({group(QStringLiteral("org.example.A"), QStringLiteral("org.example.A"))});
    EXPECT_EQ(iconIds(row), QStringList{QStringLiteral("org.example.A")});
    EXPECT_EQ(row.summaryLabel()->text(), QStringLiteral("1 of 1 on · edit, teach, share"));

    const QPoint points[] = {
        {2, 2},                                       // the padding
        row.shownIcons()[0]->geometry().center(),     // an icon
        row.summaryLabel()->geometry().center(),      // the texts
        {row.width() - 14, row.height() / 2},         // the chevron
    };
    for (const QPoint& at : points) {
        core.appState.setShowPacks(false);
        QWidget* target = row.childAt(at) ? row.childAt(at) : &row;
        clickAt(target, target->mapFrom(&row, at));
        EXPECT_TRUE(core.appState.showPacks()) << at.x() << "," << at.y();
    }
}

TEST_F(PacksEntryRowTest, GrabForALook) {
    const QString blue = pngFile(QStringLiteral("blue"), QColor(40, 120, 220));
    installApp(QStringLiteral("org.example.A"), QStringLiteral("Icon=") + blue);
    installApp(QStringLiteral("org.example.B"));
    core.appState.setGroups({group(QStringLiteral("org.example.A"), QStringLiteral("org.example.A")),
                             group(QStringLiteral("org.example.B"), QStringLiteral("org.example.B")),
                             group(QStringLiteral("off"), std::nullopt, false)});
    WhitePanel panel;
    panel.add(new PacksEntryRow(core, &panel));
    panel.show();
    EXPECT_FALSE(grabPanel(panel, QStringLiteral("packs-entry")).isEmpty());
}
