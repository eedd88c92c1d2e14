#include "platform/linux/LinuxWorkspace.h"

#include "model/GuardedFile.h"
#include "model/Log.h"
#include "platform/SerialQueue.h"
#include "platform/linux/AppIdentity.h"
#include "platform/linux/X11EventThread.h"
#include "platform/linux/X11Windows.h"

#include <QFileInfo>
#include <QProcess>

#include <X11/Xlib.h>
#include <dbus/dbus.h>

#include <unistd.h>

#include <thread>

namespace tipwell {

LinuxWorkspace::LinuxWorkspace(X11Windows& windows, X11EventThread& events, MainThreadScheduler& mainThread)
    : windows_(windows), events_(events), mainThread_(mainThread) {
    // Read before the first click asks, on the index's own thread.
    desktopFiles_.prepare();
    listener_ = events.addListener([this](X11Connection& c, XEvent& e) {
        if (e.type == PropertyNotify && e.xproperty.window == c.root() &&
            e.xproperty.atom == c.atom("_NET_ACTIVE_WINDOW")) {
            activeWindowChanged();
        }
    });
}

LinuxWorkspace::~LinuxWorkspace() { events_.removeListener(listener_); }

std::optional<qint64> LinuxWorkspace::startTime(qint32 pid) {
    const auto read = GuardedFile::bytes(QStringLiteral("/proc/%1/stat").arg(pid), 4096);
    if (!read) return std::nullopt;
    const QByteArray& text = *read;
    // The command name in parentheses may hold spaces; fields follow the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 22 of the file is the 20th after the name (state is the first).
    if (fields.size() < 20) return std::nullopt;
    bool ok = false;
    const qint64 t = fields.at(19).toLongLong(&ok);
    return ok ? std::optional<qint64>(t) : std::nullopt;
}

namespace {
// How long a fallback name answers before the process is asked again.
constexpr auto fallbackLifetime = std::chrono::seconds(1);
// How many of a process's windows are asked for its desktop-file property.
constexpr int maxWindowsAsked = 4;
// How long a start time read stands for a process seen again: a click asks
// after the clicked application several times, and a pid is not reused
// within this.
constexpr auto confirmedLifetime = std::chrono::milliseconds(250);
// How many processes are kept between two listings of every application.
constexpr qsizetype maxCached = 512;
}  // namespace

bool LinuxWorkspace::stands(const Cached& c, qint64 startTime) const {
    if (c.startTime != startTime) return false;
    return c.final || std::chrono::steady_clock::now() - c.asked < fallbackLifetime;
}

std::optional<RunningApplication> LinuxWorkspace::recentlyConfirmed(qint32 pid) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard guard(cacheMutex_);
    auto it = cache_.constFind(pid);
    if (it == cache_.constEnd() || now - it->confirmed >= confirmedLifetime) return std::nullopt;
    if (!stands(*it, it->startTime)) return std::nullopt;
    return it->app;
}

AppIdentity::WindowFacts LinuxWorkspace::windowFacts(const QList<const X11TopWindow*>& windows) {
    AppIdentity::WindowFacts facts;
    int asked = 0;
    for (const X11TopWindow* w : windows) {
        if (asked++ >= maxWindowsAsked) break;
        const X11ClientIdentity id = windows_.identity(w->client);
        if (!facts.wmClass && !facts.wmName) {
            facts.wmClass = id.wmClass;
            facts.wmName = id.wmName;
        }
        // Menus and other helper windows may lack the property its main
        // window has.
        if (id.desktopId) {
            facts.desktopId = id.desktopId;
            break;
        }
    }
    return facts;
}

RunningApplication LinuxWorkspace::describe(const AppIdentity::ProcessFacts& process,
                                            const AppIdentity::WindowFacts& facts, bool* final) {
    const AppIdentity::Names names = AppIdentity::resolve(process, facts, desktopFiles_);
    RunningApplication app;
    app.pid = process.pid;
    app.bundleId = names.id;
    app.localizedName = names.name;
    if (names.desktopFile) app.bundleUrl = QUrl::fromLocalFile(*names.desktopFile);
    *final = names.final();
    return app;
}

LinuxWorkspace::Cached LinuxWorkspace::described(qint32 pid, qint64 startTime,
                                                 const QList<const X11TopWindow*>& windows, const Cached* before) {
    Cached c;
    c.startTime = startTime;
    c.asked = c.confirmed = std::chrono::steady_clock::now();
    const bool same = before && before->startTime == startTime && before->process;
    c.process = same ? before->process
                     : std::make_shared<const AppIdentity::ProcessFacts>(AppIdentity::readProcess(pid));
    c.facts = windowFacts(windows);
    c.desktopFileReads = desktopFiles_.scanCountNow();
    if (same && before->facts == c.facts && before->desktopFileReads == c.desktopFileReads) {
        c.app = before->app;
        c.final = before->final;
    } else {
        c.app = describe(*c.process, c.facts, &c.final);
    }
    return c;
}

