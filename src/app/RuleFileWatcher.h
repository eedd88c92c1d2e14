#pragma once
// Watches the store folder, the packs folder, settings.json and every pack
// file, and reports any change once per event. The owner debounces the
// reports into one reload and re-arms after it: a file replaced by an atomic
// rename loses its watch, and new pack files need one.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QFileSystemWatcher;

namespace tipwell {

class RuleFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit RuleFileWatcher(QObject* parent = nullptr);
    ~RuleFileWatcher() override;

    // Drops every watch, then watches, in this order, the store folder, the
    // packs folder, settings.json and each "*.json" entry of the packs folder.
    // A place that cannot be watched (missing, unreadable) is skipped.
    void arm(const QString& base, const QString& packsDir, const QString& settingsPath);
    // What is watched now, in the order above.
    QStringList watched() const { return watched_; }

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<QFileSystemWatcher> watcher_;
    QStringList watched_;
};

}  // namespace tipwell
