#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace tipwell {

namespace {

// Stand-ins for a process that has no backend: every question answers
// "nothing" and nothing can be registered or observed.
class InertAccessibility final : public Accessibility {
public:
    AXError copyAttributeValue(const AXElement&, const QString&, AXValue& out) override {
        out = {};
        return AXError::apiDisabled;
    }
    AXError setAttributeValue(const AXElement&, const QString&, const AXValue&) override { return AXError::apiDisabled; }
    AXError copyElementAtPosition(const AXElement&, float, float, AXElement& out) override {
        out = {};
        return AXError::apiDisabled;
    }
    AXElement application(qint32) override { return {}; }
    AXElement systemWide() override { return {}; }
    AXError setMessagingTimeout(const AXElement&, double) override { return AXError::apiDisabled; }
    AXError pid(const AXElement&, qint32& out) override {
        out = 0;
        return AXError::apiDisabled;
    }
    bool isProcessTrusted(bool) override { return false; }
};

class InertWindowServer final : public WindowServer {
public:
    std::optional<QList<WindowInfo>> onScreenWindows() override { return std::nullopt; }
    qint64 windowLevel(WindowLevelKey key) override { return standardLevel(key); }
    std::optional<quint32> displayAt(QPointF) override { return std::nullopt; }
    QList<DisplayInfo> displays() override { return {}; }
};

class InertWorkspace final : public Workspace {
public:
    QList<RunningApplication> runningApplications() override { return {}; }
    std::optional<RunningApplication> runningApplication(qint32) override { return std::nullopt; }
    qint32 ownPid() override { return static_cast<qint32>(QCoreApplication::applicationPid()); }
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    int addActivationObserver(ActivationHandler) override { return 0; }
    void removeActivationObserver(int) override {}
    std::optional<QString> bundleIdentifier(const QUrl&) override { return std::nullopt; }
    bool openUrl(const QUrl&) override { return false; }
    bool revealFile(const QString&) override { return false; }
    bool showFolder(const QString&) override { return false; }
};

class InertEventTapSource final : public EventTapSource {
public:
    bool create(std::uint64_t, Callback) override { return false; }
    void run() override {}
    void setEnabled(bool) override {}
    void stop() override {}
};

class InertHotKeys final : public HotKeys {
public:
    HotKeyResult registerHotKey(std::uint32_t, int, std::uint32_t) override { return HotKeyResult::failed; }
    void unregisterHotKey(std::uint32_t) override {}
    void setOnPress(std::function<void(std::uint32_t)>) override {}
};

Platform makeInert() {
    static InertAccessibility accessibility;
    static InertWindowServer windowServer;
    static InertWorkspace workspace;
    static InertEventTapSource eventTapSource;
    static InertHotKeys hotKeys;
    static SystemClock clock;
    static QtMainThreadScheduler mainThread;
    static ThreadQueueFactory queues;
    static QtProcessRunner processes;
    Platform p;
    p.accessibility = &accessibility;
    p.windowServer = &windowServer;
    p.workspace = &workspace;
    p.eventTapSource = &eventTapSource;
    p.keyboardLayout = nullptr;
    p.hotKeys = &hotKeys;
    p.clock = &clock;
    p.mainThread = &mainThread;
    p.queues = &queues;
    p.processes = &processes;
    p.homeFolder = QDir::homePath();
    return p;
}

std::mutex& installLock() {
    static std::mutex m;
    return m;
}

Platform& installed() {
    static Platform p = Platform::inert();
    return p;
}

}  // namespace

const Platform& Platform::inert() {
    static const Platform p = makeInert();
    return p;
}

const Platform& Platform::current() {
    return installed();
}

Platform Platform::install(const Platform& platform) {
    const Platform& base = inert();
    Platform filled = platform;
    if (!filled.accessibility) filled.accessibility = base.accessibility;
    if (!filled.windowServer) filled.windowServer = base.windowServer;
    if (!filled.workspace) filled.workspace = base.workspace;
    if (!filled.eventTapSource) filled.eventTapSource = base.eventTapSource;
    if (!filled.hotKeys) filled.hotKeys = base.hotKeys;
    if (!filled.clock) filled.clock = base.clock;
    if (!filled.mainThread) filled.mainThread = base.mainThread;
    if (!filled.queues) filled.queues = base.queues;
    if (!filled.processes) filled.processes = base.processes;
    if (filled.homeFolder.isEmpty()) filled.homeFolder = base.homeFolder;
    std::lock_guard guard(installLock());
    Platform previous = installed();
    installed() = filled;
    return previous;
}

}  // namespace tipwell
