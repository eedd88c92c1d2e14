#pragma once
// What the pack-page tests share: a coordinator that records the operations
// the views call, small builders for groups and rows, and an isolated set of
// installed applications (desktop entries and an icon theme in a temporary
// folder, with the XDG folders pointed at it).

#include "app/AppState.h"
#include "app/CoreActions.h"
#include "store/AppGroup.h"
#include "support/Artifacts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QStringList>
#include <QPalette>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace tipwell::test {

// Records every call; with `emulateCapture` it also keeps
// AppState.capturingKeys as Core's capture would.
class PackRecordingCore : public CoreActions {
public:
    AppState appState;
    QStringList calls;
    QList<ShortcutRow> rows;                   // rows passed, in order
    QList<std::pair<AppGroup, bool>> groups;   // setGroup calls
    QList<AppGroup> groupArgs;                 // exportGroup and resetGroup calls
    QStringList files;                         // removePack calls
    bool emulateCapture = false;

    int count(const QString& name) const { return static_cast<int>(calls.count(name)); }

    AppState& state() override { return appState; }
    void setEnabled(bool) override { calls << QStringLiteral("setEnabled"); }
    void setMode(bool) override { calls << QStringLiteral("setMode"); }
    void mute(const QString&) override { calls << QStringLiteral("mute"); }
    void unmuteAll() override { calls << QStringLiteral("unmuteAll"); }
    void saveNow() override { calls << QStringLiteral("saveNow"); }
    void refreshSavings() override { calls << QStringLiteral("refreshSavings"); }
    void copyInspected() override { calls << QStringLiteral("copyInspected"); }
    void openDataFolder() override { calls << QStringLiteral("openDataFolder"); }
    void setGroup(const AppGroup& group, bool enabled) override {
        calls << QStringLiteral("setGroup");
        groups.append({group, enabled});
    }
    void setShortcut(const ShortcutRow& row, bool) override {
        calls << QStringLiteral("setShortcut");
        rows << row;
    }
    void deleteShortcut(const ShortcutRow& row) override {
        calls << QStringLiteral("deleteShortcut");
        rows << row;
    }
    void resetGroup(const AppGroup& group) override {
        calls << QStringLiteral("resetGroup");
        groupArgs << group;
    }
    void captureKeys(const ShortcutRow& row) override {
        calls << QStringLiteral("captureKeys");
        rows << row;
        if (emulateCapture) {
            appState.setCapturingKeys(row.indices.isEmpty() ? std::nullopt : std::optional<QString>(row.id()));
        }
    }
    void stopCapturingKeys() override {
        calls << QStringLiteral("stopCapturingKeys");
        if (emulateCapture) {
            appState.setCapturingKeys(std::nullopt);
        }
    }
    void importPack() override { calls << QStringLiteral("importPack"); }
    void removePack(const QString& file) override {
        calls << QStringLiteral("removePack");
        files << file;
    }
    void exportGroup(const AppGroup& group) override {
        calls << QStringLiteral("exportGroup");
        groupArgs << group;
    }
    void saveShareCard() override { calls << QStringLiteral("saveShareCard"); }
    void startTeaching() override { calls << QStringLiteral("startTeaching"); }
    void cancelTeaching(const std::optional<QString>&) override { calls << QStringLiteral("cancelTeaching"); }
    void showOnboarding() override { calls << QStringLiteral("showOnboarding"); }
    void finishOnboarding() override { calls << QStringLiteral("finishOnboarding"); }
    void requestAccessibility() override { calls << QStringLiteral("requestAccessibility"); }
    void quit() override { calls << QStringLiteral("quit"); }
};

inline PackRow packRow(const QString& file, const QString& name, PackRow::Kind kind, bool enabled = true,
                       bool edited = false) {
    PackRow row;
    row.file = file;
    row.name = name;
    row.kind = kind;
    row.enabled = enabled;
    row.isEdited = edited;
    return row;
}

