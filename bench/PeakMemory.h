#pragma once
// The process's resident memory and its high-water mark, from /proc, for
// benchmarks that report what a step costs in memory as well as in time.

#include <QByteArray>
#include <QFile>

#include <algorithm>

#include <malloc.h>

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
// it: freed memory is given back and the high-water mark reset first, so
// that memory an earlier step left to the allocator is not counted as free.
template <class Step>
qint64 peakGrowth(Step&& step) {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    clear.close();
    const qint64 before = statusBytes("VmRSS");
    step();
    return std::max<qint64>(0, statusBytes("VmHWM") - before);
}

}  // namespace tipwell::bench
