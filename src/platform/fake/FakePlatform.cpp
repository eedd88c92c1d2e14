#include "platform/fake/FakePlatform.h"
#include "platform/fake/ScreenRect.h"

namespace tipwell::fake {

// ---- window server ----

std::optional<QList<WindowInfo>> FakeWindowServer::onScreenWindows() {
    ++listCalls;
    if (!available) return std::nullopt;
    return lagging.value_or(windows);
}

std::optional<QList<WindowInfo>> FakeWindowServer::currentWindows() {
    ++listCalls;
    if (!available) return std::nullopt;
    // The questions after it get this reading.
    lagging.reset();
    return windows;
}

qint64 FakeWindowServer::windowLevel(WindowLevelKey key) { return standardLevel(key); }

std::optional<quint32> FakeWindowServer::displayAt(QPointF point) {
    for (const DisplayInfo& d : displayList)
        if (holds(d.frame, point)) return d.id;
    return std::nullopt;
}

// ---- workspace ----

QList<RunningApplication> FakeWorkspace::runningApplications() {
    std::lock_guard guard(mutex_);
    ++listCalls;
    return apps;
}

std::optional<RunningApplication> FakeWorkspace::runningApplication(qint32 pid) {
    std::lock_guard guard(mutex_);
    for (const RunningApplication& a : apps)
        if (a.pid == pid) return a;
    return std::nullopt;
}

std::optional<RunningApplication> FakeWorkspace::frontmostApplication() {
    if (!frontmost) return std::nullopt;
    return runningApplication(*frontmost);
}

int FakeWorkspace::addActivationObserver(ActivationHandler handler) {
    std::lock_guard guard(mutex_);
    const int id = nextObserver_++;
    observers_.insert(id, std::move(handler));
    return id;
}

void FakeWorkspace::removeActivationObserver(int id) {
    std::lock_guard guard(mutex_);
    observers_.remove(id);
}

void FakeWorkspace::activate(std::optional<qint32> pid) {
    frontmost = pid;
    std::optional<RunningApplication> app = pid ? runningApplication(*pid) : std::nullopt;
    QList<ActivationHandler> handlers;
    {
        std::lock_guard guard(mutex_);
        handlers = observers_.values();
    }
    for (const auto& h : handlers) h(app);
}

std::optional<QString> FakeWorkspace::bundleIdentifier(const QUrl& bundleUrl) {
    auto it = bundles.constFind(bundleUrl);
    if (it == bundles.constEnd()) return std::nullopt;
    return *it;
}

bool FakeWorkspace::openUrl(const QUrl& url) {
    opened.append(url);
    return true;
}

bool FakeWorkspace::revealFile(const QString& path) {
    revealed.append(path);
    return true;
}

bool FakeWorkspace::showFolder(const QString& path) {
    shownFolders.append(path);
    return true;
}

// ---- event source ----

bool FakeEventTapSource::create(std::uint64_t m, Callback callback) {
    ++creates;
    if (refuse) return false;
    mask = m;
    {
        std::lock_guard guard(mutex_);
        callback_.swap(callback);
    }
    return true;  // a callback replaced goes here, outside the lock
}

void FakeEventTapSource::run() {
    running = true;
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        if (posted_.empty()) {
            signal_.wait(lock);
            continue;
        }
        InputEvent event = posted_.front();
        posted_.pop_front();
        ++inFlight_;
        Callback cb = callback_;
        lock.unlock();
        if (cb) cb(event);
        lock.lock();
        --inFlight_;
        signal_.notify_all();
    }
    running = false;
}

void FakeEventTapSource::setEnabled(bool enabled) {
    if (enabled) ++enables;
}

void FakeEventTapSource::stop() {
    std::lock_guard guard(mutex_);
    stopped_ = true;
    signal_.notify_all();
}

void FakeEventTapSource::deliver(const InputEvent& event) {
    Callback cb;
    {
        std::lock_guard guard(mutex_);
        cb = callback_;
    }
    if (cb) cb(event);
}

void FakeEventTapSource::post(const InputEvent& event) {
    std::lock_guard guard(mutex_);
    posted_.push_back(event);
    signal_.notify_all();
}

void FakeEventTapSource::waitUntilDelivered() {
    std::unique_lock lock(mutex_);
    signal_.wait(lock, [this] { return stopped_ || (posted_.empty() && inFlight_ == 0); });
}

// ---- keyboard layout ----

