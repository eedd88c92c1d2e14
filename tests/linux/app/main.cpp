// The application the Linux backend's end-to-end test clicks and reads. Once
// its window is on screen it prints one line:
//   READY <window id> save=x,y,w,h name=x,y,w,h password=x,y,w,h toolbar=x,y,w,h ...
// with the global geometry of its widgets (also: wrap, options, labelled,
// described, toolbarSave, and with "--slow" slow), and then runs until killed. "Options..." opens a dialog with a
// field, OK and Cancel; of two buttons without text, one is named by a label next to
// it, the other only by its description.
// With "--cover" a borderless popup window that the window manager does not
// manage and that has no accessible tree (a bare QWindow, as a toolkit's
// popup is before its tree is published) lies over the "Save" button
// (cover=x,y,w,h).
// With "--message-box" "Options..." opens a message box instead, whose OK
// (its default) has the focus as it opens, as in Qt's message boxes.
// With "--vanish" a push button "Vanish" below the others deletes itself
// when clicked (vanish=x,y,w,h).
// With "--slow" it also shows a row of buttons that answer every question
// about their state only after 100 ms and place themselves nowhere (extents
// -1,-1 of size -1, as some toolkits report): an application that answers,
// slowly, and whose hit tests find nothing.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRasterWindow>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

QString geometry(const QWidget* w) {
    const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("%1,%2,%3,%4").arg(topLeft.x()).arg(topLeft.y()).arg(w->width()).arg(w->height());
}

const QString slowName = QStringLiteral("slowButton");

class SlowButtonAccessible : public QAccessibleWidget {
public:
    explicit SlowButtonAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button, QStringLiteral("Slow")) {}
    QAccessible::State state() const override {
        QThread::msleep(100);
        return QAccessibleWidget::state();
    }
    QRect rect() const override { return QRect(-1, -1, -1, -1); }
};

bool slowWanted = false;

// A button that tells no name of its own: only the label next to it names it.
const QString labelledName = QStringLiteral("labelledButton");

