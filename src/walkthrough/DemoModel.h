#pragma once
// What the walkthrough's demo layer shows behind the current step. Set by the
// walkthrough's controller, drawn by DemoView. Main thread.

#include <QObject>
#include <QPointF>

#include <optional>

namespace tipwell {

class DemoModel : public QObject {
    Q_OBJECT
public:
    enum class Look {
        demo,     // the looping pointer demo at full strength
        frosted,  // a frosted wash behind the lesson card
        hidden,   // nothing
    };

    explicit DemoModel(QObject* parent = nullptr);

    Look look() const { return look_; }
    // On the closing step: the tip of the arrow to the program's tray icon, in
    // the layer's coordinates (top-left origin).
    const std::optional<QPointF>& menuBarIcon() const { return menuBarIcon_; }

    void setLook(Look look);
    void setMenuBarIcon(const std::optional<QPointF>& point);

Q_SIGNALS:
    void lookChanged();
    void menuBarIconChanged();

private:
    Look look_ = Look::demo;
    std::optional<QPointF> menuBarIcon_;
};

}  // namespace tipwell
