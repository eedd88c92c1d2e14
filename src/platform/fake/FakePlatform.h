#pragma once
// In-memory operating system for tests and the self-test: an accessibility
// tree with builders, a window list, running applications, an injectable
// event source, a keyboard layout, hot keys and child processes, all on
// virtual time. Every accessibility request is written to a call log so that
// tests can assert budgets.
//
//     FakePlatform os;
//     auto app = os.app(100, "com.example.Editor", "Editor");
//     auto win = app.window("Untitled", {100, 100, 800, 600});
//     auto save = win.toolbar({100, 128, 800, 40}).button("Save", {110, 133, 60, 30});
//     ScopedPlatform use(os.platform());

#include "model/AXNames.h"
#include "platform/Platform.h"
#include "platform/fake/VirtualTime.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tipwell::fake {

class FakeAccessibility;

// One element of the fake tree.
struct FakeNode {
    qint32 pid = 0;
    QString debugName;
    QHash<QString, AXValue> attributes;
    QHash<QString, AXError> failures;      // attribute → forced error
    std::weak_ptr<FakeNode> parent;
    std::vector<std::shared_ptr<FakeNode>> children;
    std::optional<QRectF> frame;
    bool invalid = false;                 // the element is gone
    bool windowAttribute = true;          // answers "AXWindow" from its ancestors
    std::weak_ptr<FakeNode> hitTarget;    // what a hit test that lands here reports
};

// A handle that builds and edits one node.
class FakeElement {
public:
    FakeElement() = default;
    FakeElement(FakeAccessibility* ax, std::shared_ptr<FakeNode> node) : ax_(ax), node_(std::move(node)) {}

    bool isNull() const { return !node_; }
    // A fresh handle on the node (as a query would return).
    AXElement element() const;
    operator AXElement() const { return element(); }
    std::shared_ptr<FakeNode> node() const { return node_; }

    // A child with this role, appended after the others.
    FakeElement add(const QString& role, std::optional<QRectF> frame = std::nullopt);
    FakeElement button(const QString& title, std::optional<QRectF> frame = std::nullopt);
    FakeElement staticText(const QString& value, std::optional<QRectF> frame = std::nullopt);
    FakeElement group(std::optional<QRectF> frame = std::nullopt);
    FakeElement toolbar(std::optional<QRectF> frame = std::nullopt);
    FakeElement textField(std::optional<QRectF> frame = std::nullopt, std::optional<QString> subrole = std::nullopt);
    // A close, minimise, zoom or full-screen button (by subrole).
    FakeElement windowButton(const QString& subrole, QRectF frame);

    FakeElement& set(const QString& attribute, AXValue value);
    FakeElement& unset(const QString& attribute);
    FakeElement& fail(const QString& attribute, AXError error);
    FakeElement& role(const QString& value) { return set(AXAttribute::role(), value); }
    FakeElement& subrole(const QString& value) { return set(AXAttribute::subrole(), value); }
    FakeElement& title(const QString& value) { return set(AXAttribute::title(), value); }
    FakeElement& description(const QString& value) { return set(AXAttribute::description(), value); }
    FakeElement& help(const QString& value) { return set(AXAttribute::help(), value); }
    FakeElement& value(const QString& value) { return set(AXAttribute::value(), value); }
    FakeElement& domId(const QString& value) { return set(AXAttribute::domIdentifier(), value); }
    FakeElement& frame(std::optional<QRectF> frame);
    FakeElement& name(const QString& debugName);
    // No "AXWindow" attribute: callers must walk the parents.
    FakeElement& withoutWindowAttribute();
    // A hit test landing on this element reports `target` instead.
    FakeElement& hitsAs(const FakeElement& target);

    FakeElement parent() const;
    FakeElement child(int index) const;
    int childCount() const;
    // Detaches the element from its parent (a window that closed).
    void remove();
    // Marks the element gone: every request fails with invalidUIElement.
    void invalidate();
    qint32 pid() const;

protected:
    FakeAccessibility* ax_ = nullptr;
    std::shared_ptr<FakeNode> node_;
};

class FakeApp : public FakeElement {
public:
    FakeApp() = default;
    FakeApp(FakeAccessibility* ax, std::shared_ptr<FakeNode> node, class FakePlatform* os)
        : FakeElement(ax, std::move(node)), os_(os) {}
    // A window of this application, also put on the window list (behind the
    // windows already there) at the given level.
    FakeElement window(const QString& title, QRectF frame, const QString& subrole = AXRole::standardWindow(),
                       qint64 level = 0);
    // Makes the application unresponsive: every request to its elements waits
    // for the element's messaging timeout and fails with cannotComplete.
    void setResponsive(bool responsive);
    // Busy for the next `seconds` of virtual time: a request made meanwhile
    // is answered once the application is free again, when that comes within
    // the request's timeout; otherwise it waits the timeout and fails.
    void answerAfter(double seconds);

private:
    FakePlatform* os_ = nullptr;
};

