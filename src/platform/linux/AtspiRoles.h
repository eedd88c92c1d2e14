#pragma once
// How AT-SPI roles read in the accessibility vocabulary the program speaks
// ("AXButton", "AXMenuItem", ...). One fixed table, built once; a few roles
// depend on the element's states or on its parent, which the caller passes in.

#include <QString>

#include <optional>

namespace tipwell::AtspiRoles {

struct Context {
    bool multiLine = false;        // ATSPI_STATE_MULTI_LINE
    bool editable = false;         // ATSPI_STATE_EDITABLE
    bool parentIsMenuBar = false;  // the parent's role is ATSPI_ROLE_MENU_BAR
};

struct Mapped {
    QString role;
    std::optional<QString> subrole;
    friend bool operator==(const Mapped&, const Mapped&) = default;
};

// The role and subrole of an element with the given AT-SPI role (an
// AtspiRole value). Unknown and out-of-range roles read "AXUnknown".
Mapped map(int atspiRole, const Context& context = {});

// Whether the mapping of this role looks at the element's states.
bool dependsOnStates(int atspiRole);
// Whether the mapping of this role looks at the parent's role.
bool dependsOnParent(int atspiRole);

}  // namespace tipwell::AtspiRoles
