#pragma once
// The question at the end of teaching: "Save this shortcut?", with what is
// being taught (and a clash with the application's menus) below it.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;

namespace tipwell {

// What the teach flow asks through; tests answer it themselves.
class TeachPrompt {
public:
    virtual ~TeachPrompt() = default;
    // Asks with `details` under the question and returns at once. `answer`
    // runs once, later, on the main thread: true for Save, false for Cancel
    // and for a window closed otherwise.
    virtual void ask(const QString& details, std::function<void(bool save)> answer) = 0;
    // New details for the question still open (keys named for another
    // keyboard layout); nothing when none is open.
    virtual void retell(const QString& details) { (void)details; }
};

// The question as a message box above every window, answered without a
// nested event loop; the window that was active before it is made active
// again after it.
class TeachDialog final : public QObject, public TeachPrompt {
public:
    // Which window is active, and making one active again.
    struct ActiveWindow {
        std::function<std::optional<quint64>()> current;
        std::function<void(quint64 window)> activate;
        // The desktop's _NET_ACTIVE_WINDOW on X11; nothing elsewhere.
        static ActiveWindow desktop();
    };

    static inline const QString question = QStringLiteral("Save this shortcut?");

    explicit TeachDialog(ActiveWindow active = ActiveWindow::desktop());
    ~TeachDialog() override;
    TeachDialog(const TeachDialog&) = delete;
    TeachDialog& operator=(const TeachDialog&) = delete;

    // A question still open is answered with Cancel first.
    void ask(const QString& details, std::function<void(bool save)> answer) override;
    void retell(const QString& details) override;

    // The open message box and its buttons, or none (tests).
    QMessageBox* box() const { return box_; }
    QAbstractButton* saveButton() const;
    QAbstractButton* cancelButton() const;

private:
    ActiveWindow active_;
    QPointer<QMessageBox> box_;
};

}  // namespace tipwell
