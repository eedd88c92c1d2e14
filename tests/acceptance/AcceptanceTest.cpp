// The later stages of a new user's walk (teaching, the share card, quitting,
// the walkthrough again) and the test that runs every stage in order.

#include "AcceptanceFixture.h"

namespace tipwell::acceptance {

using namespace std::chrono_literals;

void Acceptance::stageTeach() {
    ASSERT_TRUE(moveTo(app_.toolbarButton.center()));
    ASSERT_TRUE(press(teachKey));
    ASSERT_TRUE(widget(QStringLiteral("? Click the button you want a shortcut for. Esc cancels.")))
        << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    ASSERT_TRUE(click(app_.toolbarButton.center()));
    ASSERT_TRUE(widget(QStringLiteral("Ctrl+? Now press the shortcut for “Open”")))
        << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    picture(QStringLiteral("4-teach-keys"));
    ASSERT_TRUE(press(QStringLiteral("ctrl+shift+o")));
    // The program's own question; its "Save" writes the pack.
    ASSERT_TRUE(widget(QStringLiteral("Save this shortcut?"), 5s))
        << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    picture(QStringLiteral("4-teach-confirm"));
    ASSERT_TRUE(clickWidget(QStringLiteral("Save"), QStringLiteral("push button")));
    ASSERT_TRUE(waitUntil([&] { return !tipwell_->read(QStringLiteral("Packs/my-tipwell-test-app.json")).isEmpty(); }, 5s,
                          50ms))
        << "no taught pack written";

    // The next click on "Open" shows the taught keys (Strict: every time).
    const std::optional<QStringList> lines = clickAndRead(app_.toolbarButton.center());
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->last().endsWith(QStringLiteral(" click AXButton “Open” @tipwell-test-app -> [⌃ ⇧ O] Open (shown, strict)")))
        << lines->last().toStdString();
    const std::optional<ShownWindow> bubble = windowAt(app_.toolbarButton.center(), 3s);
    ASSERT_TRUE(bubble) << "no bubble for the taught hint";
    picture(QStringLiteral("4-taught-bubble"));

    // The pack list: the user's own pack among the built-in ones.
    ASSERT_TRUE(noWindowAt(app_.toolbarButton.center(), 8s));
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(clickWidget(QStringLiteral("Shortcut packs")));
    std::optional<AccessibleNode> own = widget(QStringLiteral("tipwell-test-app"));
    ASSERT_TRUE(own) << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    // Scrolled into view with the wheel, for the picture.
    const std::optional<ShownWindow> list = panel(0ms);
    ASSERT_TRUE(list);
    ASSERT_TRUE(moveTo(list->geometry.center()));
    for (int turn = 0; turn < 20 && own && own->extents.bottom() > list->geometry.bottom() - 80; ++turn) {
        ASSERT_TRUE(session_->xdotool({"click", "--repeat", "3", "5"}));
        own = widget(QStringLiteral("tipwell-test-app"));
    }
    ASSERT_TRUE(own);
    EXPECT_LT(own->extents.bottom(), list->geometry.bottom());
    picture(QStringLiteral("4-pack-list"));
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    EXPECT_TRUE(widget(QStringLiteral("Quit")));
    ASSERT_TRUE(closePanel());
}

