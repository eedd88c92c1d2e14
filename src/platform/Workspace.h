#pragma once
// Running applications, this process, the frontmost application and its
// activation notices, opening URLs and revealing files.

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tipwell {

enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApplication {
    qint32 pid = 0;
    std::optional<QString> bundleId;
    std::optional<QString> localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    std::optional<QUrl> bundleUrl;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    virtual QList<RunningApplication> runningApplications() = 0;
    virtual std::optional<RunningApplication> runningApplication(qint32 pid) = 0;
    virtual qint32 ownPid() = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;

    // Called on the main thread whenever another application becomes active
    // (the application, when the notice names one). Returns an id for
    // removeActivationObserver.
    using ActivationHandler = std::function<void(const std::optional<RunningApplication>&)>;
    virtual int addActivationObserver(ActivationHandler handler) = 0;
    virtual void removeActivationObserver(int id) = 0;

    // The bundle identifier of the application bundle at a file URL; nothing
    // when the URL is not a bundle.
    virtual std::optional<QString> bundleIdentifier(const QUrl& bundleUrl) = 0;

    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool revealFile(const QString& path) = 0;
    // Opens a folder in the desktop's file manager.
    virtual bool showFolder(const QString& path) = 0;
};

}  // namespace tipwell
