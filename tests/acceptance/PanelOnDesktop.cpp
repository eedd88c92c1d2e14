#include "PanelOnDesktop.h"

#include <X11/Xlib.h>

namespace tipwell::testing {

void PanelOnDesktop::startDesktop(const DesktopOptions& options, const std::optional<QColor>& background) {
    QString why;
    bool noXServer = false;
    session_ = DesktopSession::start(&why, &noXServer, options);
    if (noXServer) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(session_) << why.toStdString();
    dpy_ = XOpenDisplay(session_->display().constData());
    ASSERT_TRUE(dpy_);
    if (background) setBackground(dpy_, *background);
    screen_ = QRect(0, 0, options.width, options.height);
    tree_ = AccessibleTree::connect(&why);
    ASSERT_TRUE(tree_) << why.toStdString();
}

void PanelOnDesktop::end() {
    tipwell_.reset();
    tree_.reset();
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
    session_.reset();
}

}  // namespace tipwell::testing
