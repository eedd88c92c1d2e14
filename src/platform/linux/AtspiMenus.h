#pragma once
// The menus: the menu bar of an application and the key of a menu item.

#include "platform/linux/AtspiSession.h"

namespace tipwell {

class AtspiFocus;

class AtspiMenus {
public:
    using Attr = AtspiDetail::Attr;
    using Result = AtspiDetail::Result;

    AtspiMenus(AtspiSession& session, AtspiFocus& focus) : session_(session), focus_(focus) {}

    // Menu bars live inside a window here; the active window's first.
    std::optional<AtspiObject> menuBarIn(const AtspiObject& app);

    std::optional<Result> menuKey(const AtspiObject& o, Attr attr);

    // Whether the application of a connection lists its actions' key
    // bindings with them (nothing while its toolkit is being asked).
    std::optional<bool> bindingsListed(const QString& bus);

    // Forgets which toolkits list their bindings, asked over a bus that went
    // away.
    void reset() { bindingsListedByBus.clear(); }

private:
    // Applications served by at-spi2-atk (GTK 2 and 3, LibreOffice's GTK
    // face), whose GetActions lists every binding GetKeyBinding would answer.
    QHash<QString, bool> bindingsListedByBus;

    AtspiSession& session_;
    AtspiFocus& focus_;
};

}  // namespace tipwell
