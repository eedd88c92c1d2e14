#include "ui/BrandFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <atomic>

namespace tipwell {

namespace {

std::atomic<bool> fontsRegistered{false};

QFont make(const QString& family, double size, QFont::Weight weight) {
    QFont font;
    font.setFamilies({family, QStringLiteral("DejaVu Sans")});
    font.setPixelSize(qMax(1, qRound(size)));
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
