#pragma once
// The commands at the foot of the home page: inspect the next click, teach,
// the walkthrough, the rule files, the update check (only with an updater)
// and Quit, each with its Ctrl-key equivalent (shown as ⌃), then the privacy
// line. The key equivalents work only while the footer is on screen.
// Main thread only.

#include "panel/PanelBlocks.h"

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QShortcut;

namespace tipwell {

class CoreActions;
class UpdaterController;

// One command row: symbol, title, and on the right the hint or "⌃" + key;
// a title or hint too long for one line wraps.
class FooterButton : public QAbstractButton {
public:
    FooterButton(const QString& title, const QString& icon, QChar key, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setHint(const std::optional<QString>& hint);
    QString title() const;
    QString rightText() const;
    const QString& icon() const { return icon_; }
    QChar key() const { return key_; }
    bool hovering() const { return hovering_; }
    // The title and the right-hand text wrap rather than lose words.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Where the title starts and how wide the title and the right-hand text
    // are laid out at a width of the row.
    struct Columns {
        double titleLeft = 0;
        double title = 0;
        double right = 0;
    };
    Columns columns(int width) const;

    QString icon_;
    QChar key_;
    std::optional<QString> hint_;
    bool hovering_ = false;
};

class PanelFooter : public QWidget {
public:
    // `dismiss` closes the panel window; `updater` is the update controller,
    // absent where the program has no update feed.
    PanelFooter(CoreActions& core, std::function<void()> dismiss, UpdaterController* updater,
                QWidget* parent = nullptr);

    // The command rows, top to bottom.
    const QList<FooterButton*>& rows() const { return rows_; }
    FooterButton* row(QChar key) const;
    // The Ctrl keys of the rows belong to `host`: they work while it is on
    // screen (the footer itself until told otherwise; the panel gives its
    // whole view, so that they work on every page).
    void bindKeys(QWidget* host);

private:
    void refresh();
    FooterButton* addRow(const QString& title, const QString& icon, QChar key, std::function<void()> action);

    CoreActions& core_;
    std::function<void()> dismiss_;
    QList<FooterButton*> rows_;
    QList<QShortcut*> keys_;
    FooterButton* inspect_ = nullptr;
    FooterButton* teach_ = nullptr;
};

}  // namespace tipwell
