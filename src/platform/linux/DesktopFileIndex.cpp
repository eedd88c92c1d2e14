#include "platform/linux/DesktopFileIndex.h"

#include "model/DesktopEntry.h"
#include "model/GuardedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <utility>

#include <sys/stat.h>
#include <time.h>

namespace tipwell {

namespace {

// A desktop file is a few kilobytes, even with every translation of its name.
constexpr qint64 maxDesktopFileBytes = 1024 * 1024;
// Bounds on what a folder of applications costs to read, however it is filled.
constexpr int maxDepth = 3;
constexpr int maxFiles = 5000;

qint64 modifiedNanoseconds(const QString& folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The words of an Exec line, quotes and their escapes undone.
QStringList execWords(const QString& exec) {
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) word += exec.at(++i);
            else if (c == u'"') quoted = false;
            else word += c;
        } else if (c == u'"') {
            quoted = inWord = true;
        } else if (c.isSpace()) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

}  // namespace

DesktopFileIndex::DesktopFileIndex(QStringList folders, std::chrono::milliseconds recheck, QString locale)
    : folders_(std::move(folders)), recheck_(recheck), locale_(locale.isEmpty() ? QLocale().name() : locale) {}

QString DesktopFileIndex::execProgram(const QString& exec) {
    bool afterEnv = false, skipNext = false;
    for (const QString& word : execWords(exec)) {
        if (std::exchange(skipNext, false)) continue;
        if (word.isEmpty() || word.startsWith(u'%')) continue;
        const QString base = QFileInfo(word).fileName();
        if (!afterEnv && base == QLatin1String("env")) {
            afterEnv = true;
            continue;
        }
        if (afterEnv && (word == QLatin1String("-u") || word == QLatin1String("-C"))) {
            skipNext = true;  // the option's argument follows
            continue;
        }
        if (afterEnv && (word.startsWith(u'-') || word.contains(u'='))) continue;
        return base;
    }
    return {};
}

QHash<QString, qint64> DesktopFileIndex::folderTimes() const {
    QHash<QString, qint64> now;
    for (auto it = times_.constBegin(); it != times_.constEnd(); ++it) now.insert(it.key(), modifiedNanoseconds(it.key()));
    return now;
}

void DesktopFileIndex::refreshIfChanged() {
    const auto now = std::chrono::steady_clock::now();
    if (!scanned_) {
        scan();
        lastCheck_ = now;
        return;
    }
    if (now - lastCheck_ < recheck_) return;
    lastCheck_ = now;
    if (folderTimes() != times_) scan();
}

void DesktopFileIndex::scan() {
    // A folder changed in the clock tick of this read may change again
    // within it, unseen by its time: such a folder is read again next time.
    timespec coarse{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
    const qint64 racyFrom = qint64(coarse.tv_sec) * 1000000000 + coarse.tv_nsec - 20'000'000;
    scanned_ = true;
    ++scans_;
    times_.clear();
    byId_.clear();
    QHash<QString, bool> masked;  // ids a folder of higher precedence has (also hidden ones)
    int files = 0;
    struct Pending {
        QString folder;
        QString prefix;  // the id's start for files in a subfolder
        int depth;
    };
    for (const QString& top : folders_) {
        std::vector<Pending> pending{{top, QString(), 0}};
        while (!pending.empty() && files <= maxFiles) {
            const Pending p = pending.back();
            pending.pop_back();
            times_.insert(p.folder, modifiedNanoseconds(p.folder));
            const QDir dir(p.folder);
            if (p.depth < maxDepth) {
                for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
                    pending.push_back({dir.filePath(sub), p.prefix + sub + u'-', p.depth + 1});
                }
            }
            // Regular files and links to them only: a FIFO is never listed.
            for (const QString& file : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
                if (++files > maxFiles) break;
                QString id = p.prefix + file;
                id.chop(8);
                if (masked.contains(id)) continue;
                masked.insert(id, true);
                const QString path = dir.filePath(file);
                const auto text = GuardedFile::bytes(path, maxDesktopFileBytes);
                if (!text) continue;
                if (DesktopEntry::value(*text, QStringLiteral("Type")) != QStringLiteral("Application")) continue;
                if (DesktopEntry::value(*text, QStringLiteral("Hidden")) == QStringLiteral("true")) continue;
                Entry e;
                e.id = id;
                e.path = path;
                e.name = DesktopEntry::value(*text, QStringLiteral("Name"), locale_).value_or(QString());
                e.startupWmClass = DesktopEntry::value(*text, QStringLiteral("StartupWMClass")).value_or(QString());
                e.program = execProgram(DesktopEntry::value(*text, QStringLiteral("Exec")).value_or(QString()));
                byId_.insert(id, e);
            }
        }
    }
    for (auto it = times_.begin(); it != times_.end(); ++it) {
        if (*it >= racyFrom) *it = -2;  // never a folder's time: read again
    }
    ids_ = byId_.keys();
    std::sort(ids_.begin(), ids_.end());
}

std::optional<DesktopFileIndex::Entry> DesktopFileIndex::byId(const QString& id) {
    std::lock_guard guard(mutex_);
    refreshIfChanged();
    auto it = byId_.constFind(id);
    if (it == byId_.constEnd()) return std::nullopt;
    return *it;
}

QList<DesktopFileIndex::Entry> DesktopFileIndex::byStartupWmClass(const QString& wmClass) {
    std::lock_guard guard(mutex_);
    refreshIfChanged();
    QList<Entry> found;
    if (wmClass.isEmpty()) return found;
    for (const QString& id : ids_) {
        const Entry& e = byId_[id];
        if (e.startupWmClass == wmClass) found << e;
    }
    return found;
}

QList<DesktopFileIndex::Entry> DesktopFileIndex::byProgram(const QString& program) {
    std::lock_guard guard(mutex_);
    refreshIfChanged();
    QList<Entry> found;
    if (program.isEmpty()) return found;
    for (const QString& id : ids_) {
        const Entry& e = byId_[id];
        if (e.program == program) found << e;
    }
    return found;
}

std::optional<DesktopFileIndex::Entry> DesktopFileIndex::byClassName(const QString& wmClass) {
    std::lock_guard guard(mutex_);
    refreshIfChanged();
    if (wmClass.isEmpty() || wmClass.contains(u'/')) return std::nullopt;
    const QString lower = wmClass.toLower();
    for (const QString& id : {wmClass, lower}) {
        auto it = byId_.constFind(id);
        if (it != byId_.constEnd()) return *it;
    }
    const QString ending = u'.' + lower;
    std::optional<Entry> only;
    for (const QString& id : ids_) {
        if (!id.toLower().endsWith(ending)) continue;
        if (only) return std::nullopt;  // two reverse-DNS names: neither is surely it
        only = byId_[id];
    }
    return only;
}

std::optional<QString> DesktopFileIndex::idOfPath(const QString& path) const {
    const QString clean = QDir::cleanPath(path);
    if (!clean.endsWith(QStringLiteral(".desktop"))) return std::nullopt;
    for (const QString& folder : folders_) {
        const QString top = QDir::cleanPath(folder) + u'/';
        if (!clean.startsWith(top)) continue;
        QString id = clean.mid(top.size());
        id.chop(8);
        id.replace(u'/', u'-');
        return id;
    }
    return std::nullopt;
}

int DesktopFileIndex::scanCount() {
    std::lock_guard guard(mutex_);
    return scans_;
}

}  // namespace tipwell
