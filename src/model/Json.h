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

// Reads the members of one object; remembers the first failure.
class Reader {
public:
    explicit Reader(const QJsonObject& object, QString context = {});

    // Present and not null.
    bool has(const QString& key) const;

    std::optional<QString> optString(const QString& key);
    QString string(const QString& key);
    std::optional<qint64> optInteger(const QString& key);
    qint64 integer(const QString& key);
    std::optional<qint64> optCount(const QString& key);
    qint64 count(const QString& key);
    std::optional<double> optNumber(const QString& key);
    double number(const QString& key);
    std::optional<bool> optBool(const QString& key);
    std::optional<QStringList> optStringList(const QString& key);
    QStringList stringList(const QString& key);
    std::optional<QJsonObject> optObject(const QString& key);
    QJsonObject object(const QString& key);
    std::optional<QJsonArray> optArray(const QString& key);
    QJsonArray array(const QString& key);

    const QJsonObject& raw() const { return object_; }
    void fail(const QString& message);
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

private:
    QJsonValue present(const QString& key, bool required);
    void wrongType(const QString& key, const char* expected);
    template <class Convert>
    auto take(const QString& key, bool required, Convert convert, const char* expected)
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
