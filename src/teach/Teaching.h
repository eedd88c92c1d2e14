#pragma once
// The teach flow: a click on the element to learn, then its keys, then the
// confirm dialog and the taught pack. Main thread only.

#include "model/ElementInfo.h"
#include "model/Shortcut.h"
#include "platform/DelayedWork.h"
#include "teach/Teach.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tipwell {

class EventTap;
class MainThreadScheduler;
class Store;
class TeachHost;
class TeachPrompt;

class Teaching {
public:
    Teaching(MainThreadScheduler& main, EventTap& tap, Store& store, TeachHost& host);
    Teaching(const Teaching&) = delete;
    Teaching& operator=(const Teaching&) = delete;

    void startTeaching();
    void cancelTeaching(const std::optional<QString>& message);
    // Whether the teach flow waits for the click it is to learn.
    bool teachWantsClick() const;
    void teachClick(const ElementInfo& info, MouseAction action, QPointF point);
    void teachKey(const Shortcut& shortcut);
    // The teach hot key: nothing while the confirm dialog is up, else cancel
    // or start.
    void teachHotKeyPressed();
    // The keyboard layout changed: an open question is written again with
    // the new layout's key names.
    void layoutSwitched();
    const TeachStep& teachStep() const { return teachStep_; }
    bool confirming() const { return confirming_; }

    // What asks "Save this shortcut?"; the dialog unless replaced (tests).
    void setTeachPrompt(std::shared_ptr<TeachPrompt> prompt) { teachPrompt_ = std::move(prompt); }
    // Whether a process is Chromium-based; its executable's folder unless
    // replaced (tests).
    using ChromiumTest = std::function<bool(qint32 pid)>;
    void setChromiumTest(ChromiumTest test) { chromiumTest_ = std::move(test); }

private:
    void teachBubble(const QString& keys, const QString& text);
    void askToDescribe(qint32 pid);
    bool isChromium(qint32 pid) const;
    void confirmTeach(const TeachTarget& target, const Shortcut& shortcut);
    void saveTaught(const TeachTarget& target, const Shortcut& shortcut);

    // Held strongly only here: queued work holds it weakly.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    MainThreadScheduler& main_;
    EventTap& tap_;
    Store& store_;
    TeachHost& host_;
    bool confirming_ = false;
    TeachStep teachStep_;
    DelayedWork teachTimeout_;
    std::shared_ptr<TeachPrompt> teachPrompt_;  // made on first use
    std::function<QString()> teachDetails_;     // while the question is open
    ChromiumTest chromiumTest_;
};

}  // namespace tipwell
