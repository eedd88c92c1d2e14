#pragma once
// What the teach flow asks of the program around it: the bubble, the panel's
// state, the mode key, the loaded packs and the edits of a taught pack. The
// coordinator answers; teaching sits below it and never reaches it directly.

#include "model/ElementInfo.h"
#include "model/Rule.h"
#include "model/Shortcut.h"
#include "store/PackOverrides.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tipwell {

class TeachHost {
public:
    virtual ~TeachHost() = default;

    // The bubble at the pointer.
    virtual void showTeachBubble(const Hint& hint, double seconds) = 0;
    virtual void hideTeachBubble() = 0;
    // How long an ordinary bubble stays up, as the settings say.
    virtual double bubbleSeconds() const = 0;

    // The panel's teaching switch and its notice line.
    virtual bool teachingShown() const = 0;
    virtual void setTeachingShown(bool teaching) = 0;
    virtual void setPackNotice(const std::optional<QString>& notice) = 0;
    // The result of the flow, also by the pointer when the panel is closed.
    virtual void tellResult(const QString& text) = 0;

    // While teaching, the mode key is free to be taught; afterwards it is
    // registered again from the settings.
    virtual void suspendModeKey() = 0;
    virtual void restoreModeKey() = 0;
    virtual std::optional<Shortcut> teachKeyShortcut() const = 0;
    virtual QString modeShortcutSetting() const = 0;

    // Every pack file as loaded.
    virtual const QList<Pack>& loadedPacks() const = 0;
    // The processes whose web accessibility was switched on.
    virtual QSet<qint32>& webAccessibilitySwitched() = 0;
    // Edits one pack's overrides, saves them and reloads.
    virtual void editOverrides(const QString& file, const std::function<void(PackOverride&)>& change) = 0;
    // A new taught pack file is watched from now on.
    virtual void watchRuleFiles() = 0;
};

}  // namespace tipwell
