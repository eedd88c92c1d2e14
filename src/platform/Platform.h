#pragma once
// The set of operating-system services in use. `main` installs a backend
// once, before any thread starts; tests install fakes. Every member is always
// set: what a backend does not supply is an inert stand-in that answers
// "nothing" (see Platform::inert()).

#include "model/KeyboardLayoutProvider.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/EventTapSource.h"
#include "platform/HotKeys.h"
#include "platform/ProcessRunner.h"
#include "platform/SerialQueue.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <QString>

namespace tipwell {

struct Platform {
    Accessibility* accessibility = nullptr;
    WindowServer* windowServer = nullptr;
    Workspace* workspace = nullptr;
    EventTapSource* eventTapSource = nullptr;
    KeyboardLayoutProvider* keyboardLayout = nullptr;  // nothing: layout names from the environment
    HotKeys* hotKeys = nullptr;
    Clock* clock = nullptr;
    MainThreadScheduler* mainThread = nullptr;
    QueueFactory* queues = nullptr;
    ProcessRunner* processes = nullptr;
    // The folder other tools' settings files are read under (the user's home).
    QString homeFolder;

    // The services in use. Before any install: the inert set with real clock,
    // queues, main-thread scheduler and process runner.
    static const Platform& current();
    // Installs a set; members left null are taken from the inert set. Returns
    // the set that was installed before.
    static Platform install(const Platform& platform);
    // The inert set.
    static const Platform& inert();
};

// Installs a set for the life of the object (tests).
class ScopedPlatform {
public:
    explicit ScopedPlatform(const Platform& platform) : previous_(Platform::install(platform)) {}
    ~ScopedPlatform() { Platform::install(previous_); }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

private:
    Platform previous_;
};

}  // namespace tipwell