// 5. "Share card" writes the day's image into Downloads and says so.
void Acceptance::stageShareCard() {
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(clickWidget(QStringLiteral("Share card")));
    const QString name = QStringLiteral("Tipwell-card-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                         QStringLiteral(".png");
    const QString card = tipwell_->downloads() + u'/' + name;
    QImage image;
    ASSERT_TRUE(waitUntil(
        [&] {
            image = QImage(card);
            return !image.isNull();
        },
        5s, 50ms))
        << "no " << card.toStdString();
    EXPECT_EQ(image.size(), QSize(1200, 630));
    // Shown in the desktop's file manager (the session's stand-in), which
    // is all that was handed to other programs.
    const QString shown = QStringLiteral("FileManager1.ShowItems ") + QString::fromUtf8(QUrl::fromLocalFile(card).toEncoded());
    EXPECT_TRUE(waitUntil([&] { return !session_->asked().isEmpty(); }, 5s, 50ms));
    EXPECT_EQ(session_->asked(), QStringList{shown});
    // Said on the panel, not only by the file manager.
    EXPECT_TRUE(widget(QStringLiteral("Saved ") + name + QStringLiteral(" to Downloads")));
    test::saveArtifact(image, QStringLiteral("acceptance-5-card"));
    picture(QStringLiteral("5-share-card"));
}

// 6. Typing into the test application, then the footer's Quit by its key,
// ⌃Q: the day's counts are saved, and what was typed is nowhere.
void Acceptance::stageQuit() {
    ASSERT_TRUE(closePanel());
    ASSERT_TRUE(click(app_.name.center()));
    ASSERT_TRUE(session_->xdotool({"type", "--delay", "40", typedWord}));
    // It reached the field, so the program heard it typed.
    const std::optional<AccessibleNode> field =
        tree_->waitFor(app_.pid, [](const AccessibleNode& n) { return n.name == QStringLiteral("Name"); }, 5s);
    ASSERT_TRUE(field);
    EXPECT_TRUE(waitUntil([&] { return tree_->text(*field) == typedWord; }, 5s, 50ms)) << tree_->text(*field).toStdString();
    picture(QStringLiteral("6-typed"));

    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(press(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(tipwell_->waitForExit(10s)) << tipwell_->output().toStdString();

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QJsonObject stats = tipwell_->readJson(QStringLiteral("State/stats.json"));
    EXPECT_EQ(stats.value(QStringLiteral("day")).toString(), today);
    // "Save" and the taught "Open".
    EXPECT_GE(stats.value(QStringLiteral("shownToday")).toInt(), 2) << QJsonDocument(stats).toJson().toStdString();
    const QJsonObject day =
        tipwell_->readJson(QStringLiteral("State/savings.json")).value(QStringLiteral("days")).toObject().value(today).toObject();
    EXPECT_EQ(day.value(QStringLiteral("presses")).toInt(), 1) << tipwell_->read(QStringLiteral("State/savings.json")).toStdString();
    EXPECT_GE(day.value(QStringLiteral("mouseActions")).toInt(), 3);

    // Nothing typed in any file of the home folder, nor in what it printed.
    int files = 0;
    QDirIterator it(tipwell_->home(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++files;
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(typedWord.toUtf8())) << file.fileName().toStdString();
        EXPECT_FALSE(bytes.contains(typedWord.left(5).toUtf8())) << file.fileName().toStdString();
    }
    EXPECT_GE(files, 5);  // settings, stats, savings, the log, the packs, the card
    EXPECT_FALSE(tipwell_->output().contains(typedWord.left(5))) << tipwell_->output().toStdString();
    EXPECT_EQ(session_->asked().size(), 1) << session_->asked().join(u'\n').toStdString();
}

// "--onboarding" opens the walkthrough again for a user who finished it;
// Esc skips the lessons and Return on the closing step ends it.
void Acceptance::stageReopenWalkthrough() {
    QString why;
    ASSERT_TRUE(tipwell_->relaunch({QStringLiteral("--onboarding")}, &why)) << why.toStdString();
    ASSERT_TRUE(walkthroughOpens());
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    ASSERT_TRUE(widget(QStringLiteral("You're all set")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([&] { return tipwell_->topLevelWindows(false).empty(); }, 5s, 50ms))
        << "a window of the walkthrough stays";
    EXPECT_TRUE(waitForSetting(QStringLiteral("onboarded"), true, 0ms));
    EXPECT_TRUE(tipwell_->terminate(10s)) << tipwell_->output().toStdString();
}

TEST_F(Acceptance, ANewUserMeetsTheWholeProgramOnAnX11Desktop) {
    const auto stage = [this](const char* name, void (Acceptance::*run)()) {
        SCOPED_TRACE(name);
        (this->*run)();
        if (HasFailure()) picture(QString::fromLatin1(name) + QStringLiteral("-failed"));
        return !HasFatalFailure();
    };
    stage("1-walkthrough", &Acceptance::stageWalkthrough) && stage("2-hint", &Acceptance::stageHintAndCredit) &&
        stage("3-panel", &Acceptance::stagePanel) && stage("3-mode-key", &Acceptance::stageModeKey) &&
        stage("4-teach", &Acceptance::stageTeach) && stage("5-share-card", &Acceptance::stageShareCard) &&
        stage("6-quit", &Acceptance::stageQuit) && stage("7-reopen", &Acceptance::stageReopenWalkthrough);
}

}  // namespace tipwell::acceptance