QList<RunningApplication> LinuxWorkspace::runningApplications() {
    const std::vector<X11TopWindow> windows = windows_.applicationWindows();
    // One entry per process, in the order its first window appears, with its
    // regular windows before the others; the process is regular when any of
    // its windows is.
    QList<qint32> order;
    QHash<qint32, QList<const X11TopWindow*>> regularWindows, otherWindows;
    for (const X11TopWindow& w : windows) {
        if (!w.pid) continue;
        const qint32 pid = *w.pid;
        if (!regularWindows.contains(pid) && !otherWindows.contains(pid)) order.append(pid);
        (w.regular ? regularWindows[pid] : otherWindows[pid]).append(&w);
    }
    QList<RunningApplication> result;
    QHash<qint32, Cached> fresh;
    for (qint32 pid : order) {
        const auto now = std::chrono::steady_clock::now();
        std::optional<Cached> known;
        std::optional<qint64> started;
        {
            std::lock_guard guard(cacheMutex_);
            auto it = cache_.constFind(pid);
            if (it != cache_.constEnd() && now - it->confirmed < confirmedLifetime && stands(*it, it->startTime)) {
                known = *it;
            }
        }
        if (!known) {
            started = startTime(pid);
            if (!started) continue;  // gone already
        }
        std::optional<Cached> before;
        if (!known) {
            std::lock_guard guard(cacheMutex_);
            auto it = cache_.constFind(pid);
            if (it != cache_.constEnd() && stands(*it, *started)) {
                known = *it;
                known->confirmed = now;
            } else if (it != cache_.constEnd()) {
                before = *it;
            }
        }
        if (!known) {
            known = described(pid, *started, regularWindows.value(pid) + otherWindows.value(pid),
                              before ? &*before : nullptr);
        }
        known->app.activationPolicy =
            regularWindows.contains(pid) ? ActivationPolicy::regular : ActivationPolicy::accessory;
        fresh.insert(pid, *known);
        result.append(known->app);
    }
    {
        std::lock_guard guard(cacheMutex_);
        cache_ = fresh;
    }
    return result;
}

std::optional<RunningApplication> LinuxWorkspace::runningApplication(qint32 pid) {
    if (pid <= 0) return std::nullopt;
    if (std::optional<RunningApplication> app = recentlyConfirmed(pid)) return app;
    const auto started = startTime(pid);
    if (!started) return std::nullopt;
    {
        std::lock_guard guard(cacheMutex_);
        auto it = cache_.find(pid);
        if (it != cache_.end() && stands(*it, *started)) {
            it->confirmed = std::chrono::steady_clock::now();
            return it->app;
        }
    }
    // Only this process is asked again: the others' entries stand as they are.
    const std::vector<X11TopWindow> windows = windows_.applicationWindows();
    QList<const X11TopWindow*> regular, other;
    for (const X11TopWindow& w : windows) {
        if (w.pid == pid) (w.regular ? regular : other).append(&w);
    }
    if (!regular.isEmpty() || !other.isEmpty()) {
        std::optional<Cached> before;
        {
            std::lock_guard guard(cacheMutex_);
            if (auto it = cache_.constFind(pid); it != cache_.constEnd()) before = *it;
        }
        Cached c = described(pid, *started, regular + other, before ? &*before : nullptr);
        c.app.activationPolicy = regular.isEmpty() ? ActivationPolicy::accessory : ActivationPolicy::regular;
        std::lock_guard guard(cacheMutex_);
        // Gone processes leave only when all are listed: a bound meanwhile.
        if (cache_.size() >= maxCached && !cache_.contains(pid)) cache_.clear();
        cache_.insert(pid, c);
        return c.app;
    }
    // A process without windows (a tray or background program).
    bool final = false;
    RunningApplication app = describe(AppIdentity::readProcess(pid), {}, &final);
    app.activationPolicy = ActivationPolicy::prohibited;
    return app;
}

qint32 LinuxWorkspace::ownPid() { return static_cast<qint32>(getpid()); }

std::optional<RunningApplication> LinuxWorkspace::frontmostApplication() {
    const auto pid = windows_.activePid();
    if (!pid) return std::nullopt;
    return runningApplication(*pid);
}

int LinuxWorkspace::addActivationObserver(ActivationHandler handler) {
    std::lock_guard guard(observers_->mutex);
    const int id = observers_->nextId++;
    observers_->handlers.emplace(id, std::move(handler));
    return id;
}

