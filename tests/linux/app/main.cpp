// The application the Linux backend's end-to-end test clicks and reads. Once
// its window is on screen it prints one line:
//   READY <window id> save=x,y,w,h name=x,y,w,h password=x,y,w,h toolbar=x,y,w,h
// with the global geometry of its widgets, and then runs until killed.

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

QString geometry(const QWidget* w) {
    const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("%1,%2,%3,%4").arg(topLeft.x()).arg(topLeft.y()).arg(w->width()).arg(w->height());
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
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
    window.setCentralWidget(central);

    window.setGeometry(40, 40, 420, 260);
    window.show();

    // Report once the window is mapped and laid out.
    QTimer::singleShot(300, &window, [&] {
        const QString line = QStringLiteral("READY %1 save=%2 name=%3 password=%4 toolbar=%5\n")
                                 .arg(window.winId())
                                 .arg(geometry(button), geometry(name), geometry(password),
                                      geometry(toolbar->widgetForAction(open)));
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
    });
    return app.exec();
}
