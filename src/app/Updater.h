#pragma once
// The hook to a software-update facility. Linux builds have no update feed
// (packages are updated by the system), so the controller is always absent
// and the panel offers no check for updates.

#include <QString>

namespace tipwell {

class UpdaterController {
public:
    virtual ~UpdaterController() = default;
    virtual void checkForUpdates() = 0;
};

class Updater {
public:
    static Updater& shared();

    // Absent: no update feed on this platform.
    UpdaterController* controller() const { return controller_; }
    // "<version> (<build>)", each part "?" when unknown.
    QString versionText() const;
    static QString versionText(const QString& version, const QString& build);

private:
    Updater() = default;
    UpdaterController* controller_ = nullptr;
};

}  // namespace tipwell
