// The "Save this shortcut?" question: asked without a nested event loop,
// answered once, plain text only, and the window active before it active
// again after it.

#include "teach/TeachDialog.h"

#include "model/Shortcut.h"
#include "support/Artifacts.h"
#include "teach/Teach.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tipwell {
namespace {

// The question as the teach flow words it, keys and all.
QString clashText() {
    TeachTarget target;
    target.appName = QStringLiteral("Mail");
    target.label = QStringLiteral("Archive");
    return Teach::confirmText(target, *Shortcut::parse(QStringLiteral("⌃W")), QStringLiteral("Close Window"));
}

struct Desktop {
    std::optional<quint64> active = 0x4200007;
    QList<quint64> activated;
    TeachDialog::ActiveWindow hooks() {
        return {[this] { return active; }, [this](quint64 window) { activated.append(window); }};
    }
};

QLabel* informativeLabel(QMessageBox& box) {
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() == box.informativeText()) return label;
    }
    return nullptr;
}

TEST(TeachDialog, AsksAtOnceAndAnswersOnceByEveryWayOfClosing) {
    struct Row {
        const char* what;
        std::function<void(TeachDialog&)> close;
        bool save;
    };
    const std::vector<Row> rows = {
        {"Save", [](TeachDialog& d) { QTest::mouseClick(d.saveButton(), Qt::LeftButton); }, true},
        {"Return takes the default", [](TeachDialog& d) { QTest::keyClick(d.box(), Qt::Key_Return); }, true},
        {"Cancel", [](TeachDialog& d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); }, false},
        {"Esc", [](TeachDialog& d) { QTest::keyClick(d.box(), Qt::Key_Escape); }, false},
        {"the window closed", [](TeachDialog& d) { d.box()->close(); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Desktop desktop;
        TeachDialog dialog(desktop.hooks());
        QList<bool> answers;
        dialog.ask(clashText(), [&](bool save) { answers.append(save); });

        // Shown, not waited for.
        QMessageBox* box = dialog.box();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The program's own window: closable, nothing to minimise or maximise.
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(box->palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_EQ(box->text(), QStringLiteral("Save this shortcut?"));
        EXPECT_EQ(box->informativeText(), clashText());
        ASSERT_NE(dialog.saveButton(), nullptr);
        ASSERT_NE(dialog.cancelButton(), nullptr);
        EXPECT_EQ(dialog.saveButton()->text(), QStringLiteral("Save"));
        EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), dialog.saveButton());
        EXPECT_EQ(box->escapeButton(), dialog.cancelButton());
        EXPECT_TRUE(desktop.activated.isEmpty());

        row.close(dialog);
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, QList<bool>{row.save});
        EXPECT_EQ(desktop.activated, QList<quint64>{0x4200007});
        EXPECT_EQ(dialog.box(), nullptr);
    }
}

TEST(TeachDialog, NamesFromOtherApplicationsAreNeverMarkup) {
    Desktop desktop;
    TeachDialog dialog(desktop.hooks());
    const QString details = QStringLiteral("Click “<b>Bold</b> &amp; <img src=x>” in Notes → ⌘B");
    dialog.ask(details, [](bool) {});
    ASSERT_NE(dialog.box(), nullptr);
    QLabel* label = informativeLabel(*dialog.box());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.box()->textFormat(), Qt::PlainText);
    QTest::keyClick(dialog.box(), Qt::Key_Escape);
}

TEST(TeachDialog, ANewQuestionCancelsTheOpenOneAndNoActiveWindowIsNoProblem) {
    Desktop desktop;
    desktop.active.reset();
    TeachDialog dialog(desktop.hooks());
    QList<int> answers;
    dialog.ask(QStringLiteral("first"), [&](bool save) { answers.append(save ? 11 : 10); });
    dialog.ask(QStringLiteral("second"), [&](bool save) { answers.append(save ? 21 : 20); });
    EXPECT_EQ(answers, QList<int>{10});
    ASSERT_NE(dialog.box(), nullptr);
    EXPECT_EQ(dialog.box()->informativeText(), QStringLiteral("second"));
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    EXPECT_EQ(answers, (QList<int>{10, 21}));
    EXPECT_TRUE(desktop.activated.isEmpty());

    // Gone with a question open: no answer comes afterwards.
    auto later = std::make_unique<TeachDialog>(desktop.hooks());
    bool answered = false;
    later->ask(QStringLiteral("third"), [&](bool) { answered = true; });
    later.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

TEST(TeachDialog, GrabOfTheQuestionWithAClash) {
    Desktop desktop;
    TeachDialog dialog(desktop.hooks());
    dialog.ask(clashText(), [](bool) {});
    ASSERT_NE(dialog.box(), nullptr);
    const QString path = test::grabArtifact(*dialog.box(), QStringLiteral("teach-confirm-dialog"));
    EXPECT_FALSE(path.isEmpty());
    QTest::keyClick(dialog.box(), Qt::Key_Escape);
}

}  // namespace
}  // namespace tipwell
