#pragma once
// One shortcut line of an application's pack page: the first sentence of its
// text, its keys as caps that can be clicked to record new keys, a badge that
// says whose shortcut it is, its switch and its delete button. The row keeps
// nothing of its own: every control calls one Core operation with the whole
// row, and the page updates the row in place from the rebuilt groups. The
// row never ends a key capture by going away; only its keys button and the
// page do. Main thread only.

#include "store/AppGroup.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace tipwell {

class CoreActions;
class ElidedLabel;
class IconButton;
class Switch;

// The keys of a row as small key caps, or "Press keys…" on an accent capsule
// while this row's keys are being recorded.
class KeysButton : public QAbstractButton {
public:
    explicit KeysButton(QWidget* parent = nullptr);
    void setKeys(const QString& keys);
    void setCapturing(bool capturing);
    bool capturing() const { return capturing_; }
    // Greyed like the switched-off hint's title.
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // The caps as drawn: "Ctrl" "S".
    const QStringList& caps() const { return caps_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList caps_;
    bool capturing_ = false;
    bool muted_ = false;
};

class ShortcutRowView : public QWidget {
public:
    ShortcutRowView(CoreActions& core, const ShortcutRow& row, bool capturing, bool dimmed,
                    QWidget* parent = nullptr);

    void setRow(const ShortcutRow& row);
    void setCapturing(bool capturing);
    void setDimmed(bool dimmed);
    const ShortcutRow& row() const { return row_; }
    bool capturing() const { return capturing_; }
    bool dimmed() const { return dimmed_; }

    // The text up to its first ". ", or the whole text without one.
    static QString headline(const QString& text);
    // Whose shortcut it is: "Yours", the imported pack's name, "Your keys"
    // for a rebound built-in one; nothing for an untouched built-in one.
    static std::optional<QString> badge(const ShortcutRow& row);
    static QString deleteHelp(const ShortcutRow& row);

    QLabel* headlineLabel() const { return headline_; }
    KeysButton* keysButton() const { return keys_; }
    ElidedLabel* badgeLabel() const { return badge_; }
    Switch* hintSwitch() const { return switch_; }
    IconButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply(const ShortcutRow& row, bool capturing, bool dimmed, bool force);
    void keysClicked();

    CoreActions& core_;
    ShortcutRow row_;
    bool capturing_ = false;
    bool dimmed_ = false;
    QLabel* headline_;
    KeysButton* keys_;
    ElidedLabel* badge_;
    Switch* switch_;
    IconButton* delete_;
};

}  // namespace tipwell
