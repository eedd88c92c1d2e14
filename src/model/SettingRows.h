#pragma once
// A hand-edited settings file as a table: one row per key, holding the field
// it fills, its default, the range a caller holds it to and how it is read.
// Writing, reading, defaults and clamping all walk the same rows, so a key,
// its default and its limits are spelled once.

#include "model/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tipwell::SettingRows {

// How a value of one type goes into the file and comes out of it. `read`
// answers nothing for a value of the wrong type; a value holding keys of its
// own names the ones that did not read in `inside`.
template <class T>
struct Codec;

template <>
struct Codec<double> {
    static QJsonValue write(double value) { return Json::finiteNumber(value); }
    static std::optional<double> read(const QJsonValue& value, QStringList*) { return Json::toNumber(value); }
};

template <>
struct Codec<qint64> {
    static QJsonValue write(qint64 value) { return QJsonValue(value); }
    static std::optional<qint64> read(const QJsonValue& value, QStringList*) { return Json::toInteger(value); }
};

template <>
struct Codec<bool> {
    static QJsonValue write(bool value) { return QJsonValue(value); }
    static std::optional<bool> read(const QJsonValue& value, QStringList*) { return Json::toBool(value); }
};

template <>
struct Codec<QString> {
    static QJsonValue write(const QString& value) { return QJsonValue(value); }
    static std::optional<QString> read(const QJsonValue& value, QStringList*) { return Json::toString(value); }
};

template <>
struct Codec<QStringList> {
    static QJsonValue write(const QStringList& value) { return QJsonArray::fromStringList(value); }
    static std::optional<QStringList> read(const QJsonValue& value, QStringList*) { return Json::toStringList(value); }
};

// A group of settings kept as an object of its own, read by its own table.
template <class T>
struct Nested {
    static QJsonValue write(const T& value) { return value.toJson(); }
    static std::optional<T> read(const QJsonValue& value, QStringList* inside) {
        if (!value.isObject()) return std::nullopt;
        return T::fromJson(value.toObject(), inside);
    }
};

template <class T>
struct Range {
    T low;
    T high;
};

template <class Owner, class T, class Read = Codec<T>>
struct Row {
    QString key;
    T Owner::*field;
    T fallback;
    // Applied where the value is used, so the file keeps what the user wrote.
    std::optional<Range<T>> range = std::nullopt;

    void reset(Owner& owner) const { owner.*field = fallback; }
    QJsonValue write(const Owner& owner) const { return Read::write(owner.*field); }

    // Reads a value that is neither absent nor null; false, with the field
    // left alone, when it is of the wrong type.
    bool read(Owner& owner, const QJsonValue& value, QStringList* inside) const {
        std::optional<T> got = Read::read(value, inside);
        if (!got) return false;
        owner.*field = std::move(*got);
        return true;
    }

    // The value held to the range; a number that is not finite counts as the
    // default.
    T clamped(const Owner& owner) const {
        const T value = owner.*field;
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(value)) return fallback;
        }
        return range ? std::clamp(value, range->low, range->high) : value;
    }
};

template <class Owner, class Rows>
void reset(Owner& owner, const Rows& rows) {
    std::apply([&](const auto&... row) { (row.reset(owner), ...); }, rows);
}

template <class Owner, class Rows>
QJsonObject write(const Owner& owner, const Rows& rows) {
    QJsonObject object;
    std::apply([&](const auto&... row) { (object.insert(row.key, row.write(owner)), ...); }, rows);
    return object;
}

// Every key optional: absent or null keeps the default. A value that does not
// read keeps it too, and its key goes to `ignored` ("outer.inner" for one
// inside a nested group), in the order of the rows.
template <class Owner, class Rows>
void read(Owner& owner, const QJsonObject& object, const Rows& rows, QStringList* ignored) {
    const auto one = [&](const auto& row) {
        const QJsonValue value = object.value(row.key);
        if (value.isUndefined() || value.isNull()) return;
        QStringList inside;
        if (!row.read(owner, value, &inside)) {
            if (ignored) ignored->append(row.key);
            return;
        }
        if (ignored) {
            for (const QString& key : std::as_const(inside)) ignored->append(row.key + u'.' + key);
        }
    };
    std::apply([&](const auto&... row) { (one(row), ...); }, rows);
}

// The row that fills `field`.
template <class Owner, class T, class Rows>
const auto& rowOf(const Rows& rows, T Owner::*field) {
    const Row<Owner, T>* found = nullptr;
    std::apply(
        [&](const auto&... row) {
            const auto match = [&](const auto& candidate) {
                if constexpr (std::is_same_v<std::decay_t<decltype(candidate)>, Row<Owner, T>>) {
                    if (candidate.field == field) found = &candidate;
                }
            };
            (match(row), ...);
        },
        rows);
    Q_ASSERT(found);
    return *found;
}

}  // namespace tipwell::SettingRows
