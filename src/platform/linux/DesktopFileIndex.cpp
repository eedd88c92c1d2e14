#include "platform/linux/DesktopFileIndex.h"

#include "model/DesktopEntry.h"
#include "model/GuardedFile.h"
#include "model/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace tipwell {

namespace {

// Sorted without regard to case, each name folded once instead of at every
// comparison; names equal but for case keep a fixed order.
void sortIgnoringCase(QStringList& names) {
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(names.size()));
    for (QString& name : names) keyed.emplace_back(name.toCaseFolded(), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    for (qsizetype i = 0; i < names.size(); ++i) names[i] = std::move(keyed[size_t(i)].second);
}

enum class Kind { folder, file, other };

// What a folder's entry is, from the type the folder's listing gives: a
// stat only for links and for file systems that give no type. A link to a
// folder is never gone into.
Kind kindOf(int folder, const dirent* entry) {
    switch (entry->d_type) {
    case DT_DIR: return Kind::folder;
    case DT_REG: return Kind::file;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return Kind::other;
    }
    struct stat st {};
    if (entry->d_type == DT_UNKNOWN) {
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::other;
        if (S_ISDIR(st.st_mode)) return Kind::folder;
        if (S_ISREG(st.st_mode)) return Kind::file;
        if (!S_ISLNK(st.st_mode)) return Kind::other;
    }
    if (::fstatat(folder, entry->d_name, &st, 0) != 0) return Kind::other;
    return S_ISREG(st.st_mode) ? Kind::file : Kind::other;
}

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

DesktopFileIndex::DesktopFileIndex(QStringList folders, std::chrono::milliseconds recheck, QString locale,
                                   std::chrono::milliseconds wait)
    : folders_(std::move(folders)), recheck_(recheck), locale_(locale.isEmpty() ? QLocale().name() : locale),
      wait_(wait), worker_([this] { run(); }) {}

DesktopFileIndex::~DesktopFileIndex() {
    stopping_ = true;
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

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

QHash<QString, qint64> DesktopFileIndex::timesNow(const QHash<QString, qint64>& times) {
    QHash<QString, qint64> now;
    for (auto it = times.constBegin(); it != times.constEnd(); ++it) {
        now.insert(it.key(), modifiedNanoseconds(it.key()));
    }
    return now;
}

void DesktopFileIndex::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || requested_; });
        if (stop_) return;
        requested_ = false;
        busy_ = true;
        const std::shared_ptr<const Snapshot> old = snapshot_;
        lock.unlock();
        // A folder's time changes when a file in it is added, removed or
        // renamed: looking at the times is a stat per folder read.
        std::shared_ptr<const Snapshot> fresh;
        if (!old || timesNow(old->times) != old->times) fresh = std::make_shared<const Snapshot>(scan());
        lock.lock();
        if (fresh && !stopping_) {
            snapshot_ = std::move(fresh);
            ++scans_;
        }
        busy_ = false;
        done_.notify_all();
    }
}

std::shared_ptr<const DesktopFileIndex::Snapshot> DesktopFileIndex::current() {
    std::unique_lock lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!requested_ && !busy_ && (!snapshot_ || now - lastCheck_ >= recheck_)) {
        requested_ = true;
        lastCheck_ = now;
        ++reads_;
        wake_.notify_one();
    }
    // One wait per read for all questions: a resolution asks several in a
    // row, and a read that outlasted one wait is not waited for again.
    if ((requested_ || busy_) && gaveUpOn_ != reads_) {
        if (!done_.wait_for(lock, wait_, [this] { return !requested_ && !busy_; })) gaveUpOn_ = reads_;
    }
    static const auto none = std::make_shared<const Snapshot>();
    return snapshot_ ? snapshot_ : none;
}

void DesktopFileIndex::prepare() {
    std::lock_guard guard(mutex_);
    if (snapshot_ || requested_ || busy_) return;
    requested_ = true;
    lastCheck_ = std::chrono::steady_clock::now();
    ++reads_;
    wake_.notify_one();
}

void DesktopFileIndex::settle() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !requested_ && !busy_; });
}

void DesktopFileIndex::tellOnce(const QString& kind, const QString& line) {
    if (told_.contains(kind)) return;
    told_.insert(kind);
    logLine(line);
}

