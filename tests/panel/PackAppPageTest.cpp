// One application group's page: its header, note, rows, links, the way back,
// and which events end a key capture and which do not.
#include "panel/PackPages.h"

#include "PackPagesFixture.h"
#include "panel/PanelBlocks.h"
#include "panel/ShortcutRowView.h"
#include "support/Artifacts.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace tipwell;
using namespace tipwell::test;

namespace {

const PackRow builtIn = packRow(QStringLiteral("mail.json"), QStringLiteral("Mail"), PackRow::Kind::builtIn);
const PackRow notes = packRow(QStringLiteral("notes.json"), QStringLiteral("Notes"), PackRow::Kind::imported);
const PackRow extra = packRow(QStringLiteral("extra.json"), QStringLiteral("<b>Extra</b>"), PackRow::Kind::imported);
const PackRow taught = packRow(QStringLiteral("my-org.example.Mail.json"), QStringLiteral("My shortcuts – Mail"),
                               PackRow::Kind::taught);

AppGroup mailGroup(QList<PackRow> packs = {builtIn}, std::optional<QString> note = std::nullopt) {
    QList<ShortcutRow> rows;
    int index = 0;
    for (const PackRow& pack : packs) {
        rows << shortcutRow(pack, {index, index + 2}, QStringLiteral("Reply. Answers the sender"), QStringLiteral("⌘ R"));
        rows << shortcutRow(pack, {index + 1}, QStringLiteral("Send"), QStringLiteral("⇧ ⌘ D"), true, true);
        index += 10;
    }
    return appGroup(QStringLiteral("org.example.Mail"), QStringLiteral("Mail"), QStringLiteral("org.example.Mail"), packs,
                    rows, false, std::move(note));
}

AppGroup switchedOff(AppGroup group) {
    for (PackRow& pack : group.packs) {
        pack.enabled = false;
    }
    for (ShortcutRow& row : group.shortcuts) {
        row.pack.enabled = false;
    }
    return group;
}

class AppPackPageTest : public PackPagesTest {
protected:
    void open(const AppGroup& group) {
        core.appState.setShowPacks(true);
        core.appState.setGroups({group});
        core.appState.setOpenGroup(group.id);
    }

    void showPage(AppPackPage& page) {
        page.resize(308, std::max(page.heightForWidth(308), page.sizeHint().height()));
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    }

    QStringList linkTitles(const AppPackPage& page) {
        QStringList titles;
        for (LinkButton* link : page.removeLinks()) {
            titles << link->text();
        }
        return titles;
    }
};

}  // namespace

TEST_F(AppPackPageTest, ShowsTheOpenGroup) {
    const AppGroup other = appGroup(QStringLiteral("other"), QStringLiteral("Other"), std::nullopt, {builtIn});
    core.appState.setGroups({other, mailGroup()});
    AppPackPage page(core);
    EXPECT_FALSE(page.group().has_value());
    EXPECT_TRUE(page.rows().isEmpty());

    core.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
    ASSERT_TRUE(page.group().has_value());
    EXPECT_EQ(page.nameLabel()->text(), QStringLiteral("Mail"));
    EXPECT_EQ(page.nameLabel()->textFormat(), Qt::PlainText);
    ASSERT_EQ(page.rows().size(), 2);
    EXPECT_EQ(page.rows()[0]->row().text, QStringLiteral("Reply. Answers the sender"));
    EXPECT_EQ(page.iconView()->fallbackSymbol(), QStringLiteral("app.dashed"));
}

