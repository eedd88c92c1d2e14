#include "engine/PropertyList.h"

#include "model/GuardedFile.h"
#include "model/Text.h"

#include <plist/plist.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tipwell {

namespace {

struct PlistDeleter {
    // Recursive in the library; the depth was checked before the tree existed.
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// What a key holding a NUL gets in its place: the library compares keys as C
// strings, so "64\0x" would answer for "64". No key looked up holds DEL.
constexpr char keyNulStandIn = 0x7F;

// The shape of a binary property list, read from its object table without
// building anything: every reference in range, no circle, the depth, the
// number of nodes and the bytes of text and data the library would make (a
// shared object is copied at every reference to it). Keys holding a NUL are
// replaced once the shape is known to be within the limits.
class BinaryShape {
public:
    explicit BinaryShape(const QByteArray& bytes) : b_(bytes) {}

    // The bytes to give the library, or nothing.
    std::optional<QByteArray> check() {
        if (!readTrailer()) return std::nullopt;
        if (!walk()) return std::nullopt;
        // Only now, with every size known to be within the limits.
        std::optional<QByteArray> patched;
        for (const quint64 key : keys_) {
            if (!replaceNuls(key, patched)) return std::nullopt;
        }
        return patched ? *patched : b_;
    }

private:
    struct Object {
        int type = 0;            // the marker's high four bits
        quint64 count = 0;       // items, entries or characters
        qsizetype payload = 0;   // where the references or characters start
    };
    // What an object stands for once every shared reference is copied out.
    struct Size {
        qint64 nodes = 1;
        qint64 bytes = 0;
        int depth = 1;

        void add(const Size& child) {
            nodes = std::min(nodes + child.nodes, PropertyList::maxNodes + 1);
            bytes = std::min(bytes + child.bytes, PropertyList::maxExpandedBytes + 1);
            depth = std::max(depth, child.depth + 1);
        }
        bool within() const {
            return nodes <= PropertyList::maxNodes && bytes <= PropertyList::maxExpandedBytes && depth <= PropertyList::maxDepth;
        }
    };
    struct Visit {
        quint64 index;
        Object object;
        quint64 references = 0;  // how many the object holds
        quint64 next = 0;        // the next reference to follow
        Size size;
    };

    std::optional<quint64> uint(qsizetype at, int size) const {
        if (at < 0 || size <= 0 || size > 8 || at > b_.size() - size) return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<uchar>(b_[at + i]);
        return value;
    }

    static bool validSize(int size) { return size == 1 || size == 2 || size == 4 || size == 8; }

    bool readTrailer() {
        if (b_.size() < 8 + 32 || !b_.startsWith("bplist00")) return false;
        const qsizetype trailer = b_.size() - 32;
        offsetSize_ = static_cast<uchar>(b_[trailer + 6]);
        refSize_ = static_cast<uchar>(b_[trailer + 7]);
        if (!validSize(offsetSize_) || !validSize(refSize_)) return false;
        objects_ = *uint(trailer + 8, 8);
        top_ = *uint(trailer + 16, 8);
        table_ = *uint(trailer + 24, 8);
        if (objects_ == 0 || top_ >= objects_ || table_ < 8 || table_ > quint64(trailer)) return false;
        // The offset table lies between the objects and the trailer.
        return objects_ <= (quint64(trailer) - table_) / quint64(offsetSize_);
    }

    std::optional<Object> object(quint64 index) const {
        const auto offset = uint(qsizetype(table_ + index * quint64(offsetSize_)), offsetSize_);
        if (!offset || *offset < 8 || *offset >= table_) return std::nullopt;
        const qsizetype at = qsizetype(*offset);
        const uchar marker = static_cast<uchar>(b_[at]);
        Object o;
        o.type = marker >> 4;
        o.count = marker & 0xF;
        o.payload = at + 1;
        if (o.count == 0xF && (o.type == 0x4 || o.type == 0x5 || o.type == 0x6 || o.type >= 0xA)) {
            const auto sizeMarker = uint(at + 1, 1);
            if (!sizeMarker || (*sizeMarker >> 4) != 0x1 || (*sizeMarker & 0xF) > 3) return std::nullopt;
            const int size = 1 << (*sizeMarker & 0xF);
            const auto count = uint(at + 2, size);
            if (!count) return std::nullopt;
            o.count = *count;
            o.payload = at + 2 + size;
        }
        return o;
    }

