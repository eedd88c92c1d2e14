#include "selftest/Checker.h"

namespace tipwell {

Checker::Checker(Output output) : output_(std::move(output)) {}

void Checker::operator()(const QString& name, bool ok, const std::function<QString()>& detail) {
    QString line = (ok ? QStringLiteral("PASS  ") : QStringLiteral("FAIL  ")) + name;
    if (!ok) {
        line += QStringLiteral("  → ");
        if (detail) line += detail();
        ++failures_;
    }
    output_(line.toUtf8() + '\n');
}

QString Checker::gotWant(const QString& got, const QString& want) {
    return QStringLiteral("got ") + got + QStringLiteral(", want ") + want;
}

QString Checker::gotOptional(const std::optional<QString>& got) {
    return QStringLiteral("got ") + (got ? *got : QStringLiteral("nil"));
}

QString Checker::list(const QStringList& items) {
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace tipwell
