#pragma once
// A folder nobody may write, for as long as a ReadOnlyFolder lives: a
// read-only bind mount where the tests run as root (the permission bits bind
// nobody then), the permission bits otherwise. Its State/ folder is checked.

#include <QFile>
#include <QProcess>
#include <QString>

#include <unistd.h>

#include <utility>

namespace tipwell::test {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path) : path_(std::move(path)) {
        if (::geteuid() == 0) {
            const QString mount = QStringLiteral("mount");
            mounted_ = QProcess::execute(mount, {QStringLiteral("--bind"), path_, path_}) == 0;
            if (mounted_ &&
                QProcess::execute(mount, {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), path_}) != 0) {
                undo();
            }
        } else {
            for (const QString& folder : {path_, path_ + QStringLiteral("/State")}) {
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            }
        }
        QFile probe(path_ + QStringLiteral("/State/probe"));
        readOnly_ = !probe.open(QIODevice::WriteOnly);
        if (!readOnly_) probe.remove();
    }
    ~ReadOnlyFolder() { undo(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool readOnly() const { return readOnly_; }

private:
    void undo() {
        if (mounted_) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path_});
        mounted_ = false;
        if (::geteuid() != 0) {
            for (const QString& folder : {path_, path_ + QStringLiteral("/State")}) {
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        }
    }

    QString path_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

}  // namespace tipwell::test
