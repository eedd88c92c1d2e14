#pragma once
// Every write of the store goes through here, so that a full disk is told
// once: the observer hears one line for the user when a store file cannot be
// written, and nothing once every file that failed has been written since.
// Each file is logged when it starts failing; writing it again and failing
// again is not told again.

#include "store/StoreFiles.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tipwell {

class StoreWrites {
public:
    // `base` is the store folder the user is told names from.
    explicit StoreWrites(QString base) : base_(std::move(base)) {}

    using TroubleObserver = std::function<void(const std::optional<QString>& trouble)>;
    void setObserver(TroubleObserver observer) { onTrouble_ = std::move(observer); }
    const std::optional<QString>& trouble() const { return trouble_; }

    // The store's writes, each noted as a success or a failure.
    bool writeFile(const QString& path, const QByteArray& bytes);
    StoreFiles::CreateResult createFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    void noteWritten(const QString& path);
    void noteFailed(const QString& path, const QString& error);
    // Several files that failed as one, told with one line.
    void noteFailed(const QStringList& paths, const QString& trouble, const QString& logText);

    // The path as the user finds it in the store folder ("State/stats.json").
    QString shownName(const QString& path) const;

private:
    void tellTrouble();

    QString base_;
    QHash<QString, QString> failing_;  // path of a file whose last write failed -> the line for the user
    std::optional<QString> trouble_;
    TroubleObserver onTrouble_;
};

}  // namespace tipwell