    // The references a container holds (dictionary: keys, then values).
    std::optional<quint64> references(const Object& o) const {
        if (o.type != 0xA && o.type != 0xC && o.type != 0xD) return 0;
        const quint64 room = (table_ - quint64(o.payload)) / quint64(refSize_);
        if (quint64(o.payload) > table_ || o.count > room || (o.type == 0xD && o.count > room / 2)) return std::nullopt;
        return o.type == 0xD ? o.count * 2 : o.count;
    }

    // The bytes the library allocates for the object's own text or data:
    // UTF-16 text becomes UTF-8 of up to three bytes a unit, text gets its
    // terminator.
    static qint64 ownBytes(const Object& o) {
        const quint64 cap = quint64(PropertyList::maxExpandedBytes) + 1;
        switch (o.type) {
        case 0x4: return qint64(std::min(o.count, cap));
        case 0x5: return qint64(std::min(o.count + 1, cap));
        case 0x6: return qint64(std::min(o.count, cap) * 3 + 1);
        default: return 0;
        }
    }

    // Replaces the NULs of a string object used as a key, in a copy of the
    // bytes made on the first.
    bool replaceNuls(quint64 index, std::optional<QByteArray>& patched) const {
        const auto o = object(index);
        if (!o) return false;
        if (o->type != 0x5 && o->type != 0x6) return true;  // the library refuses other keys
        const quint64 unit = o->type == 0x6 ? 2 : 1;
        if (quint64(o->payload) > table_ || o->count > (table_ - quint64(o->payload)) / unit) return false;
        for (quint64 i = 0; i < o->count; ++i) {
            const qsizetype at = o->payload + qsizetype(i * unit);
            if (unit == 1 ? b_[at] == 0 : (b_[at] == 0 && b_[at + 1] == 0)) {
                if (!patched) patched = b_;
                (*patched)[at + qsizetype(unit) - 1] = keyNulStandIn;
            }
        }
        return true;
    }

    // Depth-first over the references with an explicit stack; each object is
    // measured once, so shared ones cost nothing more to check.
    bool walk() {
        std::unordered_map<quint64, Size> done;
        std::unordered_set<quint64> open;
        std::vector<Visit> stack;
        auto enter = [&](quint64 index) {
            if (stack.size() >= size_t(PropertyList::maxDepth)) return false;
            // Every object reached is at least one node of the tree.
            if (done.size() + open.size() >= size_t(PropertyList::maxNodes)) return false;
            const auto o = object(index);
            if (!o) return false;
            const auto count = references(*o);
            if (!count) return false;
            Visit visit{index, *o, *count, 0, Size{}};
            visit.size.bytes = ownBytes(*o);
            if (!visit.size.within()) return false;
            open.insert(index);
            stack.push_back(visit);
            return true;
        };
        if (!enter(top_)) return false;
        while (!stack.empty()) {
            Visit& visit = stack.back();
            if (visit.next < visit.references) {
                const quint64 slot = visit.next++;
                const auto child = uint(visit.object.payload + qsizetype(slot * quint64(refSize_)), refSize_);
                if (!child || *child >= objects_ || open.count(*child)) return false;
                // Each key object once, however many entries name it.
                if (visit.object.type == 0xD && slot < visit.object.count) keys_.insert(*child);
                if (const auto it = done.find(*child); it != done.end()) {
                    visit.size.add(it->second);
                    if (!visit.size.within()) return false;
                    continue;
                }
                if (!enter(*child)) return false;
                continue;
            }
            const quint64 index = visit.index;
            const Size finished = visit.size;
            stack.pop_back();
            open.erase(index);
            done.emplace(index, finished);
            if (!stack.empty()) {
                Visit& parent = stack.back();
                parent.size.add(finished);
                if (!parent.size.within()) return false;
            }
        }
        return true;
    }