struct FakeCall {
    QString op;          // "copy", "set", "elementAt", "application", "timeout", "pid", "trusted"
    QString attribute;   // for copy and set
    QString element;     // the node's debug name
    qint32 pid = 0;
    double seconds = 0;  // waited on an unresponsive application; the timeout set
    std::uint64_t scope = 0;  // the read scope it was made in; 0: none
};

class FakeAccessibility final : public Accessibility {
public:
    explicit FakeAccessibility(VirtualTime& time);
    // Attributes may hold elements of the same tree: let every node go.
    ~FakeAccessibility() override;

    AXError copyAttributeValue(const AXElement& element, const QString& attribute, AXValue& out) override;
    AXError setAttributeValue(const AXElement& element, const QString& attribute, const AXValue& value) override;
    AXError copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) override;
    AXElement application(qint32 pid) override;
    AXElement systemWide() override;
    AXError setMessagingTimeout(const AXElement& element, double seconds) override;
    AXError pid(const AXElement& element, qint32& out) override;
    bool isProcessTrusted(bool prompt) override;

    // Builders.
    std::shared_ptr<FakeNode> makeNode(qint32 pid, const QString& role);
    FakeElement applicationNode(qint32 pid);  // made on first use
    FakeElement systemWideNode() { return {this, systemWide_}; }
    // Sets the keyboard focus: the system-wide focused element and
    // application, and the application's focused window.
    void setFocus(const FakeElement& element);
    void clearFocus();
    // The processes the system-wide element hit-tests at a point, front
    // first (FakePlatform answers from its window list).
    std::function<QList<qint32>(QPointF)> ownersAt;
    // Called after a hit test found an element: an application may start
    // what the click asked of it right then.
    std::function<void(QPointF)> afterElementAt;

    bool trusted = true;
    int trustPrompts = 0;
    // The queue each trust check ran on ("main", a queue's label, or "" on
    // the test's own thread).
    QStringList trustQueues;
    // Asking switches the desktop's accessibility on at once, as on Linux.
    bool promptSwitchesOn = false;
    void setResponsive(qint32 pid, bool responsive);
    void answerAfter(qint32 pid, double seconds);
    double globalTimeout() const;

    // The call log.
    std::vector<FakeCall> calls() const;
    void clearCalls();
    int count(const QString& op, const QString& attribute = {}) const;

    static std::shared_ptr<FakeNode> nodeOf(const AXElement& element);
    struct Ref;

private:
    AXElement wrap(const std::shared_ptr<FakeNode>& node) const;
    // The start of every request on an element: finds its node, waits out an
    // unresponsive application and logs the call; success when the request
    // may go on with `node`.
    AXError request(const QString& op, const QString& attribute, const AXElement& element,
                    std::shared_ptr<FakeNode>& node);
    // Waits and fails when the element's application does not answer, or
    // waits while it is busy.
    bool unresponsive(const AXElement& element, const std::shared_ptr<FakeNode>& node, FakeCall& call);
    void log(FakeCall call);
    std::shared_ptr<FakeNode> hit(const std::shared_ptr<FakeNode>& node, QPointF point) const;

    VirtualTime& time_;
    // Guards the applications, the unresponsive set, the timeout, the call
    // log and the list of nodes made; never held while calling out. The
    // nodes themselves are built and read by one thread at a time.
    mutable std::mutex mutex_;
    std::shared_ptr<FakeNode> systemWide_;
    QHash<qint32, std::shared_ptr<FakeNode>> applications_;
    QSet<qint32> unresponsive_;
    QHash<qint32, double> busyUntil_;  // virtual time
    double globalTimeout_ = 6.0;   // the platform's long default until set
    std::vector<FakeCall> calls_;
    std::vector<std::weak_ptr<FakeNode>> made_;
};

class FakeWindowServer final : public WindowServer {
public:
    std::optional<QList<WindowInfo>> onScreenWindows() override;
    std::optional<QList<WindowInfo>> currentWindows() override;
    qint64 windowLevel(WindowLevelKey key) override;
    std::optional<quint32> displayAt(QPointF point) override;
    QList<DisplayInfo> displays() override { return displayList; }

    // Front to back; nothing when `available` is false.
    QList<WindowInfo> windows;
    // While set, what onScreenWindows answers instead of `windows`: a list
    // read before the latest changes were heard of (currentWindows never
    // answers it, and drops it).
    std::optional<QList<WindowInfo>> lagging;
    bool available = true;
    QList<DisplayInfo> displayList = {{1, QRectF(0, 0, 1920, 1080), QRectF(0, 25, 1920, 1055)}};
    int listCalls = 0;
};

