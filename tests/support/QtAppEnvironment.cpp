// One QApplication for a widget suite's whole run (offscreen under ctest).
// The offscreen screen is a common laptop size, 1920 by 1200, so that whole
// pages fit in a grab.
#include <QApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QApplication::instance()) {
            const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
            // A death test's child inherits the setting of its parent, whose
            // file is gone by then.
            const QByteArray inherited = "offscreen:configfile=";
            const bool orphaned =
                platform.startsWith(inherited) && !QFile::exists(QString::fromLocal8Bit(platform.mid(inherited.size())));
            if (platform.isEmpty() || platform == "offscreen" || orphaned) {
                // One file per process: ctest runs many at once.
                config_ = QDir::temp().filePath(QStringLiteral("tipwell-screen-%1.json").arg(getpid()));
                const QString& config = config_;
                QFile file(config);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    // TIPWELL_TEST_SCREEN ("1366x768") gives another size.
                    int width = 1920;
                    int height = 1200;
                    const QList<QByteArray> size = qgetenv("TIPWELL_TEST_SCREEN").split('x');
                    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
                        width = size[0].toInt();
                        height = size[1].toInt();
                    }
                    file.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": )" + QByteArray::number(width) +
                               R"(, "height": )" + QByteArray::number(height) +
                               R"(, "logicalDpi": 96, "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
                    file.close();
                    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
                } else {
                    qputenv("QT_QPA_PLATFORM", "offscreen");
                }
            }
            static int argc = 1;
            static char name[] = "tipwell-tests";
            static char* argv[] = {name, nullptr};
            app_ = new QApplication(argc, argv);
            if (!config_.isEmpty()) {
                QFile::remove(config_);  // read when the platform started
            }
        }
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
    QString config_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
