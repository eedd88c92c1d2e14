#pragma once
// Fonts, painting and views need an application; offscreen is enough, unless
// the caller's environment names a platform.

#include <QApplication>

namespace tipwell::bench {

inline void needApplication() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tipwell-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

}  // namespace tipwell::bench
