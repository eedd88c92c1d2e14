#pragma once
// The values of particular kinds of element: a value, a link's or page's
// address, and what an application's root tells.

#include "platform/linux/AtspiSession.h"

namespace tipwell {

class AtspiFocus;
class AtspiMenus;

class AtspiValueReads {
public:
    using Attr = AtspiDetail::Attr;
    using Result = AtspiDetail::Result;

    AtspiValueReads(AtspiSession& session, AtspiFocus& focus, AtspiMenus& menus)
        : session_(session), focus_(focus), menus_(menus) {}

    std::optional<Result> value(const AtspiObject& o);

    std::optional<Result> url(const AtspiObject& o);

    std::optional<Result> applicationAttribute(const AtspiObject& app, Attr attr);

private:
    AtspiSession& session_;
    AtspiFocus& focus_;
    AtspiMenus& menus_;
};

}  // namespace tipwell
