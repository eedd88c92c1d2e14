#include "engine/PropertyList.h"

#include "model/Text.h"

#include <QFile>

#include <plist/plist.h>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tipwell {

namespace {

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

}  // namespace

namespace PropertyList {

Value::Type Value::type() const {
    switch (plist_get_node_type(static_cast<plist_t>(node_))) {
    case PLIST_DICT: return Type::dictionary;
    case PLIST_ARRAY: return Type::array;
    case PLIST_UINT: return Type::integer;
    case PLIST_BOOLEAN: return Type::boolean;
    case PLIST_STRING: return Type::string;
    default: return Type::other;
    }
}

std::optional<Value> Value::member(const QString& key) const {
    if (type() != Type::dictionary || key.contains(QChar(0))) return std::nullopt;
    plist_t item = plist_dict_get_item(static_cast<plist_t>(node_), key.toUtf8().constData());
    if (item == nullptr) return std::nullopt;
    return Value(document_, item);
}

std::optional<QList<Value>> Value::items() const {
    if (type() != Type::array) return std::nullopt;
    const auto node = static_cast<plist_t>(node_);
    const uint32_t size = plist_array_get_size(node);
    QList<Value> list;
    list.reserve(size);
    for (uint32_t i = 0; i < size; ++i) {
        plist_t item = plist_array_get_item(node, i);
        if (item == nullptr) return std::nullopt;
        list.append(Value(document_, item));
    }
    return list;
}

std::optional<qint64> Value::integer() const {
    if (type() != Type::integer) return std::nullopt;
    uint64_t value = 0;
    plist_get_uint_val(static_cast<plist_t>(node_), &value);
    return static_cast<qint64>(value);
}

std::optional<bool> Value::boolean() const {
    if (type() != Type::boolean) return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(static_cast<plist_t>(node_), &value);
    return value != 0;
}

std::optional<QString> Value::string() const {
    if (type() != Type::string) return std::nullopt;
    uint64_t length = 0;
    // The pointer form: the copying getter aborts on a NUL inside the text.
    const char* text = plist_get_string_ptr(static_cast<plist_t>(node_), &length);
    if (text == nullptr) return QString();
    if (length > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max())) return std::nullopt;
    return Text::nfc(QString::fromUtf8(text, static_cast<qsizetype>(length)));
}

std::optional<Value> parse(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) return std::nullopt;
    return Value(std::shared_ptr<void>(root, PlistDeleter()), root);
}

std::optional<Value> readFile(const QString& path) {
    const auto bytes = ToolFiles::readRegular(path);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

}  // namespace PropertyList

namespace ToolFiles {

std::optional<QByteArray> readRegular(const QString& path, qint64 limit) {
    // A NUL would cut the name short and open another file.
    if (path.isEmpty() || path.contains(QChar(0))) return std::nullopt;
    const QByteArray encoded = QFile::encodeName(path);
    // Non-blocking, so that a FIFO put in the file's place cannot stall the
    // engine; the type is checked on the open descriptor, not on the name.
    int fd = -1;
    do {
        fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew since fstat.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > limit) return std::nullopt;
    return bytes;
}

bool isSafeComponent(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

bool isSafeAbsolutePath(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0));
}

}  // namespace ToolFiles

}  // namespace tipwell