// The page's title row names the open pack as the pack list's names the
// list: a heading near the middle, a long name shortened within the row.
TEST_F(AppPackPageTest, TheTitleRowNamesThePack) {
    const QString names[] = {QStringLiteral("Mail"), QStringLiteral("A very long application name that goes on and on")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        AppGroup group = mailGroup();
        group.name = name;
        open(group);
        AppPackPage page(core);
        showPage(page);
        auto* title = page.header()->findChild<ElidedLabel*>(QStringLiteral("pageTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), name);
        EXPECT_TRUE(title->isVisible());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(title);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Heading);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
        const QRect inRow(title->mapTo(page.header(), QPoint(0, 0)), title->size());
        EXPECT_TRUE(page.header()->rect().contains(inRow));
        EXPECT_GT(inRow.left(), page.header()->backButton()->geometry().right());
        EXPECT_LE(page.minimumSizeHint().width(), 308);
    }
    // Another group opened on the same page retitles it.
    core.appState.setGroups({mailGroup(), appGroup(QStringLiteral("other"), QStringLiteral("Other"), std::nullopt, {builtIn})});
    core.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
    AppPackPage page(core);
    core.appState.setOpenGroup(QStringLiteral("other"));
    EXPECT_EQ(page.header()->findChild<ElidedLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("Other"));
}

TEST_F(AppPackPageTest, OnAndOffGroups) {
    struct Case {
        AppGroup group;
        QString stateLine;
        double opacity;
    };
    AppGroup halfOn = mailGroup({builtIn, notes});
    halfOn.packs[1].enabled = false;
    const Case cases[] = {
        {mailGroup(), QStringLiteral("Click the keys to change them"), 1.0},
        {halfOn, QStringLiteral("Click the keys to change them"), 1.0},
        {switchedOff(mailGroup({builtIn, notes})), QStringLiteral("Hints for this app are off"), 0.6},
    };
    for (const Case& c : cases) {
        PackRecordingCore recorder;
        recorder.appState.setGroups({c.group});
        recorder.appState.setOpenGroup(c.group.id);
        AppPackPage page(recorder);
        const bool on = c.opacity == 1.0;
        EXPECT_EQ(page.stateLabel()->text(), c.stateLine);
        EXPECT_EQ(page.groupSwitch()->isChecked(), on);
        EXPECT_DOUBLE_EQ(page.listOpacity(), c.opacity);
        for (ShortcutRowView* row : page.rows()) {
            EXPECT_EQ(row->dimmed(), !on);
            EXPECT_EQ(row->hintSwitch()->isEnabled(), on);
        }
        EXPECT_TRUE(page.groupSwitch()->toolTip().isEmpty());

        // The header switch turns the whole group the other way.
        showPage(page);
        QTest::mouseClick(page.groupSwitch(), Qt::LeftButton);
        ASSERT_EQ(recorder.groups.size(), 1);
        EXPECT_EQ(recorder.groups[0].first, c.group);
        EXPECT_EQ(recorder.groups[0].second, !on);
        EXPECT_EQ(page.groupSwitch()->isChecked(), on);

        // The links keep working on a group that is off.
        QTest::mouseClick(page.addLink(), Qt::LeftButton);
        QTest::mouseClick(page.shareLink(), Qt::LeftButton);
        EXPECT_EQ(recorder.calls.mid(1), (QStringList{QStringLiteral("startTeaching"), QStringLiteral("exportGroup")}));
        EXPECT_EQ(recorder.groupArgs.value(0), c.group);
    }
}

TEST_F(AppPackPageTest, NoteAndEmptyLine) {
    open(mailGroup({builtIn}, QStringLiteral("Needs <b>Mail</b> 16 & later")));
    AppPackPage page(core);
    EXPECT_TRUE(page.noteLine()->isVisibleTo(&page));
    EXPECT_EQ(page.noteLabel()->text(), QStringLiteral("Needs <b>Mail</b> 16 & later"));
    EXPECT_EQ(page.noteLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(page.emptyLine()->isVisibleTo(&page));

    AppGroup bare = mailGroup();
    bare.shortcuts.clear();
    core.appState.setGroups({bare});
    EXPECT_FALSE(page.noteLine()->isVisibleTo(&page));
    EXPECT_TRUE(page.emptyLine()->isVisibleTo(&page));
    EXPECT_EQ(page.emptyLine()->text(), QStringLiteral("No shortcuts left. Teach one, or reset to the defaults."));
    EXPECT_TRUE(page.rows().isEmpty());
    showPage(page);
    EXPECT_EQ(page.scroll()->height(), 0);
}

TEST_F(AppPackPageTest, ResetOnlyWhileEdited) {
    AppGroup edited = mailGroup({builtIn, notes});
    edited.packs[1].isEdited = true;
    open(edited);
    AppPackPage page(core);
    EXPECT_TRUE(page.resetLink()->isVisibleTo(&page));
    showPage(page);
    QTest::mouseClick(page.resetLink(), Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList{QStringLiteral("resetGroup")});
    EXPECT_EQ(core.groupArgs.value(0), edited);

    // The reset reloaded the groups: no pack has edits now.
    core.appState.setGroups({mailGroup({builtIn, notes})});
    EXPECT_FALSE(page.resetLink()->isVisibleTo(&page));
}

TEST_F(AppPackPageTest, RemoveLinksOnlyForImportedPacksInPackOrder) {
    open(mailGroup({builtIn, notes, taught, extra}));
    AppPackPage page(core);
    EXPECT_EQ(linkTitles(page), (QStringList{QStringLiteral("Remove “Notes”"), QStringLiteral("Remove “<b>Extra</b>”")}));
    showPage(page);
    QTest::mouseClick(page.removeLinks()[1], Qt::LeftButton);
    EXPECT_EQ(core.files, QStringList{QStringLiteral("extra.json")});

    // Removing reloads the groups while the click is still on the stack.
    struct Reloading : PackRecordingCore {
        AppGroup after;
        void removePack(const QString& file) override {
            PackRecordingCore::removePack(file);
            appState.setGroups({after});
        }
    } reloading;
    reloading.after = mailGroup({builtIn, extra});
    reloading.appState.setGroups({mailGroup({builtIn, notes, extra})});
    reloading.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
    AppPackPage second(reloading);
    showPage(second);
    QTest::mouseClick(second.removeLinks()[0], Qt::LeftButton);
    EXPECT_EQ(reloading.files, QStringList{QStringLiteral("notes.json")});
    EXPECT_EQ(linkTitles(second), QStringList{QStringLiteral("Remove “<b>Extra</b>”")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AppPackPageTest, RowsCaptureByTheirCaptureKey) {
    open(mailGroup({builtIn, notes}));
    AppPackPage page(core);
    ASSERT_EQ(page.rows().size(), 4);
    EXPECT_EQ(AppPackPage::captureKey(page.rows()[2]->row()), QStringLiteral("notes.json#10"));

    core.appState.setCapturingKeys(QStringLiteral("notes.json#10"));
    QList<bool> capturing;
    for (ShortcutRowView* row : page.rows()) {
        capturing << row->capturing();
    }
    EXPECT_EQ(capturing, (QList<bool>{false, false, true, false}));
    EXPECT_EQ(page.rows()[2]->keysButton()->text(), QStringLiteral("Press keys…"));

    // A row without rule indices never captures, even when its key would match.
    ShortcutRow noIndex = shortcutRow(notes, {}, QStringLiteral("Odd"), QStringLiteral("⌘ O"));
    EXPECT_TRUE(AppPackPage::captureKey(noIndex).isEmpty());
    AppGroup withOdd = mailGroup({builtIn, notes});
    withOdd.shortcuts << noIndex;
    core.appState.setGroups({withOdd});
    core.appState.setCapturingKeys(QStringLiteral("notes.json#0"));
    EXPECT_FALSE(page.rows().last()->capturing());
}

TEST_F(AppPackPageTest, ClickingAnotherRowsKeysMovesTheCapture) {
    core.emulateCapture = true;
    open(mailGroup());
    AppPackPage page(core);
    showPage(page);
    ShortcutRowView* first = page.rows()[0];
    ShortcutRowView* second = page.rows()[1];

    QTest::mouseClick(first->keysButton(), Qt::LeftButton);
    EXPECT_TRUE(first->capturing());
    EXPECT_FALSE(second->capturing());
    QTest::mouseClick(second->keysButton(), Qt::LeftButton);
    EXPECT_FALSE(first->capturing());
    EXPECT_TRUE(second->capturing());
    EXPECT_EQ(page.rows()[1], second);
    QTest::mouseClick(second->keysButton(), Qt::LeftButton);
    EXPECT_FALSE(core.appState.capturingKeys().has_value());
    EXPECT_EQ(core.calls, (QStringList{QStringLiteral("captureKeys"), QStringLiteral("captureKeys"),
                                       QStringLiteral("stopCapturingKeys")}));
}

TEST_F(AppPackPageTest, RebuildingTheRowsDuringACaptureDoesNotEndIt) {
    open(mailGroup({builtIn, taught}));
    AppPackPage page(core);
    showPage(page);
    core.appState.setCapturingKeys(QStringLiteral("my-org.example.Mail.json#11"));
    ASSERT_TRUE(page.rows()[3]->capturing());

    // The taught pack changed on disk: its first row went, the others moved.
    AppGroup changed = mailGroup({builtIn});
    changed.packs << taught;
    changed.shortcuts << shortcutRow(taught, {11}, QStringLiteral("Archive"), QStringLiteral("⌘ E"));
    core.appState.setGroups({changed});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core.appState.setGroups({mailGroup({builtIn})});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core.appState.setGroups({changed});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(core.count(QStringLiteral("stopCapturingKeys")), 0);
    EXPECT_EQ(core.appState.capturingKeys(), std::optional<QString>(QStringLiteral("my-org.example.Mail.json#11")));
    ASSERT_EQ(page.rows().size(), 3);
    EXPECT_TRUE(page.rows()[2]->capturing());
}

TEST_F(AppPackPageTest, BackAndEscapeStopTheCaptureAndLeave) {
    core.emulateCapture = true;
    open(mailGroup());
    AppPackPage page(core);
    showPage(page);

    QTest::mouseClick(page.rows()[0]->keysButton(), Qt::LeftButton);
    ASSERT_TRUE(core.appState.capturingKeys().has_value());
    // Escape belongs to the capture while it runs: the page stays.
    EXPECT_FALSE(page.header()->escapeEnabled());
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_TRUE(core.appState.openGroup().has_value());

    core.calls.clear();
    core.appState.setCapturingKeys(std::nullopt);  // the capture's own Escape
    EXPECT_TRUE(page.header()->escapeEnabled());
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_FALSE(core.appState.openGroup().has_value());
    EXPECT_TRUE(core.appState.showPacks());
    EXPECT_EQ(core.calls, QStringList{QStringLiteral("stopCapturingKeys")});

    // The back button leaves also while capturing, stopping the capture first.
    open(mailGroup());
    QTest::mouseClick(page.rows()[1]->keysButton(), Qt::LeftButton);
    core.calls.clear();
    QTest::mouseClick(page.header()->backButton(), Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList{QStringLiteral("stopCapturingKeys")});
    EXPECT_FALSE(core.appState.capturingKeys().has_value());
    EXPECT_FALSE(core.appState.openGroup().has_value());
}

TEST_F(AppPackPageTest, HidingThePageEndsTheCapture) {
    core.emulateCapture = true;
    open(mailGroup());
    // The page inside a panel window, as the panel holds it.
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* page = new AppPackPage(core, &panel);
    layout->addWidget(page);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    QTest::mouseClick(page->rows()[0]->keysButton(), Qt::LeftButton);
    ASSERT_TRUE(core.appState.capturingKeys().has_value());
    panel.hide();  // the panel closes
    EXPECT_FALSE(core.appState.capturingKeys().has_value());
    panel.show();
    EXPECT_FALSE(page->rows()[0]->capturing());

    QTest::mouseClick(page->rows()[0]->keysButton(), Qt::LeftButton);
    ASSERT_TRUE(core.appState.capturingKeys().has_value());
    page->hide();  // another page takes its place
    EXPECT_FALSE(core.appState.capturingKeys().has_value());
}

TEST_F(AppPackPageTest, GroupVanishingUnderTheOpenPageEndsTheCapture) {
    core.emulateCapture = true;
    open(mailGroup());
    AppPackPage page(core);
    showPage(page);
    QTest::mouseClick(page.rows()[0]->keysButton(), Qt::LeftButton);
    ASSERT_TRUE(core.appState.capturingKeys().has_value());

    core.appState.setGroups({});
    EXPECT_FALSE(core.appState.capturingKeys().has_value());
    EXPECT_TRUE(page.rows().isEmpty());
}

TEST_F(AppPackPageTest, GrabWhileCapturing) {
    const QString mail = pngFile(QStringLiteral("mail"), QColor(40, 120, 220));
    installApp(QStringLiteral("org.example.Mail"), QStringLiteral("Icon=") + mail);
    AppGroup group = mailGroup({builtIn, notes, taught},
                               QStringLiteral("Works with the desktop version only. Some shortcuts need the sidebar open."));
    group.packs[0].isEdited = true;
    group.shortcuts[3].enabled = false;
    group.shortcuts << shortcutRow(builtIn, {40}, QStringLiteral("Move the message to the folder you picked last time"),
                                   QStringLiteral("⌃⌥⌘ M"));
    open(group);
    core.appState.setCapturingKeys(QStringLiteral("mail.json#1"));
    core.appState.setPackNotice(QStringLiteral("Couldn't save your changes"));

    WhitePanel panel;
    auto* page = panel.add(new AppPackPage(core, &panel));
    panel.show();
    EXPECT_FALSE(grabPanel(panel, QStringLiteral("app-pack-page-capturing")).isEmpty());
    // A point of the first row's surface, left of its texts.
    const QPoint surface = page->rows()[0]->mapTo(&panel, QPoint(4, 20));
    EXPECT_EQ(panel.grab().toImage().pixelColor(surface).rgb(), Theme::surface().rgb());

    core.appState.setGroups({switchedOff(group)});
    core.appState.setCapturingKeys(std::nullopt);
    EXPECT_FALSE(grabPanel(panel, QStringLiteral("app-pack-page-off")).isEmpty());
    // At 60 % over the white page the surface is lighter; and the list is
    // drawn over the page, not over what was on screen before.
    const QImage shown = panel.grab().toImage();
    EXPECT_GT(shown.pixelColor(surface).lightness(), Theme::surface().lightness());
    QImage fresh(shown.size(), shown.format());
    fresh.fill(Qt::white);
    panel.render(&fresh);
    EXPECT_TRUE(shown == fresh);
}



TEST_F(AppPackPageTest, OnlyTheShownPageAnswersEscape) {
    open(mailGroup());
    QStackedWidget panel;
    auto* list = new PackListPage(core, &panel);
    auto* page = new AppPackPage(core, &panel);
    panel.addWidget(list);
    panel.addWidget(page);
    panel.setCurrentWidget(page);
    panel.resize(308, 500);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));

    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(core.appState.openGroup().has_value());
    EXPECT_TRUE(core.appState.showPacks());

    panel.setCurrentWidget(list);
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(core.appState.showPacks());
}

TEST_F(AppPackPageTest, TheSameGroupKeepsItsScrollPlaceAnotherStartsAtTheTop) {
    auto longGroup = [](const QString& id) {
        const PackRow pack = packRow(id + QStringLiteral(".json"), id, PackRow::Kind::builtIn);
        QList<ShortcutRow> rows;
        for (int i = 0; i < 40; ++i) {
            rows << shortcutRow(pack, {i}, QStringLiteral("Rule %1").arg(i), QStringLiteral("⌘ %1").arg(i % 10));
        }
        return appGroup(id, id, std::nullopt, {pack}, rows);
    };
    core.appState.setGroups({longGroup(QStringLiteral("one")), longGroup(QStringLiteral("two"))});
    core.appState.setOpenGroup(QStringLiteral("one"));
    AppPackPage page(core);
    showPage(page);
    QScrollBar* bar = page.scroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);

    // A reload with one row switched off keeps the place.
    AppGroup changed = longGroup(QStringLiteral("one"));
    changed.shortcuts[5].enabled = false;
    core.appState.setGroups({changed, longGroup(QStringLiteral("two"))});
    EXPECT_EQ(bar->value(), 200);

    // Another group opened in its place.
    core.appState.setOpenGroup(QStringLiteral("two"));
    EXPECT_EQ(page.rows()[0]->row().pack.file, QStringLiteral("two.json"));
    EXPECT_EQ(bar->value(), 0);
}