class LabelledOnlyAccessible : public QAccessibleWidget {
public:
    explicit LabelledOnlyAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? QString() : QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* testAccessibles(const QString& className, QObject* object) {
    if (!object) return nullptr;
    if (slowWanted && className == QLatin1String("QWidget") && object->objectName() == slowName) {
        return new SlowButtonAccessible(static_cast<QWidget*>(object));
    }
    if (object->objectName() == labelledName && object->isWidgetType()) {
        return new LabelledOnlyAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// A popup without an accessible tree.
class Cover : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0x30, 0x60, 0xa0)); }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool slow = app.arguments().contains(QStringLiteral("--slow"));
    slowWanted = slow;
    QAccessible::installFactory(testAccessibles);
    QApplication::setApplicationName(QStringLiteral("tipwell-test-app"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tipwell-test-app"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tipwell Test"));

    QAction* save = window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Save"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Main"));
    QAction* open = toolbar->addAction(QStringLiteral("Open"));
    // The menu's "Save" on the toolbar too, as editors have it; at the far
    // end, clear of the File menu when it is open.
    auto* gap = new QWidget(toolbar);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(gap);
    toolbar->addAction(save);

    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* button = new QPushButton(QStringLiteral("Save"), central);
    button->setObjectName(QStringLiteral("saveButton"));
    auto* name = new QLineEdit(central);
    name->setObjectName(QStringLiteral("nameField"));
    name->setAccessibleName(QStringLiteral("Name"));
    auto* password = new QLineEdit(central);
    password->setObjectName(QStringLiteral("passwordField"));
    password->setAccessibleName(QStringLiteral("Password"));
    password->setEchoMode(QLineEdit::Password);
    button->setToolTip(QStringLiteral("Save the file"));
    auto* wrap = new QCheckBox(QStringLiteral("Wrap lines"), central);
    auto* options = new QPushButton(QStringLiteral("Options..."), central);
    const bool messageBox = app.arguments().contains(QStringLiteral("--message-box"));
    QObject::connect(options, &QPushButton::clicked, &window, [&window, messageBox] {
        if (messageBox) {
            auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Options"),
                                        QStringLiteral("Apply the options?"), QMessageBox::Ok | QMessageBox::Cancel,
                                        &window);
            box->setDefaultButton(QMessageBox::Ok);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return;
        }
        auto* dialog = new QDialog(&window);
        dialog->setWindowTitle(QStringLiteral("Options"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The field comes first, so that it has the focus when the dialog
        // opens, as in most dialogs: OK is then the default button.
        auto* width = new QLineEdit(dialog);
        width->setAccessibleName(QStringLiteral("Tab width"));
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        auto* dialogLayout = new QVBoxLayout(dialog);
        dialogLayout->addWidget(width);
        dialogLayout->addWidget(box);
        dialog->setGeometry(window.geometry().center().x() - 120, window.geometry().center().y() - 60, 240, 120);
        dialog->open();
    });
    auto* row = new QHBoxLayout();
    // Named before it has a parent, so that its first accessible interface
    // is already the one without a name.
    auto* labelled = new QPushButton();
    labelled->setObjectName(labelledName);
    labelled->setParent(central);
    labelled->setFixedSize(40, 24);
    auto* label = new QLabel(QStringLiteral("Reload"), central);
    label->setBuddy(labelled);
    auto* described = new QPushButton(central);
    described->setFixedSize(40, 24);
    described->setAccessibleDescription(QStringLiteral("Print the page"));
    row->addWidget(label);
    row->addWidget(labelled);
    row->addWidget(described);
    row->addWidget(wrap);
    row->addWidget(options);
    layout->addWidget(button);
    layout->addWidget(name);
    layout->addWidget(password);
    layout->addLayout(row);
    QWidget* firstSlow = nullptr;
    if (slow) {
        auto* slowRow = new QHBoxLayout();
        for (int i = 0; i < 30; ++i) {
            // Named before it has a parent, so that its first accessible
            // interface is already the slow one.
            auto* box = new QWidget();
            box->setObjectName(slowName);
            box->setFixedSize(10, 10);
            slowRow->addWidget(box);
            if (!firstSlow) firstSlow = box;
        }
        layout->addLayout(slowRow);
    }
    QPointer<QPushButton> vanish;
    if (app.arguments().contains(QStringLiteral("--vanish"))) {
        vanish = new QPushButton(QStringLiteral("Vanish"), central);
        QObject::connect(vanish, &QPushButton::clicked, vanish, &QObject::deleteLater);
        layout->addWidget(vanish);
    }
    window.setCentralWidget(central);

    window.setGeometry(40, 40, 420, 300);
    window.show();

    Cover cover;
    const bool covered = app.arguments().contains(QStringLiteral("--cover"));

    // Report once the window is on screen and laid out.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
        if (covered && !cover.isVisible()) {
            cover.setFlags(Qt::ToolTip | Qt::FramelessWindowHint);
            cover.setGeometry(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).adjusted(-6, -6, 6, 6));
            cover.show();
        }
        if (covered && !cover.isExposed()) return;
        poll.stop();
        const QString line =
            QStringLiteral("READY %1 save=%2 name=%3 password=%4 toolbar=%5 wrap=%6 options=%7 labelled=%8 "
                           "described=%9")
                .arg(window.winId())
                .arg(geometry(button), geometry(name), geometry(password), geometry(toolbar->widgetForAction(open)),
                     geometry(wrap), geometry(options), geometry(labelled), geometry(described)) +
            QStringLiteral(" toolbarSave=%1").arg(geometry(toolbar->widgetForAction(save))) +
            (covered ? QStringLiteral(" cover=%1,%2,%3,%4")
                           .arg(cover.x()).arg(cover.y()).arg(cover.width()).arg(cover.height())
                     : QString()) +
            (vanish ? QStringLiteral(" vanish=%1").arg(geometry(vanish)) : QString()) +
            (firstSlow ? QStringLiteral(" slow=%1\n").arg(geometry(firstSlow)) : QStringLiteral("\n"));
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
    });
    poll.start(50);
    return app.exec();
}
