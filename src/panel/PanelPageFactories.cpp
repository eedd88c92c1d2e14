#include "panel/PanelPageFactories.h"

#include "panel/PackPages.h"
#include "panel/SavingsView.h"

namespace tipwell {

PanelPageFactories PanelPageFactories::standard() {
    PanelPageFactories pages;
    pages.savings = [](CoreActions& core, QWidget* parent) { return new SavingsSection(core, parent); };
    pages.packsEntry = [](CoreActions& core, QWidget* parent) { return new PacksEntryRow(core, parent); };
    pages.packList = [](CoreActions& core, QWidget* parent) { return new PackListPage(core, parent); };
    pages.appPage = [](CoreActions& core, QWidget* parent) { return new AppPackPage(core, parent); };
    return pages;
}

}  // namespace tipwell
