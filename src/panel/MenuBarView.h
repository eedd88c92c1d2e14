#pragma once
// The whole content of the tray panel: it shows the page AppState asks for
// (an application's pack page, else the pack list, else home), keeps every
// page alive and current, and after each change of its content refits the
// hosting window's height to the content measured for its fixed width,
// within the screen's work area, keeping the window's top edge (or its bottom
// edge, when anchored there) where it is. Whenever the content comes on
// screen the savings figures are recomputed. Main thread only.

#include "app/Updater.h"
#include "panel/PanelPageFactories.h"

#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tipwell {

class AppState;
class CoreActions;
class HomePage;

class MenuBarView : public QWidget {
public:
    enum class Page { home, packList, appPage };
    static constexpr int panelWidth = 340;
    static constexpr int margin = 16;

    MenuBarView(CoreActions& core, const PanelPageFactories& factories, QWidget* parent = nullptr,
                UpdaterController* updater = Updater::shared().controller());

    // An open group's page when AppState still holds that group, else the
    // pack list while it is asked for, else home.
    static Page choosePage(const AppState& state);

    Page page() const { return page_; }
    // The widget of the page shown (none when its factory is empty).
    QWidget* pageWidget() const;
    HomePage* home() const { return home_; }

    // The content's natural height for the panel's width, margins included.
    int contentHeight() const;
    // Fits the shown window now; normally this runs a turn of the event loop
    // after the content changed.
    void refit();
    // Where the window's bottom edge stays while its height changes (a panel
    // above a tray at the screen's bottom grows upwards); none keeps its top.
    void setBottomAnchor(std::optional<int> bottom) { bottomAnchor_ = bottom; }
    // Closes the panel window; the walkthrough command calls it first.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void choose();
    void scheduleRefit();
    // The control that takes the keyboard when the page comes from `from`.
    QWidget* arrivalControl(Page from) const;
    // Lets the shown page's list take the height the window has to spare,
    // and no more, so that the list scrolls rather than the page.
    void fitList(int room);

    CoreActions& core_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    HomePage* home_ = nullptr;
    QWidget* packList_ = nullptr;
    QWidget* appPage_ = nullptr;
    Page page_ = Page::home;
    bool refitPending_ = false;
    std::optional<int> bottomAnchor_;
    std::optional<QString> lastGroup_;
};

}  // namespace tipwell
