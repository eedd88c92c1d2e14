#include "app/DebugLog.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tipwell::DebugLog {

namespace {

QString timeOfDay(const QDateTime& now) {
    QString text = now.time().toString(QStringLiteral("HH:mm:ss"));
    const int offset = now.offsetFromUtc();
    if (offset == 0) return text + u'Z';
    const int minutes = std::abs(offset) / 60;
    text += offset < 0 ? u'-' : u'+';
    text += QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}

// Append-only, owner-only when created, never through a link; an existing
// file is never truncated or replaced. Only a regular file is kept open.
int openRegular(const QByteArray& name, struct stat* st) {
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

QString flatten(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        const bool breaks = category == QChar::Other_Control || category == QChar::Separator_Line ||
                            category == QChar::Separator_Paragraph || c == QChar(0x85);
        out.append(breaks ? QChar(u' ') : c);
    }
    return out;
}

QString line(const QDateTime& now, MouseAction action, const ElementInfo& info, const QString& verdict) {
    QStringList element{info.role};
    if (info.subrole) element.append(*info.subrole);
    if (info.title) element.append(QStringLiteral("\u201C") + *info.title + QStringLiteral("\u201D"));
    const QString bundle = info.bundleId ? *info.bundleId : QStringLiteral("?");
    return flatten(timeOfDay(now) + u' ' + MouseActions::name(action) + u' ' + element.join(u' ') +
                   QStringLiteral(" @") + bundle + QStringLiteral(" -> ") + verdict);
}

bool append(const QString& path, const QString& line) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray bytes = line.toUtf8() + '\n';
    struct stat st {};
    int fd = openRegular(name, &st);
    if (fd < 0) return false;
    if (st.st_size > 0 && st.st_size + bytes.size() > maxBytes) {
        // Renaming moves the name, not what a link points to; a log that
        // cannot be set aside is not written past its limit.
        ::close(fd);
        if (::rename(name.constData(), (name + ".1").constData()) != 0) return false;
        fd = openRegular(name, &st);
        if (fd < 0) return false;
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += n;
    }
    ::close(fd);
    return written == bytes.size();
}

}  // namespace tipwell::DebugLog
