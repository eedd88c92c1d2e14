#include "app/BrandFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>

namespace tipwell {

namespace {

std::atomic<bool> fontsRegistered{false};

// The DPI that text is measured at when no device is given (Qt's own
// default), which turns logical pixels into points.
double textDpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInchY() : 0;
    return dpi > 0 ? dpi : 96;
}

QFont make(const QString& family, double size, QFont::Weight weight) {
    QFont font;
    font.setFamilies({family, QStringLiteral("DejaVu Sans")});
    // Pixel sizes are whole numbers in Qt; a point size keeps 10.5 or 12.5.
    font.setPointSizeF(std::max(1.0, size) * 72.0 / textDpi());
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}  // namespace

namespace BrandFont {

QString fontsFolder() {
    const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (base.isEmpty()) {
        return {};
    }
    return QDir(base).filePath(QStringLiteral("resources/Fonts"));
}

bool registered() {
    return fontsRegistered.load();
}

void registerFonts() {
    if (fontsRegistered.exchange(true)) {
        return;
    }
    const QString folder = fontsFolder();
    if (folder.isEmpty()) {
        return;
    }
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.suffix() == QLatin1String("woff2")) {
            QFontDatabase::addApplicationFont(file.absoluteFilePath());  // errors ignored
        }
    }
}

QFont font(double size, QFont::Weight weight) {
    registerFonts();
    QFont::Weight face = QFont::Normal;
    if (weight >= QFont::DemiBold) {
        face = QFont::DemiBold;
    } else if (weight == QFont::Medium) {
        face = QFont::Medium;
    }
    return make(QStringLiteral("Inter"), size, face);
}

QFont display(double size) {
    registerFonts();
    return make(QStringLiteral("Inter Display"), size, QFont::ExtraBold);
}

}  // namespace BrandFont

namespace SystemFont {

QFont font(double size, QFont::Weight weight) {
    return make(QStringLiteral("Inter"), size, weight);
}

QFont rounded(double size, QFont::Weight weight) {
    return make(QStringLiteral("Inter"), size, weight);
}

}  // namespace SystemFont

}  // namespace tipwell