inline ShortcutRow shortcutRow(const PackRow& pack, QList<int> indices, const QString& text, const QString& keys,
                               bool enabled = true, bool edited = false) {
    ShortcutRow row;
    row.pack = pack;
    row.indices = indices;
    for (int index : indices) {
        row.ruleIds << QStringLiteral("|||||rule-%1||||%2").arg(index).arg(text);
    }
    row.text = text;
    row.keys = keys;
    row.enabled = enabled;
    row.edited = edited;
    return row;
}

inline AppGroup appGroup(const QString& id, const QString& name, std::optional<QString> bundleId,
                         QList<PackRow> packs, QList<ShortcutRow> shortcuts = {}, bool isGlobal = false,
                         std::optional<QString> note = std::nullopt) {
    AppGroup group;
    group.id = id;
    group.name = name;
    group.bundleId = std::move(bundleId);
    group.isGlobal = isGlobal;
    group.note = std::move(note);
    group.packs = std::move(packs);
    group.shortcuts = std::move(shortcuts);
    return group;
}

// Installed applications live in a temporary folder for the whole test.
class PackPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(root_.filePath(QStringLiteral("data"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root_.filePath(QStringLiteral("system"))));
        QDir().mkpath(root_.filePath(QStringLiteral("data/applications")));
        savedThemePaths_ = QIcon::themeSearchPaths();
        savedTheme_ = QIcon::themeName();
    }

    void TearDown() override {
        QIcon::setThemeSearchPaths(savedThemePaths_);
        QIcon::setThemeName(savedTheme_);
        for (const auto& variable : saved_) {
            if (variable.wasSet) {
                qputenv(variable.name, variable.value);
            } else {
                qunsetenv(variable.name);
            }
        }
    }

    // A desktop entry for `id`; `iconLine` is written as it is ("Icon=...").
    void installApp(const QString& id, const QString& iconLine = QString()) {
        QFile file(root_.filePath(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=true\n";
        if (!iconLine.isEmpty()) {
            text += iconLine.toUtf8() + '\n';
        }
        file.write(text);
    }

    void uninstallApp(const QString& id) {
        QFile::remove(root_.filePath(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop")));
    }

    // An icon theme with one icon, a square of `color`; made the current theme.
    void installThemeIcon(const QString& name, const QColor& color) {
        const QString theme = root_.filePath(QStringLiteral("icons/testtheme"));
        QDir().mkpath(theme + QStringLiteral("/48x48/apps"));
        QFile index(theme + QStringLiteral("/index.theme"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=testtheme\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        index.close();
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(theme + QStringLiteral("/48x48/apps/") + name + QStringLiteral(".png")));
        QIcon::setThemeSearchPaths({root_.filePath(QStringLiteral("icons"))});
        QIcon::setThemeName(QStringLiteral("testtheme"));
    }

    QString pngFile(const QString& name, const QColor& color) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = root_.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString root() const { return root_.path(); }

    PackRecordingCore core;

private:
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QTemporaryDir root_;
    QList<Saved> saved_;
    QStringList savedThemePaths_;
    QString savedTheme_;
};

// Clicks a widget at a point of its own.
inline void clickAt(QWidget* widget, QPoint point) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
}

// The colour of the pixel at the centre of a widget as drawn.
inline QColor centreColour(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Grabs a panel-like window at its width and the height its content needs
// there (not capped to the small offscreen screen as adjustSize would).
inline QString grabPanel(QWidget& panel, const QString& name) {
    panel.ensurePolished();
    panel.resize(panel.width(), panel.heightForWidth(panel.width()));
    QCoreApplication::sendPostedEvents();
    return saveArtifact(panel.grab().toImage(), name);
}


// A white panel, 340 wide with the panel's 16-point margins, holding `page`
// as the panel shows it; for grabs.
class WhitePanel : public QWidget {
public:
    explicit WhitePanel() {
        setAutoFillBackground(true);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(16, 16, 16, 16);
        setFixedWidth(340);
    }
    template <typename Page>
    Page* add(Page* page) {
        layout_->addWidget(page);
        return page;
    }

private:
    QVBoxLayout* layout_;
};

}  // namespace tipwell::test