    const QByteArray& b_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    quint64 objects_ = 0;
    quint64 top_ = 0;
    quint64 table_ = 0;
    std::unordered_set<quint64> keys_;  // the objects used as keys
};

// The same limits for XML, from its tags alone: elements nested no deeper
// than the limit (plus the outer <plist>) and no more of them than nodes
// allowed. XML never holds a NUL.
bool xmlWithinLimits(const QByteArray& b) {
    if (b.contains('\0')) return false;
    const qsizetype n = b.size();
    // The end of a construct that closes with `terminator`, or -1.
    auto after = [&](qsizetype from, const char* terminator) {
        const qsizetype at = b.indexOf(terminator, from);
        return at < 0 ? qsizetype(-1) : at + qsizetype(qstrlen(terminator));
    };
    // The '>' that ends a tag, past quoted attribute values and a bracketed
    // internal subset.
    auto tagEnd = [&](qsizetype from) -> qsizetype {
        char quote = 0;
        int brackets = 0;
        for (qsizetype i = from; i < n; ++i) {
            const char c = b[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                return i;
            }
        }
        return -1;
    };
    qint64 elements = 0;
    int depth = 0;
    qsizetype i = 0;
    while ((i = b.indexOf('<', i)) >= 0) {
        const QByteArrayView rest = QByteArrayView(b).sliced(i);
        qsizetype next = -1;
        if (rest.startsWith("<?")) {
            next = after(i + 2, "?>");
        } else if (rest.startsWith("<!--")) {
            next = after(i + 4, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            next = after(i + 9, "]]>");
        } else if (rest.startsWith("<!")) {
            const qsizetype end = tagEnd(i + 2);
            next = end < 0 ? -1 : end + 1;
        } else if (rest.startsWith("</")) {
            const qsizetype end = tagEnd(i + 2);
            if (end < 0 || --depth < 0) return false;
            next = end + 1;
        } else {
            const qsizetype end = tagEnd(i + 1);
            if (end < 0) return false;
            const bool empty = b[end - 1] == '/';
            // The outer <plist> is no node of the tree.
            if (++elements > PropertyList::maxNodes + 1 || depth + 1 > PropertyList::maxDepth + 1) return false;
            if (!empty) ++depth;
            next = end + 1;
        }
        if (next < 0) return false;
        i = next;
    }
    return elements > 0;
}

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
    if (type() != Type::dictionary || key.contains(QChar(0)) || key.contains(QChar(keyNulStandIn))) {
        return std::nullopt;
    }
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
    // Only the two forms, each checked first; newer versions of the library
    // would also take JSON and OpenStep text, which nothing here reads.
    if (bytes.startsWith("bplist")) {
        const std::optional<QByteArray> checked = BinaryShape(bytes).check();
        if (!checked) return std::nullopt;
        plist_from_bin(checked->constData(), static_cast<uint32_t>(checked->size()), &root);
    } else {
        if (!xmlWithinLimits(bytes)) return std::nullopt;
        plist_from_xml(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    }
    if (root == nullptr) return std::nullopt;
    return Value(std::shared_ptr<void>(root, PlistDeleter()), root);
}

std::optional<Value> readFile(const QString& path) {
    const auto bytes = GuardedFile::bytes(path, ToolFiles::maxBytes);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

}  // namespace PropertyList

namespace ToolFiles {

bool isSafeComponent(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

bool isSafeAbsolutePath(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0));
}

}  // namespace ToolFiles

}  // namespace tipwell
