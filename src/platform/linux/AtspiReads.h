#pragma once
// Reading attributes: the attributes of the program's vocabulary built from
// the derivations each answer needs.

#include "platform/linux/AtspiSession.h"

namespace tipwell {

class AtspiFocus;
class AtspiDialogButtons;
class AtspiMenus;
class AtspiValueReads;

class AtspiReads {
public:
    using Attr = AtspiDetail::Attr;
    using Result = AtspiDetail::Result;
    using AtspiRef = AtspiDetail::AtspiRef;

    AtspiReads(AtspiSession& session, AtspiFocus& focus, AtspiDialogButtons& dialogs, AtspiMenus& menus,
               AtspiValueReads& values)
        : session_(session), focus_(focus), dialogs_(dialogs), menus_(menus), values_(values) {}

    // What is known of an object, and of up to `ancestors` of its ancestors,
    // without a request: the attributes a read scope keeps, worked out from
    // the answers the scope has, for the asking thread to keep as well.
    struct Known {
        AXElement element;
        Attr attr;
        Result result;
    };

    Result readSystemWide(Attr attr);

    std::vector<Known> knownAbout(const AtspiObject& o, int ancestors);

    // One attribute of an object; nothing while requests are still needed
    // (they have been noted). Walks over several objects run to their end
    // here, with rounds of their own.
    std::optional<Result> attribute(const AtspiObject& o, Attr attr);

    // Several attributes of one object, the requests of each round together.
    std::vector<Result> attributes(const AtspiRef& ref, const std::vector<Attr>& attrs);

    // The same attributes of several elements, every request of every
    // element sent in the same rounds.
    std::vector<std::vector<Result>> attributesOf(const std::vector<const AtspiRef*>& refs,
                                                  const std::vector<Attr>& attrs);

private:
    AtspiSession& session_;
    AtspiFocus& focus_;
    AtspiDialogButtons& dialogs_;
    AtspiMenus& menus_;
    AtspiValueReads& values_;
};

}  // namespace tipwell