void FakeKeyboardLayoutProvider::select(const QString& name, const QString& variant) {
    KeyboardLayoutNames names;
    names.layout = name;
    names.variant = variant;
    layout = KeyboardLayoutSource{names, {}};
    if (onChange_) onChange_();
}

void FakeKeyboardLayoutProvider::selectNone() {
    layout.reset();
    if (onChange_) onChange_();
}

// ---- hot keys ----

HotKeyResult FakeHotKeys::registerHotKey(std::uint32_t id, int keyCode, std::uint32_t modifiers) {
    registered.remove(id);
    if (noCommandKey && (modifiers & HotKeyModifiers::command)) return HotKeyResult::noModifierKey;
    if (taken.contains(qMakePair(keyCode, modifiers))) return HotKeyResult::heldElsewhere;
    registered.insert(id, Registration{keyCode, modifiers});
    return HotKeyResult::registered;
}

void FakeHotKeys::unregisterHotKey(std::uint32_t id) { registered.remove(id); }

void FakeHotKeys::press(std::uint32_t id) {
    if (registered.contains(id) && onPress_) onPress_(id);
}

// ---- processes ----

ProcessResult FakeProcessRunner::run(const ProcessRequest& request) {
    calls.push_back({request.program, request.arguments, request.deadlineSeconds, request.maxOutputBytes});
    const QString key = request.arguments.isEmpty()
                            ? request.program
                            : request.program + QLatin1Char(' ') + request.arguments.join(QLatin1Char(' '));
    return capped(results.value(key, ProcessResult{}), request.maxOutputBytes);
}

ProcessResult FakeProcessRunner::run(const QString& program, const QStringList& arguments, double deadlineSeconds) {
    return run(ProcessRequest{program, arguments, deadlineSeconds});
}

// ---- the whole ----

FakePlatform::FakePlatform() {
    ax.ownersAt = [this](QPointF point) {
        QList<qint32> owners;
        for (const WindowInfo& w : windows.windows) {
            if (!w.bounds || !holds(*w.bounds, point) || !w.ownerPid) continue;
            if (w.alpha && *w.alpha <= 0) continue;
            if (!owners.contains(*w.ownerPid)) owners.append(*w.ownerPid);
        }
        return owners;
    };
}

Platform FakePlatform::platform() {
    Platform p;
    p.accessibility = &ax;
    p.windowServer = &windows;
    p.workspace = &workspace;
    p.eventTapSource = &tap;
    p.keyboardLayout = &keyboard;
    p.hotKeys = &hotKeys;
    p.clock = &clock;
    p.mainThread = &main;
    p.queues = &queues;
    p.processes = &processes;
    p.homeFolder = home;
    return p;
}

FakeApp FakePlatform::app(qint32 pid, const QString& bundleId, const QString& name, ActivationPolicy policy) {
    RunningApplication r;
    r.pid = pid;
    r.bundleId = bundleId;
    r.localizedName = name;
    r.activationPolicy = policy;
    workspace.apps.append(r);
    FakeElement root = ax.applicationNode(pid);
    root.title(name).name(name);
    return FakeApp(&ax, root.node(), this);
}

void FakePlatform::ownWindow(QRectF bounds, qint64 level) {
    windows.windows.prepend(WindowInfo{bounds, 1.0, workspace.ownProcess, level});
}

FakeApp FakePlatform::dock(qint32 pid, const QList<QPair<QString, QRectF>>& items) {
    FakeApp d = app(pid, QStringLiteral("com.apple.dock"), QStringLiteral("Dock"), ActivationPolicy::prohibited);
    QRectF screen = windows.displayList.isEmpty() ? QRectF(0, 0, 1920, 1080) : windows.displayList.first().frame;
    windows.windows.append(WindowInfo{screen, 1.0, pid, 20});
    FakeElement list = d.add(AXRole::list());
    for (const auto& [title, frame] : items) {
        FakeElement item = list.add(AXRole::dockItem(), frame);
        item.title(title).subrole(AXRole::applicationDockItem()).name(title);
    }
    return d;
}

InputEvent FakePlatform::mouse(EventType type, QPointF at, int clickState) {
    InputEvent e;
    e.type = type;
    e.location = at;
    e.clickState = clickState;
    return e;
}

InputEvent FakePlatform::key(int keyCode, std::uint64_t flags, bool autorepeat) {
    InputEvent e;
    e.type = EventType::keyDown;
    e.keyCode = keyCode;
    e.flags = flags;
    e.autorepeat = autorepeat;
    return e;
}

}  // namespace tipwell::fake