class FakeWorkspace final : public Workspace {
public:
    QList<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> runningApplication(qint32 pid) override;
    qint32 ownPid() override { return ownProcess; }
    std::optional<RunningApplication> frontmostApplication() override;
    int addActivationObserver(ActivationHandler handler) override;
    void removeActivationObserver(int id) override;
    std::optional<QString> bundleIdentifier(const QUrl& bundleUrl) override;
    bool openUrl(const QUrl& url) override;
    bool revealFile(const QString& path) override;
    bool showFolder(const QString& path) override;

    // Makes `pid` frontmost and tells the observers.
    void activate(std::optional<qint32> pid);

    QList<RunningApplication> apps;
    qint32 ownProcess = 999;
    std::optional<qint32> frontmost;
    QHash<QUrl, QString> bundles;   // bundle URL → bundle id
    QList<QUrl> opened;
    QStringList revealed;
    QStringList shownFolders;
    int listCalls = 0;

private:
    mutable std::mutex mutex_;
    QMap<int, ActivationHandler> observers_;
    int nextObserver_ = 1;
};

class FakeEventTapSource final : public EventTapSource {
public:
    bool create(std::uint64_t mask, Callback callback) override;
    void run() override;
    void setEnabled(bool enabled) override;
    void stop() override;

    // Calls the callback at once on the caller's thread.
    void deliver(const InputEvent& event);
    // Queues an event for the thread in run().
    void post(const InputEvent& event);
    // Waits until run() has handled every posted event.
    void waitUntilDelivered();

    std::atomic<bool> refuse{false};
    std::atomic<int> creates{0};
    std::atomic<int> enables{0};
    std::atomic<std::uint64_t> mask{0};
    std::atomic<bool> running{false};

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<InputEvent> posted_;
    int inFlight_ = 0;
    bool stopped_ = false;
    Callback callback_;
};

class FakeKeyboardLayoutProvider final : public KeyboardLayoutProvider {
public:
    std::optional<KeyboardLayoutSource> currentLayout() override { return layout; }
    void setOnChange(std::function<void()> handler) override { onChange_ = std::move(handler); }
    // Selects layout names and sends the change notice.
    void select(const QString& layout, const QString& variant = {});
    // An input method without a layout.
    void selectNone();
    std::optional<KeyboardLayoutSource> layout;

private:
    std::function<void()> onChange_;
};

class FakeHotKeys final : public HotKeys {
public:
    struct Registration {
        int keyCode = 0;
        std::uint32_t modifiers = 0;
    };
    HotKeyResult registerHotKey(std::uint32_t id, int keyCode, std::uint32_t modifiers) override;
    void unregisterHotKey(std::uint32_t id) override;
    void setOnPress(std::function<void(std::uint32_t)> handler) override { onPress_ = std::move(handler); }
    // The user presses the combination registered under `id`.
    void press(std::uint32_t id);

    QMap<std::uint32_t, Registration> registered;
    // Combinations another program holds: (key code, modifiers).
    QList<QPair<int, std::uint32_t>> taken;
    // The keyboard has no Super key mapped: combinations with ⌘ are refused.
    bool noCommandKey = false;

private:
    std::function<void(std::uint32_t)> onPress_;
};

class FakeProcessRunner final : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        double deadline = 0;
        qint64 maxOutputBytes = 0;
    };
    ProcessResult run(const ProcessRequest& request) override;
    ProcessResult run(const QString& program, const QStringList& arguments, double deadlineSeconds) override;
    bool isExecutable(const QString& path) override { return executables.contains(path); }

    // program + " " + arguments joined by spaces → result; a missing entry
    // gives a process that did not start. Output over the request's cap
    // gives `tooMuchOutput`, as a real child's would.
    QHash<QString, ProcessResult> results;
    QSet<QString> executables;
    std::vector<Call> calls;
};

class FakePlatform {
public:
    FakePlatform();

    VirtualTime time;
    FakeClock clock{time};
    FakeAccessibility ax{time};
    FakeWindowServer windows;
    FakeWorkspace workspace;
    FakeEventTapSource tap;
    FakeKeyboardLayoutProvider keyboard;
    FakeHotKeys hotKeys;
    FakeMainThread main{time};
    FakeQueueFactory queues{time};
    FakeProcessRunner processes;
    QString home = QStringLiteral("/nonexistent-home");

    Platform platform();

    // A running application with its accessibility root.
    FakeApp app(qint32 pid, const QString& bundleId, const QString& name,
                ActivationPolicy policy = ActivationPolicy::regular);
    // A window of this program on the window list, at the given level.
    void ownWindow(QRectF bounds, qint64 level = 0);
    // The Dock: its full-screen window on the window list and a dock list with
    // one item per (title, frame).
    FakeApp dock(qint32 pid, const QList<QPair<QString, QRectF>>& items);
    // An event at a point with the click state, for the event source.
    static InputEvent mouse(EventType type, QPointF at, int clickState = 1);
    static InputEvent key(int keyCode, std::uint64_t flags = 0, bool autorepeat = false);
};

}  // namespace tipwell::fake
