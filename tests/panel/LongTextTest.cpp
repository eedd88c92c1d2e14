// Text from other programs and pack files never widens the panel: a word
// longer than the line (a file name, an element's name) breaks inside
// itself, and every control stays on the panel.

#include "panel/MenuBarView.h"
#include "ui/WrappingLabel.h"

#include "FakeCore.h"
#include "PanelTestSupport.h"
#include "support/Artifacts.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using test::child;
using test::FakeCore;
using test::settle;
using test::saveArtifact;

const QString longFile = QStringLiteral("my_vscode_keybindings_exported_from_work_laptop_v2_final.json");

TEST(LongText, AWordLongerThanTheLineNeverWidensThePanel) {
    struct Case {
        const char* name;
        std::function<void(AppState&)> set;
        const char* label;  // the label that carries the long text
    };
    const Case cases[] = {
        {"error", [](AppState& s) { s.setPackErrors({longFile + QStringLiteral(": Unexpected token at line 3")}); },
         "errorLine"},
        {"inspector-selectable",
         [](AppState& s) {
             s.setLastInspected(QStringLiteral("AXButton “") + QString(90, u'W') + QStringLiteral("” in ") + longFile);
         },
         "inspectedText"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCore core;
        core.appState.setTrusted(true);
        c.set(core.appState);
        MenuBarView view(core, PanelPageFactories::standard());
        view.show();
        settle();
        QCoreApplication::processEvents();
        settle();
        EXPECT_LE(view.minimumSizeHint().width(), MenuBarView::panelWidth);
        EXPECT_EQ(view.width(), MenuBarView::panelWidth);
        auto* label = child<QLabel>(view, c.label);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains(longFile) || label->text().contains(QString(90, u'W')));
        // Every control and text of the page lies inside the panel.
        for (QWidget* w : view.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&view) || w->width() == 0) continue;
            const QRect r(w->mapTo(&view, QPoint(0, 0)), w->size());
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
                EXPECT_LE(r.right(), MenuBarView::panelWidth - 1) << w->objectName().toStdString();
                EXPECT_GE(r.left(), 0) << w->objectName().toStdString();
            }
        }
        // The long text takes as many lines as it needs, selectable or not,
        // and its label stays inside the page's margins.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_GE(label->height(), 2 * label->fontMetrics().lineSpacing());
        EXPECT_LE(label->mapTo(&view, QPoint(label->width(), 0)).x(),
                  MenuBarView::panelWidth - MenuBarView::margin);
        test::saveArtifact(view.grab().toImage(), QStringLiteral("panel-long-%1").arg(QLatin1String(c.name)));
    }
}

// The inspector's text stays selectable while it wraps inside long words:
// what is selected and copied is the text itself, without break marks.
TEST(LongText, TheWrappedInspectorTextIsSelectedAndCopiedAsItIs) {
    const QString text = QStringLiteral("AXButton “") + QString(90, u'W') + QStringLiteral("” in ") + longFile;
    FakeCore core;
    core.appState.setTrusted(true);
    core.appState.setLastInspected(text);
    MenuBarView view(core, PanelPageFactories::standard());
    view.show();
    settle();
    QCoreApplication::processEvents();
    settle();
    auto* label = child<WrappingLabel>(view, "inspectedText");
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    QClipboard* clipboard = QGuiApplication::clipboard();

    // A drag from the first character to past the end selects everything.
    const QRect area = label->contentsRect();
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, area.topLeft() + QPoint(0, 2));
    QTest::mouseMove(label, area.bottomRight() + QPoint(0, 5));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, area.bottomRight() + QPoint(0, 5));
    EXPECT_EQ(label->selectedText(), text);

    // A drag over the first line only selects the start of the text.
    const int line = label->fontMetrics().lineSpacing();
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, area.topLeft() + QPoint(0, line / 2));
    QTest::mouseMove(label, QPoint(area.right(), area.top() + line / 2));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(area.right(), area.top() + line / 2));
    const QString first = label->selectedText();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_LT(first.size(), text.size());
    EXPECT_TRUE(text.startsWith(first));

    // Copy puts exactly the selection on the clipboard.
    label->setFocus();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), first);
    // Select All and Copy: the whole text, as written.
    QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), text);

    // A double click selects the word under it.
    QTest::mouseDClick(label, Qt::LeftButton, Qt::NoModifier, area.topLeft() + QPoint(3, line / 2));
    EXPECT_EQ(label->selectedText(), QStringLiteral("AXButton"));

    // Selected, as drawn.
    label->setSelection(10, 120);
    saveArtifact(view.grab().toImage(), QStringLiteral("panel-long-inspector-selected"));

    // A new text drops the old selection.
    core.appState.setLastInspected(QStringLiteral("AXMenuItem “Open”"));
    EXPECT_FALSE(label->hasSelectedText());
}

}  // namespace
}  // namespace tipwell
