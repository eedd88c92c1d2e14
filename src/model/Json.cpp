#include "model/Json.h"

#include "model/Text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>

namespace tipwell::Json {

std::optional<QString> toString(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return Text::nfc(value.toString());
}

std::optional<qint64> toInteger(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toLongLong();
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    // 2^63 itself does not fit.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<double> toNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<bool> toBool(const QJsonValue& value) {
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

std::optional<QStringList> toStringList(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QStringList out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue& item : array) {
        auto s = toString(item);
        if (!s) return std::nullopt;
        out.append(*s);
    }
    return out;
}

Reader::Reader(const QJsonObject& object, QString context)
    : object_(object), context_(std::move(context)) {}

bool Reader::has(const QString& key) const {
    const auto it = object_.constFind(key);
    return it != object_.constEnd() && !it->isNull() && !it->isUndefined();
}

void Reader::fail(const QString& message) {
    if (error_.isEmpty()) error_ = context_.isEmpty() ? message : context_ + QStringLiteral(": ") + message;
}

void Reader::wrongType(const QString& key, const char* expected) {
    fail(QStringLiteral("\"%1\" must be %2").arg(key, QString::fromLatin1(expected)));
}

QJsonValue Reader::present(const QString& key, bool required) {
    if (!has(key)) {
        if (required) fail(QStringLiteral("\"%1\" is missing").arg(key));
        return QJsonValue(QJsonValue::Undefined);
    }
    return object_.value(key);
}

std::optional<QString> Reader::optString(const QString& key) {
    const QJsonValue v = present(key, false);
    if (v.isUndefined()) return std::nullopt;
    auto s = toString(v);
    if (!s) wrongType(key, "a string");
    return s;
}

QString Reader::string(const QString& key) {
    const QJsonValue v = present(key, true);
    if (v.isUndefined()) return {};
    auto s = toString(v);
    if (!s) { wrongType(key, "a string"); return {}; }
    return *s;
}

std::optional<qint64> Reader::optInteger(const QString& key) {
    const QJsonValue v = present(key, false);
    if (v.isUndefined()) return std::nullopt;
    auto i = toInteger(v);
    if (!i) wrongType(key, "a whole number");
    return i;
}

qint64 Reader::integer(const QString& key) {
    const QJsonValue v = present(key, true);
    if (v.isUndefined()) return 0;
    auto i = toInteger(v);
    if (!i) { wrongType(key, "a whole number"); return 0; }
    return *i;
}

std::optional<double> Reader::optNumber(const QString& key) {
    const QJsonValue v = present(key, false);
    if (v.isUndefined()) return std::nullopt;
    auto d = toNumber(v);
    if (!d) wrongType(key, "a number");
    return d;
}

double Reader::number(const QString& key) {
    const QJsonValue v = present(key, true);
    if (v.isUndefined()) return 0;
    auto d = toNumber(v);
    if (!d) { wrongType(key, "a number"); return 0; }
    return *d;
}

std::optional<bool> Reader::optBool(const QString& key) {
    const QJsonValue v = present(key, false);
    if (v.isUndefined()) return std::nullopt;
    auto b = toBool(v);
    if (!b) wrongType(key, "true or false");
    return b;
}

std::optional<QStringList> Reader::optStringList(const QString& key) {
    const QJsonValue v = present(key, false);
    if (v.isUndefined()) return std::nullopt;
    auto l = toStringList(v);
    if (!l) wrongType(key, "a list of strings");
    return l;
}

QStringList Reader::stringList(const QString& key) {
    const QJsonValue v = present(key, true);
    if (v.isUndefined()) return {};
    auto l = toStringList(v);
    if (!l) { wrongType(key, "a list of strings"); return {}; }
    return *l;
}

std::optional<QJsonObject> Reader::optObject(const QString& key) {
    const QJsonValue v = present(key, false);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isObject()) { wrongType(key, "an object"); return std::nullopt; }
    return v.toObject();
}

QJsonObject Reader::object(const QString& key) {
    const QJsonValue v = present(key, true);
    if (v.isUndefined()) return {};
    if (!v.isObject()) { wrongType(key, "an object"); return {}; }
    return v.toObject();
}

std::optional<QJsonArray> Reader::optArray(const QString& key) {
    const QJsonValue v = present(key, false);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isArray()) { wrongType(key, "a list"); return std::nullopt; }
    return v.toArray();
}

QJsonArray Reader::array(const QString& key) {
    const QJsonValue v = present(key, true);
    if (v.isUndefined()) return {};
    if (!v.isArray()) { wrongType(key, "a list"); return {}; }
    return v.toArray();
}

std::optional<QJsonObject> parseObject(const QByteArray& bytes, QString* error) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) *error = QStringLiteral("not valid JSON (%1 at offset %2)")
                                .arg(parseError.errorString())
                                .arg(parseError.offset);
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (error) *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

QByteArray write(const QJsonObject& object) {
    // QJsonObject keeps its keys sorted and Qt never escapes "/".
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QJsonValue finiteNumber(double value) { return QJsonValue(std::isfinite(value) ? value : 0.0); }

}  // namespace tipwell::Json
