#pragma once
// The process's resident memory and its high-water mark, from /proc, for
// benchmarks that report what a step costs in memory as well as in time.

#include <QByteArray>
#include <QFile>

#include <algorithm>

namespace tipwell::bench {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return 0;
}

// The most memory one run of `step` held beyond what was resident before
// it: the high-water mark is reset to the current size first.
template <class Step>
qint64 peakGrowth(Step&& step) {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    clear.close();
    const qint64 before = statusBytes("VmRSS");
    step();
    return std::max<qint64>(0, statusBytes("VmHWM") - before);
}

}  // namespace tipwell::bench
