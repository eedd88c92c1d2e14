#include "hint/HintPanel.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#ifdef TIPWELL_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace tipwell {

namespace {

struct Registry {
    HintPanel::LevelSetter set;
    HintPanel::LevelForgetter forget;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::optional<bool>& compositingOverride() {
    static std::optional<bool> answer;
    return answer;
}

}  // namespace

HintPanel::HintPanel(qint64 level, bool translucent)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      level_(level),
      translucent_(translucent) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The toolkit gives a new window the application's icon at every size it
    // has (a third of a megabyte to convert and send as the window is made,
    // on the first bubble's click); a tooltip-type window shows its icon
    // nowhere, so one small size does.
    const QIcon appIcon = QGuiApplication::windowIcon();
    if (!appIcon.isNull()) setWindowIcon(QIcon(appIcon.pixmap(QSize(16, 16))));
    if (translucent_) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
    }
}

HintPanel::~HintPanel() {
    if (registeredId_ != 0 && registry().forget) registry().forget(registeredId_);
}

void HintPanel::present() {
    registerLevel();
    show();
}

void HintPanel::registerLevel() {
    if (!registry().set) return;
    // Makes the native window, so that its id is known before it is mapped.
    const auto id = static_cast<quint64>(winId());
    if (id == registeredId_) return;
    if (registeredId_ != 0 && registry().forget) registry().forget(registeredId_);
    registry().set(id, level_);
    registeredId_ = id;
}

void HintPanel::setLevelRegistry(LevelSetter set, LevelForgetter forget) {
    registry() = Registry{std::move(set), std::move(forget)};
}

void HintPanel::setCompositingOverride(std::optional<bool> answer) { compositingOverride() = answer; }

bool HintPanel::compositing() {
    if (compositingOverride()) return *compositingOverride();
#ifdef TIPWELL_HAVE_X11
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        Display* display = x11->display();
        if (!display) return false;
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
        const Atom selection = XInternAtom(display, name.constData(), False);
        return selection != None && XGetSelectionOwner(display, selection) != None;
    }
#endif
    return true;
}

}  // namespace tipwell
