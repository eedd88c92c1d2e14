#pragma once
// Strict JSON decoding and the one written form of every JSON file.
//
// A missing or null required key, or a value of the wrong type, fails the
// whole document; unknown keys are ignored; integers must be whole numbers in
// range; booleans only true/false; non-finite numbers are refused. Strings are
// NFC-normalised as they are read.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tipwell::Json {

// Value conversions; nothing when the JSON type is not the one asked for.
std::optional<QString> toString(const QJsonValue& value);
std::optional<qint64> toInteger(const QJsonValue& value);
// A whole number as a count: below 0 gives 0, beyond the largest integer
// gives the largest, so that a hand-edited count is what the counters hold.
std::optional<qint64> toCount(const QJsonValue& value);
std::optional<double> toNumber(const QJsonValue& value);
std::optional<bool> toBool(const QJsonValue& value);
std::optional<QStringList> toStringList(const QJsonValue& value);

// Reads the members of one object; remembers the first failure. Keys are
// views: a pack's every rule asks for some twenty of them, mostly absent.
class Reader {
public:
    explicit Reader(const QJsonObject& object, QString context = {});

    // Present and not null.
    bool has(QStringView key) const;

    std::optional<QString> optString(QStringView key);
    QString string(QStringView key);
    std::optional<qint64> optInteger(QStringView key);
    qint64 integer(QStringView key);
    std::optional<qint64> optCount(QStringView key);
    qint64 count(QStringView key);
    std::optional<double> optNumber(QStringView key);
    double number(QStringView key);
    std::optional<bool> optBool(QStringView key);
    std::optional<QStringList> optStringList(QStringView key);
    QStringList stringList(QStringView key);
    std::optional<QJsonObject> optObject(QStringView key);
    QJsonObject object(QStringView key);
    std::optional<QJsonArray> optArray(QStringView key);
    QJsonArray array(QStringView key);

    const QJsonObject& raw() const { return object_; }
    void fail(const QString& message);
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

private:
    QJsonValue present(QStringView key, bool required);
    void wrongType(QStringView key, const char* expected);
    template <class Convert>
    auto take(QStringView key, bool required, Convert convert, const char* expected)
        -> decltype(convert(QJsonValue()));

    QJsonObject object_;
    QString context_;
    QString error_;
};

// Parses a document that must be one JSON object.
std::optional<QJsonObject> parseObject(const QByteArray& bytes, QString* error = nullptr);

// The written form: indented, keys sorted, slashes unescaped, UTF-8.
QByteArray write(const QJsonObject& object);

// A number for writing; non-finite values are written as 0 so that a file
// never holds a value no reader accepts.
QJsonValue finiteNumber(double value);

}  // namespace tipwell::Json
