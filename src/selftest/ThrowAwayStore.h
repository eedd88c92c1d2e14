#pragma once
// A store on a fresh, private throw-away folder, removed when the value goes
// away. Without a folder there is no store, and the checks that need it fail:
// a store on an empty path would write at the root of the file system.

#include "store/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <optional>

namespace tipwell::SelfTestBlocks {

struct ThrowAwayStore {
    // The folder is named by the prefix and the process id, then a random
    // part, so no run can meet a folder another run or user left behind.
    explicit ThrowAwayStore(const QString& prefix) {
        // An unusable TMPDIR gives no temporary folder at all, not the root.
        const QString temp = QDir::tempPath();
        if (temp.isEmpty()) return;
        folder.emplace(temp + QLatin1Char('/') + prefix + QString::number(QCoreApplication::applicationPid()) +
                       QStringLiteral("-XXXXXX"));
        if (!folder->isValid()) return;
        store.emplace(folder->path());
        QDir().mkpath(store->packsDir());
    }
    std::optional<QTemporaryDir> folder;
    std::optional<Store> store;
};

}  // namespace tipwell::SelfTestBlocks