void LinuxWorkspace::removeActivationObserver(int id) {
    std::lock_guard guard(observers_->mutex);
    observers_->handlers.erase(id);
}

void LinuxWorkspace::activeWindowChanged() {
    const auto pid = windows_.activePid();
    if (pid == lastActive_) return;
    lastActive_ = pid;
    std::optional<RunningApplication> app;
    if (pid) app = runningApplication(*pid);
    mainThread_.async([weak = std::weak_ptr<Observers>(observers_), app] {
        auto observers = weak.lock();
        if (!observers) return;
        std::vector<ActivationHandler> handlers;
        {
            std::lock_guard guard(observers->mutex);
            for (const auto& [id, h] : observers->handlers) handlers.push_back(h);
        }
        for (auto& h : handlers) h(app);
    });
}

std::optional<QString> LinuxWorkspace::bundleIdentifier(const QUrl&) { return std::nullopt; }

bool LinuxWorkspace::openUrl(const QUrl& url) {
    if (!url.isValid()) return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

namespace {

constexpr const char* fileManagerName = "org.freedesktop.FileManager1";
// Questions to the bus itself answer at once; a file manager that starts
// cold may take many seconds.
constexpr int busQuestionMs = 1000;
constexpr int fileManagerStartMs = 25000;

// Asks the bus a question about `name` and reads a boolean answer, or the
// list of names it can start on demand.
bool busKnows(DBusConnection* bus, const char* method, const char* name) {
    DBusMessage* call =
        dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method);
    if (!call) return false;
    if (name) dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, busQuestionMs, &error);
    dbus_message_unref(call);
    bool known = false;
    if (reply) {
        DBusMessageIter it;
        if (dbus_message_iter_init(reply, &it)) {
            if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_BOOLEAN) {
                dbus_bool_t value = FALSE;
                dbus_message_iter_get_basic(&it, &value);
                known = value;
            } else if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
                DBusMessageIter names;
                dbus_message_iter_recurse(&it, &names);
                while (!known && dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING) {
                    const char* listed = nullptr;
                    dbus_message_iter_get_basic(&names, &listed);
                    known = listed && qstrcmp(listed, fileManagerName) == 0;
                    dbus_message_iter_next(&names);
                }
            }
        }
        dbus_message_unref(reply);
    }
    dbus_error_free(&error);
    return known;
}

// A connection of its own to the session bus named now by the environment
// (libdbus's own lookup keeps the first address it saw); none without one.
DBusConnection* sessionBus() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address.constData(), &error);
    if (bus && !dbus_bus_register(bus, &error)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    dbus_error_free(&error);
    return bus;
}

// Asks the desktop's file manager, when the bus has one running or to be
// started, to show `uri` (ShowItems selects a file, ShowFolders opens a
// folder); false when there is none to ask.
bool askFileManager(const char* method, const QString& path) {
    DBusConnection* bus = sessionBus();
    if (!bus) return false;
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    DBusMessage* call = nullptr;
    if (busKnows(bus, "NameHasOwner", fileManagerName) || busKnows(bus, "ListActivatableNames", nullptr)) {
        call = dbus_message_new_method_call(fileManagerName, "/org/freedesktop/FileManager1", fileManagerName, method);
    }
    if (!call) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        return false;
    }
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    const char* uriData = uri.constData();
    const char* startup = "";
    DBusMessageIter args, array;
    dbus_message_iter_init_append(call, &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &array);
    dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &uriData);
    dbus_message_iter_close_container(&args, &array);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &startup);
    // The answer is awaited away from the caller: a file manager that
    // starts slowly still shows the item, and nothing else opens.
    std::thread([bus, call] {
        DBusError failed;
        dbus_error_init(&failed);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, fileManagerStartMs, &failed);
        if (reply) {
            dbus_message_unref(reply);
        } else {
            logLine(QStringLiteral("the file manager did not show the item: ") +
                    QString::fromUtf8(failed.message ? failed.message : "no answer"));
        }
        dbus_error_free(&failed);
        dbus_message_unref(call);
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }).detach();
    return true;
}

}  // namespace

bool LinuxWorkspace::revealFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return false;
    // Without a file manager on the bus, the folder that holds it opens.
    if (askFileManager("ShowItems", info.absoluteFilePath())) return true;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {info.absolutePath()});
}

bool LinuxWorkspace::showFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return false;
    // xdg-open hands a folder to whatever claims inode/directory, which on
    // some desktops is a text editor: the file manager is asked first.
    if (askFileManager("ShowFolders", info.absoluteFilePath())) return true;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {info.absoluteFilePath()});
}

}  // namespace tipwell
