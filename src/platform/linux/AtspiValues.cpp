// Typed readers of AT-SPI answers, in the form AtspiWire reads them: a
// structure is a QVariantList of its fields, a variant its value.
#include "platform/linux/AtspiClient.h"

#include <QVariantMap>

#include <cstdint>

namespace tipwell {

namespace AtspiValues {

namespace {

std::optional<QVariant> first(const AtspiAnswer* answer) {
    if (!answer || !answer->ok() || answer->arguments.isEmpty()) return std::nullopt;
    return answer->arguments.constFirst();
}

bool is(const QVariant& v, QMetaType::Type type) { return v.metaType().id() == type; }

// A list whose entries are all of one type, or all lists.
std::optional<QVariantList> list(const QVariant& v) {
    if (!is(v, QMetaType::QVariantList)) return std::nullopt;
    return v.toList();
}

// The fields of a structure of these types.
std::optional<QVariantList> fields(const QVariant& v, std::initializer_list<QMetaType::Type> types) {
    std::optional<QVariantList> f = list(v);
    if (!f || f->size() != static_cast<qsizetype>(types.size())) return std::nullopt;
    qsizetype i = 0;
    for (QMetaType::Type type : types) {
        if (!is((*f)[i++], type)) return std::nullopt;
    }
    return f;
}

QString capped(QString s) {
    if (s.size() > maxText) s.truncate(maxText);
    return s;
}

std::optional<AtspiObject> readObject(const QVariant& v) {
    const auto f = fields(v, {QMetaType::QString, QMetaType::QString});
    if (!f) return std::nullopt;
    return AtspiObject{(*f)[0].toString(), (*f)[1].toString()};
}

std::optional<QList<AtspiObject>> readObjects(const QVariant& v) {
    const auto entries = list(v);
    if (!entries) return std::nullopt;
    QList<AtspiObject> objects;
    for (const QVariant& entry : *entries) {
        const auto o = readObject(entry);
        if (!o) return std::nullopt;
        if (objects.size() < maxItems) objects.append(*o);
    }
    return objects;
}

}  // namespace

std::optional<QString> string(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    if (!v || !is(*v, QMetaType::QString)) return std::nullopt;
    return capped(v->toString());
}

std::optional<std::int64_t> integer(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    if (!v) return std::nullopt;
    switch (v->metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return v->toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong n = v->toULongLong();
        return n > static_cast<qulonglong>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(n);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> number(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    if (!v) return std::nullopt;
    if (is(*v, QMetaType::Double)) return v->toDouble();
    if (const auto n = integer(answer)) return static_cast<double>(*n);
    return std::nullopt;
}

std::optional<AtspiObject> object(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    return v ? readObject(*v) : std::nullopt;
}

std::optional<QList<AtspiObject>> objects(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    return v ? readObjects(*v) : std::nullopt;
}

std::optional<std::uint64_t> states(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    const auto words = v ? list(*v) : std::nullopt;
    if (!words) return std::nullopt;
    std::uint64_t mask = 0;
    for (qsizetype i = 0; i < words->size(); ++i) {
        if (!is((*words)[i], QMetaType::UInt)) return std::nullopt;
        if (i < 2) mask |= static_cast<std::uint64_t>((*words)[i].toUInt()) << (32 * i);
    }
    return mask;
}

std::optional<QRect> rect(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    const auto f = v ? fields(*v, {QMetaType::Int, QMetaType::Int, QMetaType::Int, QMetaType::Int}) : std::nullopt;
    if (!f) return std::nullopt;
    return QRect((*f)[0].toInt(), (*f)[1].toInt(), (*f)[2].toInt(), (*f)[3].toInt());
}

std::optional<QStringList> strings(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    if (!v) return std::nullopt;
    QStringList list;
    if (is(*v, QMetaType::QStringList)) list = v->toStringList();
    // An empty array of another type reads as an empty list.
    else if (!is(*v, QMetaType::QVariantList) || !v->toList().isEmpty()) return std::nullopt;
    if (list.size() > maxItems) list.resize(maxItems);
    return list;
}

std::optional<QHash<QString, QString>> map(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    if (!v || !is(*v, QMetaType::QVariantMap)) return std::nullopt;
    const QVariantMap entries = v->toMap();
    QHash<QString, QString> result;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (!is(it.value(), QMetaType::QString)) return std::nullopt;
        if (result.size() < maxItems) result.insert(capped(it.key()), capped(it.value().toString()));
    }
    return result;
}

std::optional<QList<AtspiObject>> relationTargets(const AtspiAnswer* answer, unsigned type) {
    const std::optional<QVariant> v = first(answer);
    const auto relations = v ? list(*v) : std::nullopt;
    if (!relations) return std::nullopt;
    QList<AtspiObject> targets;
    for (const QVariant& relation : *relations) {
        const auto f = fields(relation, {QMetaType::UInt, QMetaType::QVariantList});
        const auto list = f ? readObjects((*f)[1]) : std::nullopt;
        if (!list) return std::nullopt;
        if ((*f)[0].toUInt() != type) continue;
        for (const AtspiObject& o : *list) {
            if (targets.size() < 16) targets.append(o);
        }
    }
    return targets;
}

std::optional<QStringList> keyBindings(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    const auto actions = v ? list(*v) : std::nullopt;
    if (!actions) return std::nullopt;
    QStringList bindings;
    for (const QVariant& action : *actions) {
        const auto f = fields(action, {QMetaType::QString, QMetaType::QString, QMetaType::QString});
        if (!f) return std::nullopt;
        if (bindings.size() < 16) bindings.append(capped((*f)[2].toString()));
    }
    return bindings;
}

}  // namespace AtspiValues

}  // namespace tipwell
