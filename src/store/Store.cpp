#include "store/Store.h"

#include "model/Log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace tipwell {
namespace {

// The per-user folder under the temporary directory, for a user without a
// home. Its name is predictable in a folder everybody may write to, so it is
// used only when it is a real folder (no link) of this user that nobody else
// may enter; otherwise this run gets a fresh private folder of its own.
QString privateTempFolder() {
    const QString shared = QDir::tempPath() + QStringLiteral("/tipwell-") + QString::number(::getuid());
    const QByteArray name = QFile::encodeName(shared);
    struct stat st {};
    if ((::mkdir(name.constData(), 0700) == 0 || errno == EEXIST) && ::lstat(name.constData(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0) {
        return shared;
    }
    logLine(QStringLiteral("the per-user folder in the temporary directory is not safe to use, using a new one"));
    QByteArray fresh = name + "-XXXXXX";
    if (::mkdtemp(fresh.data())) return QFile::decodeName(fresh);
    // A path nothing can ever be created under: every read finds nothing and
    // every write fails, rather than using a folder somebody else controls.
    return QStringLiteral("/dev/null");
}

QString defaultBase() {
    const QString home = QDir::homePath();
    const bool haveHome = !home.isEmpty() && home != QDir::rootPath();
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a home Qt still answers "/.local/share", which is nobody's folder.
    if (data.isEmpty() || (!haveHome && QDir::cleanPath(data) == QStringLiteral("/.local/share"))) {
        data = haveHome ? home + QStringLiteral("/.local/share") : QString();
    }
    if (data.isEmpty()) data = privateTempFolder();
    return QDir::cleanPath(data + QStringLiteral("/Tipwell"));
}

}  // namespace

Store::Store(std::optional<QString> base)
    : base_(base ? QDir::cleanPath(*base) : defaultBase()),
      writes_(base_),
      settings_(base_ + QStringLiteral("/settings.json"), writes_),
      state_(base_, base_ + QStringLiteral("/State"), writes_),
      packs_(base_ + QStringLiteral("/Packs"), writes_),
      builtIns_(packs_, state_),
      taught_(packs_) {}

void Store::prepare() {
    QDir().mkpath(base_);
    QDir().mkpath(packsDir());
    QDir().mkpath(stateDir());

    // Everything written here is told as one: on a nearly full disk the
    // user hears once which built-in packs are missing, not a line per file.
    QStringList written;
    QStringList failed;
    QString firstError;
    const auto failure = [&](const QString& path, const QString& error) {
        failed.append(path);
        if (firstError.isEmpty()) firstError = error;
    };

    // First start only; an existing settings.json is never touched, and the
    // exclusive write cannot replace one that appears in between.
    QString error;
    switch (settings_.createFirst(&error)) {
    case StoreFiles::CreateResult::created: written.append(settingsURL()); break;
    case StoreFiles::CreateResult::exists: break;
    case StoreFiles::CreateResult::failed: failure(settingsURL(), error); break;
    }

    // A pack that cannot be written now stays missing (or old) and is
    // installed at the next start.
    const BuiltInPacks::Installed packs = builtIns_.install();
    written.append(packs.written);
    for (qsizetype i = 0; i < packs.failedPaths.size(); ++i) failure(packs.failedPaths.at(i), packs.errors.at(i));
    const QStringList& failedPacks = packs.failedPacks;

    for (const QString& path : written) writes_.noteWritten(path);
    if (failed.isEmpty()) return;
    QStringList names;
    for (const QString& path : failed) names.append(writes_.shownName(path));
    QString logText = QStringLiteral("couldn't write %1 (%2)").arg(names.join(QStringLiteral(", ")), firstError);
    QString trouble;
    if (failedPacks.isEmpty()) {
        trouble = QStringLiteral("Couldn't save %1: %2").arg(names.first(), firstError);
    } else {
        const QString packs = failedPacks.size() == 1 ? QStringLiteral("1 built-in pack")
                                                      : QStringLiteral("%1 built-in packs").arg(failedPacks.size());
        trouble = QStringLiteral("Couldn't install %1: %2. Tipwell tries again at its next start").arg(packs, firstError);
        logText += QStringLiteral(", tried again at the next start");
    }
    writes_.noteFailed(failed, trouble, logText);
}

}  // namespace tipwell
