// The application the Linux backend's end-to-end test clicks and reads. Once
// its window is on screen it prints one line:
//   READY <window id> save=x,y,w,h name=x,y,w,h password=x,y,w,h toolbar=x,y,w,h
// with the global geometry of its widgets, and then runs until killed.
// With "--slow" it also shows a row of buttons that answer every question
// about their state only after 100 ms: an application that answers, slowly.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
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
};

QAccessibleInterface* slowButtons(const QString& className, QObject* object) {
    if (className == QLatin1String("QWidget") && object && object->objectName() == slowName) {
        return new SlowButtonAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool slow = app.arguments().contains(QStringLiteral("--slow"));
    if (slow) QAccessible::installFactory(slowButtons);
    QApplication::setApplicationName(QStringLiteral("tipwell-test-app"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tipwell-test-app"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tipwell Test"));

    QAction* save = window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Save"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Main"));
    QAction* open = toolbar->addAction(QStringLiteral("Open"));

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
    layout->addWidget(button);
    layout->addWidget(name);
    layout->addWidget(password);
    if (slow) {
        auto* row = new QHBoxLayout();
        for (int i = 0; i < 30; ++i) {
            // Named before it has a parent, so that its first accessible
            // interface is already the slow one.
            auto* box = new QWidget();
            box->setObjectName(slowName);
            box->setFixedSize(10, 10);
            row->addWidget(box);
        }
        layout->addLayout(row);
    }
    window.setCentralWidget(central);

    window.setGeometry(40, 40, 420, 260);
    window.show();

    // Report once the window is on screen and laid out.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
        poll.stop();
        const QString line = QStringLiteral("READY %1 save=%2 name=%3 password=%4 toolbar=%5\n")
                                 .arg(window.winId())
                                 .arg(geometry(button), geometry(name), geometry(password),
                                      geometry(toolbar->widgetForAction(open)));
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
    });
    poll.start(50);
    return app.exec();
}
