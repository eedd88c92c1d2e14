#include "app/KeyCapture.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace tipwell {

KeyCapture::KeyCapture(Handler onKey) : onKey_(std::move(onKey)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

KeyCapture::~KeyCapture() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool KeyCapture::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed here, so no shortcut or menu key of any window fires; the
        // press itself follows as a key press.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        event->accept();
        // A copy: the handler may end the capture, which destroys this object.
        const Handler handler = onKey_;
        if (handler) handler(static_cast<const QKeyEvent&>(*event));
        return true;
    }
    default:
        return false;
    }
}

}  // namespace tipwell
