// Typed readers of AT-SPI answers, as they come over QtDBus.
#include "platform/linux/AtspiClient.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <cstdint>

namespace tipwell {

namespace AtspiValues {

namespace {

// The first argument, with a variant (a property's value) unwrapped.
std::optional<QVariant> first(const AtspiAnswer* answer) {
    if (!answer || !answer->ok() || answer->arguments.isEmpty()) return std::nullopt;
    QVariant v = answer->arguments.constFirst();
    if (v.metaType() == QMetaType::fromType<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    return v;
}

std::optional<QDBusArgument> argument(const AtspiAnswer* answer, const char* signature) {
    const std::optional<QVariant> v = first(answer);
    if (!v || v->metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    QDBusArgument arg = v->value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String(signature)) return std::nullopt;
    return arg;
}

QString capped(QString s) {
    if (s.size() > maxText) s.truncate(maxText);
    return s;
}

AtspiObject readObject(const QDBusArgument& arg) {
    QString bus;
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> bus >> path;
    arg.endStructure();
    return AtspiObject{bus, path.path()};
}

QList<AtspiObject> readObjects(const QDBusArgument& arg) {
    QList<AtspiObject> list;
    arg.beginArray();
    while (!arg.atEnd()) {
        const AtspiObject o = readObject(arg);
        if (list.size() < maxItems) list.append(o);
    }
    arg.endArray();
    return list;
}

}  // namespace

std::optional<QString> string(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    if (!v || v->metaType() != QMetaType::fromType<QString>()) return std::nullopt;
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
    if (v->metaType() == QMetaType::fromType<double>()) return v->toDouble();
    if (const auto n = integer(answer)) return static_cast<double>(*n);
    return std::nullopt;
}

std::optional<AtspiObject> object(const AtspiAnswer* answer) {
    const std::optional<QDBusArgument> arg = argument(answer, "(so)");
    if (!arg) return std::nullopt;
    return readObject(*arg);
}

std::optional<QList<AtspiObject>> objects(const AtspiAnswer* answer) {
    const std::optional<QDBusArgument> arg = argument(answer, "a(so)");
    if (!arg) return std::nullopt;
    return readObjects(*arg);
}

std::optional<std::uint64_t> states(const AtspiAnswer* answer) {
    const std::optional<QDBusArgument> arg = argument(answer, "au");
    if (!arg) return std::nullopt;
    std::uint64_t mask = 0;
    int word = 0;
    arg->beginArray();
    while (!arg->atEnd()) {
        uint bits = 0;
        *arg >> bits;
        if (word < 2) mask |= static_cast<std::uint64_t>(bits) << (32 * word);
        ++word;
    }
    arg->endArray();
    return mask;
}

std::optional<QRect> rect(const AtspiAnswer* answer) {
    const std::optional<QDBusArgument> arg = argument(answer, "(iiii)");
    if (!arg) return std::nullopt;
    int x = 0, y = 0, width = 0, height = 0;
    arg->beginStructure();
    *arg >> x >> y >> width >> height;
    arg->endStructure();
    return QRect(x, y, width, height);
}

std::optional<QStringList> strings(const AtspiAnswer* answer) {
    const std::optional<QVariant> v = first(answer);
    if (!v || v->metaType() != QMetaType::fromType<QStringList>()) return std::nullopt;
    QStringList list = v->toStringList();
    if (list.size() > maxItems) list.resize(maxItems);
    return list;
}

std::optional<QHash<QString, QString>> map(const AtspiAnswer* answer) {
    const std::optional<QDBusArgument> arg = argument(answer, "a{ss}");
    if (!arg) return std::nullopt;
    QHash<QString, QString> result;
    arg->beginMap();
    while (!arg->atEnd()) {
        QString key, value;
        arg->beginMapEntry();
        *arg >> key >> value;
        arg->endMapEntry();
        if (result.size() < maxItems) result.insert(capped(key), capped(value));
    }
    arg->endMap();
    return result;
}

std::optional<QList<AtspiObject>> relationTargets(const AtspiAnswer* answer, unsigned type) {
    const std::optional<QDBusArgument> arg = argument(answer, "a(ua(so))");
    if (!arg) return std::nullopt;
    QList<AtspiObject> targets;
    arg->beginArray();
    while (!arg->atEnd()) {
        uint relation = 0;
        arg->beginStructure();
        *arg >> relation;
        const QList<AtspiObject> list = readObjects(*arg);
        arg->endStructure();
        if (relation == type) {
            for (const AtspiObject& o : list) {
                if (targets.size() < 16) targets.append(o);
            }
        }
    }
    arg->endArray();
    return targets;
}

std::optional<QStringList> keyBindings(const AtspiAnswer* answer) {
    const std::optional<QDBusArgument> arg = argument(answer, "a(sss)");
    if (!arg) return std::nullopt;
    QStringList bindings;
    arg->beginArray();
    while (!arg->atEnd()) {
        QString name, description, binding;
        arg->beginStructure();
        *arg >> name >> description >> binding;
        arg->endStructure();
        if (bindings.size() < 16) bindings.append(capped(binding));
    }
    arg->endArray();
    return bindings;
}

}  // namespace AtspiValues

}  // namespace tipwell
