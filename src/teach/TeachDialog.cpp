#include "teach/TeachDialog.h"

#include "ui/BrandFont.h"
#include "ui/Theme.h"
#include "ui/TipwellIcon.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#ifdef TIPWELL_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace tipwell {

namespace {

const char* const saveName = "save";
constexpr int minimumTextWidth = 380;
const char* const cancelName = "cancel";

#ifdef TIPWELL_HAVE_X11
Display* x11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

std::optional<quint64> activeX11Window() {
    Display* display = x11Display();
    if (!display) return std::nullopt;
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) != Success) {
        return std::nullopt;
    }
    std::optional<quint64> window;
    // Format-32 properties come back as an array of long.
    if (data && type == XA_WINDOW && format == 32 && count == 1) {
        const unsigned long id = *reinterpret_cast<unsigned long*>(data);
        if (id != 0) window = id;
    }
    if (data) XFree(data);
    return window;
}

void activateX11Window(quint64 window) {
    Display* display = x11Display();
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // Source 2: asked for on the user's behalf, like a pager, so the window
    // manager's focus-stealing guard lets it through.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}
#endif

QAbstractButton* buttonNamed(QMessageBox* box, const char* name) {
    if (!box) return nullptr;
    for (QAbstractButton* button : box->buttons()) {
        if (button->objectName() == QLatin1String(name)) return button;
    }
    return nullptr;
}

}  // namespace

TeachDialog::ActiveWindow TeachDialog::ActiveWindow::desktop() {
    ActiveWindow active;
#ifdef TIPWELL_HAVE_X11
    active.current = activeX11Window;
    active.activate = activateX11Window;
#endif
    return active;
}

TeachDialog::TeachDialog(ActiveWindow active) : active_(std::move(active)) {}

TeachDialog::~TeachDialog() {
    if (box_) {
        box_->disconnect(this);
        delete box_;
    }
}

QAbstractButton* TeachDialog::saveButton() const { return buttonNamed(box_, saveName); }

QAbstractButton* TeachDialog::cancelButton() const { return buttonNamed(box_, cancelName); }

void TeachDialog::retell(const QString& details) {
    if (box_) box_->setInformativeText(details);
}

void TeachDialog::ask(const QString& details, std::function<void(bool save)> answer) {
    if (box_) box_->reject();

    const std::optional<quint64> before = active_.current ? active_.current() : std::nullopt;

    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    // Modal for the whole program, so that the panel cannot start another
    // lesson underneath; shown without an event loop of its own. The flag
    // comes after: a message box resets its flags when its modality is set.
    box->setWindowModality(Qt::ApplicationModal);
    // One of the program's own windows: a title and a close button, nothing
    // to minimise or maximise, the panel's colours and type.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::WindowStaysOnTopHint);
    box->setWindowTitle(QStringLiteral("Tipwell"));
    box->setPalette(Theme::palette());
    box->setFont(SystemFont::font(13));
    box->setIconPixmap(TipwellIcon::pixmap(64, box->devicePixelRatioF()));
    box->setText(question);
    // The details hold names read from other applications: never markup.
    box->setInformativeText(details);
    box->setTextFormat(Qt::PlainText);
    for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    // The question stands out above the details, as alerts show it.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    // Wide enough that the details do not wrap after every other word.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(minimumTextWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }

    QPushButton* save = box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    save->setObjectName(QString::fromLatin1(saveName));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QString::fromLatin1(cancelName));
    box->setDefaultButton(save);
    box->setEscapeButton(cancel);

    connect(box, &QDialog::finished, this, [this, box, save, before, answer = std::move(answer)](int) {
        const bool saved = box->clickedButton() == save;
        if (box_ == box) box_ = nullptr;
        box->deleteLater();
        if (before && active_.activate) active_.activate(*before);
        answer(saved);
    });
    box_ = box;
    box->show();
    box->raise();
    box->activateWindow();
}

}  // namespace tipwell
