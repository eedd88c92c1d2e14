#pragma once
// Helpers shared by the tests of the readers of other tools' settings: a clock
// the test moves, fixture files, property lists in both forms, shortcuts.

#include "model/Shortcut.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <plist/plist.h>

#include <ostream>

namespace tipwell {

inline void PrintTo(const Shortcut& s, std::ostream* os) { *os << s.spaced().toStdString(); }

}  // namespace tipwell

namespace tipwell::toolreader {

// Monotonic time that moves only when the test says so.
class StepClock final : public Clock {
public:
    double seconds = 500.0;
    QDateTime now() override { return QDateTime::fromSecsSinceEpoch(0, Qt::UTC); }
    double uptime() override { return seconds; }
};

// Writes the file, creating its folders.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An XML property list around the given body, as the system writes one.
inline QByteArray xmlPlist(const QByteArray& body) {
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\">") +
           body + QByteArrayLiteral("</plist>\n");
}

// A property list built with the library, in binary form; takes the node.
inline QByteArray binaryOfNode(plist_t root) {
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    QByteArray bytes(bin, static_cast<qsizetype>(length));
    plist_to_bin_free(bin);
    plist_free(root);
    return bytes;
}

// The same document in binary form, written by the library itself; empty when
// the XML does not parse.
inline QByteArray binaryOf(const QByteArray& xml) {
    plist_t root = nullptr;
    plist_from_memory(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    if (root == nullptr) return {};
    return binaryOfNode(root);
}

inline constexpr qint64 C = Modifiers::controlBit, O = Modifiers::optionBit, S = Modifiers::shiftBit,
                        M = Modifiers::commandBit;

inline Shortcut sc(qint64 mods, const char* key) { return Shortcut{Modifiers{mods}, QString::fromUtf8(key)}; }

}  // namespace tipwell::toolreader
