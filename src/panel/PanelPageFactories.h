#pragma once
// The views of the panel that other files build: the savings card, the entry
// row of the pack pages, the pack list and one application's pack page. Each
// is made once with the coordinator and its parent and then keeps itself
// current from AppState. An empty factory leaves its place empty.

#include <QWidget>

#include <functional>

namespace tipwell {

class CoreActions;

struct PanelPageFactories {
    using Factory = std::function<QWidget*(CoreActions&, QWidget* parent)>;
    Factory savings;     // the "Time saved" card of the home page
    Factory packsEntry;  // the home page's row that opens the pack list
    Factory packList;    // the page shown while AppState.showPacks
    Factory appPage;     // the page of the group named by AppState.openGroup

    // The program's own views for every place.
    static PanelPageFactories standard();
};

}  // namespace tipwell
