#include "model/Json.h"

#include "model/Text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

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

std::optional<qint64> toCount(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    if (const auto exact = toInteger(value)) return std::max<qint64>(*exact, 0);
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    return d < 0 ? 0 : std::numeric_limits<qint64>::max();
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

bool Reader::has(QStringView key) const {
    const auto it = object_.constFind(key);
    return it != object_.constEnd() && !it->isNull() && !it->isUndefined();
}

void Reader::fail(const QString& message) {
    if (error_.isEmpty()) error_ = context_.isEmpty() ? message : context_ + QStringLiteral(": ") + message;
}

void Reader::wrongType(QStringView key, const char* expected) {
    fail(QStringLiteral("\"%1\" must be %2").arg(key, QString::fromLatin1(expected)));
}

QJsonValue Reader::present(QStringView key, bool required) {
    // One look-up: null counts as absent, as in has().
    const auto it = object_.constFind(key);
    if (it == object_.constEnd() || it->isNull() || it->isUndefined()) {
        if (required) fail(QStringLiteral("\"%1\" is missing").arg(key));
        return QJsonValue(QJsonValue::Undefined);
    }
    return it.value();
}

namespace {

std::optional<QJsonObject> toObject(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    return value.toObject();
}

std::optional<QJsonArray> toArray(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    return value.toArray();
}

}  // namespace

// Every accessor is this: the member if present (a failure when it is
// required and absent or null), converted, or a failure naming the type.
template <class Convert>
auto Reader::take(QStringView key, bool required, Convert convert, const char* expected)
    -> decltype(convert(QJsonValue())) {
    const QJsonValue v = present(key, required);
    if (v.isUndefined()) return std::nullopt;
    auto converted = convert(v);
    if (!converted) wrongType(key, expected);
    return converted;
}

std::optional<QString> Reader::optString(QStringView key) { return take(key, false, toString, "a string"); }
QString Reader::string(QStringView key) { return take(key, true, toString, "a string").value_or(QString()); }

std::optional<qint64> Reader::optInteger(QStringView key) {
    return take(key, false, toInteger, "a whole number");
}
qint64 Reader::integer(QStringView key) { return take(key, true, toInteger, "a whole number").value_or(0); }

std::optional<qint64> Reader::optCount(QStringView key) { return take(key, false, toCount, "a whole number"); }
qint64 Reader::count(QStringView key) { return take(key, true, toCount, "a whole number").value_or(0); }

std::optional<double> Reader::optNumber(QStringView key) { return take(key, false, toNumber, "a number"); }
double Reader::number(QStringView key) { return take(key, true, toNumber, "a number").value_or(0); }

std::optional<bool> Reader::optBool(QStringView key) { return take(key, false, toBool, "true or false"); }

std::optional<QStringList> Reader::optStringList(QStringView key) {
    return take(key, false, toStringList, "a list of strings");
}
QStringList Reader::stringList(QStringView key) {
    return take(key, true, toStringList, "a list of strings").value_or(QStringList());
}

std::optional<QJsonObject> Reader::optObject(QStringView key) { return take(key, false, toObject, "an object"); }
QJsonObject Reader::object(QStringView key) {
    return take(key, true, toObject, "an object").value_or(QJsonObject());
}

std::optional<QJsonArray> Reader::optArray(QStringView key) { return take(key, false, toArray, "a list"); }
QJsonArray Reader::array(QStringView key) { return take(key, true, toArray, "a list").value_or(QJsonArray()); }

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
