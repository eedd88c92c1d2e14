#pragma once
// A binary property list written object by object, for shapes the library
// never writes itself: shared and nested references, damaged keys, texts
// named many times over. Used by the tests and the benchmarks.

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace tipwell::test {

class BinaryWriter {
public:
    explicit BinaryWriter(int refSize = 4) : refSize_(refSize) {}

    int ascii(const QByteArray& text) { return add(counted(0x50, text.size()) + text); }
    int utf16(const QString& text) {
        QByteArray body = counted(0x60, text.size());
        for (QChar c : text) body.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        return add(body);
    }
    int data(const QByteArray& bytes) { return add(counted(0x40, bytes.size()) + bytes); }
    int integer(quint8 value) { return add(QByteArray("\x10", 1) + char(value)); }
    int array(const std::vector<int>& items) {
        QByteArray body = counted(0xA0, qsizetype(items.size()));
        for (int item : items) body += ref(item);
        return add(body);
    }
    int dict(const std::vector<std::pair<int, int>>& entries) {
        QByteArray body = counted(0xD0, qsizetype(entries.size()));
        for (const auto& entry : entries) body += ref(entry.first);
        for (const auto& entry : entries) body += ref(entry.second);
        return add(body);
    }
    // Reserves an object to be written later, so that objects may refer forward.
    int reserve() { return add(QByteArray()); }
    void set(int index, int sameAs) { objects_[size_t(index)] = objects_[size_t(sameAs)]; }

    QByteArray bytes(int top) const {
        QByteArray out("bplist00");
        std::vector<quint64> offsets;
        for (const QByteArray& object : objects_) {
            offsets.push_back(quint64(out.size()));
            out += object;
        }
        const quint64 table = quint64(out.size());
        const int offsetSize = table < 0x100 ? 1 : table < 0x10000 ? 2 : 4;
        for (quint64 offset : offsets) out += bigEndian(offset, offsetSize);
        out += QByteArray(6, '\0');
        out += char(offsetSize);
        out += char(refSize_);
        out += bigEndian(objects_.size(), 8);
        out += bigEndian(quint64(top), 8);
        out += bigEndian(table, 8);
        return out;
    }

private:
    static QByteArray bigEndian(quint64 value, int size) {
        QByteArray out(size, '\0');
        for (int i = size - 1; i >= 0; --i, value >>= 8) out[i] = char(value & 0xFF);
        return out;
    }
    static QByteArray counted(int marker, qsizetype count) {
        if (count < 15) return QByteArray(1, char(marker | int(count)));
        return QByteArray(1, char(marker | 0xF)) + QByteArray("\x12", 1) + bigEndian(quint64(count), 4);
    }
    QByteArray ref(int index) const { return bigEndian(quint64(index), refSize_); }
    int add(const QByteArray& object) {
        objects_.push_back(object);
        return int(objects_.size()) - 1;
    }

    int refSize_;
    std::vector<QByteArray> objects_;
};

// An array naming one object, made by `object`, `references` times.
inline QByteArray namedOften(int references, const std::function<int(BinaryWriter&)>& object) {
    BinaryWriter w(1);
    const int shared = object(w);
    return w.bytes(w.array(std::vector<int>(size_t(references), shared)));
}

// A dictionary of `keys` entries whose keys are all one text of NULs.
inline QByteArray keysOfNuls(int keys, qsizetype nuls) {
    BinaryWriter w(1);
    const int key = w.ascii(QByteArray(nuls, '\0'));
    const int value = w.integer(1);
    return w.bytes(w.dict(std::vector<std::pair<int, int>>(size_t(keys), {key, value})));
}

}  // namespace tipwell::test