DesktopFileIndex::Snapshot DesktopFileIndex::scan() {
    // A folder changed in the clock tick of this read may change again
    // within it, unseen by its time: such a folder is read again next time.
    timespec coarse{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
    const qint64 racyFrom = qint64(coarse.tv_sec) * 1000000000 + coarse.tv_nsec - 20'000'000;
    Snapshot out;
    QSet<QString> masked;  // ids a folder of higher precedence has (also hidden ones)
    int files = 0;
    qint64 bytes = 0;
    bool full = false;  // the files or bytes of all folders are used up
    struct Pending {
        QString folder;
        QString prefix;  // the id's start for files in a subfolder
        int depth;
    };
    const QList<DesktopEntry::Wanted> wanted = {{QStringLiteral("Type")},
                                                {QStringLiteral("Hidden")},
                                                {QStringLiteral("Name"), true},
                                                {QStringLiteral("StartupWMClass")},
                                                {QStringLiteral("Exec")}};
    for (const QString& top : folders_) {
        // Each folder of the list has bounds of its own, so that a tree
        // grown without end in one leaves the others read.
        int folders = 0, listed = 0, topFiles = 0;
        qint64 topBytes = 0;
        bool topFull = false;  // this folder had its share of the files or bytes
        std::vector<Pending> pending{{top, QString(), 0}};
        while (!pending.empty() && !full && !topFull && !stopping_) {
            if (++folders > maxFolders) {
                tellOnce(QStringLiteral("folders"),
                         QStringLiteral("%1 holds more than %2 folders; the others are not read")
                             .arg(top)
                             .arg(maxFolders));
                break;
            }
            const Pending p = pending.back();
            pending.pop_back();
            out.times.insert(p.folder, modifiedNanoseconds(p.folder));
            QStringList subs, names;
            const std::unique_ptr<DIR, int (*)(DIR*)> list(::opendir(QFile::encodeName(p.folder).constData()),
                                                           ::closedir);
            while (list) {
                const dirent* entry = ::readdir(list.get());
                if (!entry) break;
                const QByteArrayView name(entry->d_name);
                if (name.startsWith('.')) continue;  // hidden, and the folder and its parent
                if (++listed > maxListed) {
                    tellOnce(QStringLiteral("listed"),
                             QStringLiteral("%1 holds more than %2 entries; the others are not read")
                                 .arg(top)
                                 .arg(maxListed));
                    pending.clear();
                    break;
                }
                const Kind kind = kindOf(::dirfd(list.get()), entry);
                if (kind == Kind::folder) {
                    if (p.depth < maxDepth) subs.append(QFile::decodeName(name.toByteArray()));
                } else if (kind == Kind::file && name.endsWith(".desktop")) {
                    // Regular files and links to them only: a FIFO is never read.
                    names.append(QFile::decodeName(name.toByteArray()));
                }
            }
            sortIgnoringCase(subs);
            sortIgnoringCase(names);
            const QDir dir(p.folder);
            for (const QString& sub : std::as_const(subs)) {
                pending.push_back({dir.filePath(sub), p.prefix + sub + u'-', p.depth + 1});
            }
            for (const QString& file : std::as_const(names)) {
                // One folder of the list has at most half of all there is to
                // read: a folder filled by something else leaves the
                // system's applications read.
                full = ++files > maxFiles || bytes > maxTotalBytes;
                topFull = ++topFiles > maxFiles / 2 || topBytes > maxTotalBytes / 2;
                if (full || topFull) {
                    tellOnce(QStringLiteral("files"),
                             QStringLiteral("%1 holds more than %2 desktop files or %3 MB; the others are not read")
                                 .arg(top)
                                 .arg(maxFiles / 2)
                                 .arg(maxTotalBytes / 2 / (1024 * 1024)));
                    break;
                }
                QString id = p.prefix + file;
                id.chop(8);
                if (masked.contains(id)) continue;
                masked.insert(id);
                const QString path = dir.filePath(file);
                const GuardedFile::Result read = GuardedFile::read(path, maxFileBytes);
                if (read.status == GuardedFile::Result::Status::tooBig) {
                    tellOnce(QStringLiteral("big:") + path,
                             QStringLiteral("%1 is larger than any desktop file (%2 MB), not read")
                                 .arg(path)
                                 .arg(maxFileBytes / (1024 * 1024)));
                }
                if (!read.ok()) continue;
                bytes += read.bytes.size();
                topBytes += read.bytes.size();
                // One pass over the text for every key.
                const QList<std::optional<QString>> v = DesktopEntry::values(read.bytes, wanted, locale_);
                if (v[0] != QStringLiteral("Application")) continue;
                if (v[1] == QStringLiteral("true")) continue;
                Entry e;
                e.id = id;
                e.path = path;
                e.name = v[2].value_or(QString());
                e.startupWmClass = v[3].value_or(QString());
                e.program = execProgram(v[4].value_or(QString()));
                out.byId.insert(id, e);
            }
        }
    }
    for (auto it = out.times.begin(); it != out.times.end(); ++it) {
        if (*it >= racyFrom) *it = -2;  // never a folder's time: read again
    }
    out.ids = out.byId.keys();
    std::sort(out.ids.begin(), out.ids.end());
    return out;
}

std::optional<DesktopFileIndex::Entry> DesktopFileIndex::byId(const QString& id) {
    const std::shared_ptr<const Snapshot> index = current();
    auto it = index->byId.constFind(id);
    if (it == index->byId.constEnd()) return std::nullopt;
    return *it;
}

QList<DesktopFileIndex::Entry> DesktopFileIndex::byStartupWmClass(const QString& wmClass) {
    const std::shared_ptr<const Snapshot> index = current();
    QList<Entry> found;
    if (wmClass.isEmpty()) return found;
    for (const QString& id : index->ids) {
        const Entry& e = *index->byId.constFind(id);
        if (e.startupWmClass == wmClass) found << e;
    }
    return found;
}

QList<DesktopFileIndex::Entry> DesktopFileIndex::byProgram(const QString& program) {
    const std::shared_ptr<const Snapshot> index = current();
    QList<Entry> found;
    if (program.isEmpty()) return found;
    for (const QString& id : index->ids) {
        const Entry& e = *index->byId.constFind(id);
        if (e.program == program) found << e;
    }
    return found;
}

std::optional<DesktopFileIndex::Entry> DesktopFileIndex::byClassName(const QString& wmClass) {
    const std::shared_ptr<const Snapshot> index = current();
    if (wmClass.isEmpty() || wmClass.contains(u'/')) return std::nullopt;
    const QString lower = wmClass.toLower();
    for (const QString& id : {wmClass, lower}) {
        auto it = index->byId.constFind(id);
        if (it != index->byId.constEnd()) return *it;
    }
    const QString ending = u'.' + lower;
    std::optional<Entry> only;
    for (const QString& id : index->ids) {
        if (!id.toLower().endsWith(ending)) continue;
        if (only) return std::nullopt;  // two reverse-DNS names: neither is surely it
        only = *index->byId.constFind(id);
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

int DesktopFileIndex::scanCountNow() {
    current();
    return scanCount();
}

}  // namespace tipwell
