#include "RunningProgram.h"
#include "XWindowPid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <unistd.h>

#include <functional>

namespace tipwell::testing {

namespace {

using namespace std::chrono_literals;

QString executableFolder() { return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath(); }

// One connection per question: the helpers are called now and then, from
// the test's thread only.
class XConnection {
public:
    explicit XConnection(const QByteArray& display) : dpy_(XOpenDisplay(display.constData())) {
        // Windows come and go while they are looked at: a window gone
        // between two requests is no reason to end the test process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XConnection() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    Display* get() const { return dpy_; }

private:
    Display* dpy_;
};

QImage grab(Display* dpy, QRect area) {
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes rootAttributes;
    if (!XGetWindowAttributes(dpy, root, &rootAttributes)) return {};
    const QRect screen(0, 0, rootAttributes.width, rootAttributes.height);
    area = area.isEmpty() ? screen : area.intersected(screen);
    if (area.isEmpty()) return {};
    XImage* picture = XGetImage(dpy, root, area.x(), area.y(), static_cast<unsigned>(area.width()),
                                static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (!picture) return {};
    QImage image(area.width(), area.height(), QImage::Format_RGB32);
    const bool direct = picture->bits_per_pixel == 32 && picture->byte_order == LSBFirst &&
                        picture->red_mask == 0xFF0000 && picture->green_mask == 0xFF00 && picture->blue_mask == 0xFF;
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (direct) {
            const auto* source = reinterpret_cast<const quint32*>(picture->data + y * picture->bytes_per_line);
            for (int x = 0; x < area.width(); ++x) line[x] = source[x] | 0xFF000000u;
        } else {
            for (int x = 0; x < area.width(); ++x) line[x] = static_cast<QRgb>(XGetPixel(picture, x, y)) | 0xFF000000u;
        }
    }
    XDestroyImage(picture);
    return image;
}

// An application's window, not a window manager's frame: it has a class.
bool clientWindow(Display* dpy, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(dpy, window, &hint)) return false;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return true;
}

// `insideClient`: `window` is, or lies in, an application's window; a window
// manager's frames around a top-level window do not count.
void collect(Display* dpy, Window window, bool insideClient, Window root, Atom pidAtom, qint64 pid,
             std::vector<ShownWindow>& found) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, window, &rootReturn, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        const Window child = children[i];
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy, child, &attributes) || attributes.map_state != IsViewable) continue;
        if (windowPid(dpy, child, pidAtom) == pid) {
            int x = 0, y = 0;
            Window ignored = 0;
            XTranslateCoordinates(dpy, child, root, 0, 0, &x, &y, &ignored);
            ShownWindow shown;
            shown.id = child;
            shown.geometry = QRect(x, y, attributes.width, attributes.height);
            shown.embedded = insideClient;
            found.push_back(shown);
        }
        collect(dpy, child, insideClient || clientWindow(dpy, child), root, pidAtom, pid, found);
    }
    if (children) XFree(children);
}

bool selectionOwned(const QByteArray& display, const char* selection) {
    XConnection x(display);
    if (!x.get()) return false;
    const Atom atom = XInternAtom(x.get(), selection, False);
    return XGetSelectionOwner(x.get(), atom) != None;
}

// A drawing has more than one colour.
bool drawn(const QImage& image) {
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) return true;
        }
    }
    return false;
}

void stopProcess(QProcess* p) {
    // The whole process group, so that what the process started goes too.
    if (p->state() == QProcess::NotRunning) return;
    const qint64 pid = p->processId();
    if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGTERM);
    if (!p->waitForFinished(2000)) {
        if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
        p->waitForFinished(2000);
    }
}

}  // namespace

QImage grabScreen(const QByteArray& display, const QRect& area) {
    XConnection x(display);
    return x.get() ? grab(x.get(), area) : QImage();
}

std::vector<ShownWindow> windowsOf(const QByteArray& display, qint64 pid, bool grabbed) {
    std::vector<ShownWindow> found;
    XConnection x(display);
    if (!x.get()) return found;
    const Atom pidAtom = XInternAtom(x.get(), "_NET_WM_PID", True);
    if (pidAtom == None) return found;
    const Window root = DefaultRootWindow(x.get());
    collect(x.get(), root, false, root, pidAtom, pid, found);
    if (grabbed) {
        for (ShownWindow& shown : found) shown.image = grab(x.get(), shown.geometry);
    }
    return found;
}

QProcess* RunningProgram::spawn(const QString& program, const QStringList& arguments) {
    QProcessEnvironment environment = session_->environment();
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (auto it = extraEnvironment_.cbegin(); it != extraEnvironment_.cend(); ++it) environment.insert(it.key(), it.value());
    processes_.push_back(startChild(program, arguments, environment, QProcess::MergedChannels));
    return processes_.back().get();
}

std::unique_ptr<RunningProgram> RunningProgram::start(DesktopSession& session, const Options& options,
                                                      QString* whyNot) {
    std::unique_ptr<RunningProgram> p(new RunningProgram(session));
    if (!p->home_.isValid()) {
        *whyNot = QStringLiteral("no temporary folder");
        return nullptr;
    }
    for (const char* folder : {"data/Tipwell", "config", "cache", "Downloads"}) {
        QDir().mkpath(p->home_.filePath(QLatin1String(folder)));
    }
    if (options.settings) {
        QFile settings(p->store() + QStringLiteral("/settings.json"));
        if (!settings.open(QIODevice::WriteOnly) || settings.write(QJsonDocument(*options.settings).toJson()) < 0) {
            *whyNot = QStringLiteral("settings.json could not be written");
            return nullptr;
        }
    }
    for (auto it = options.files.cbegin(); it != options.files.cend(); ++it) {
        const QString path = p->store() + u'/' + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size()) {
            *whyNot = it.key() + QStringLiteral(" could not be written");
            return nullptr;
        }
    }
    const QByteArray display = session.display();
    if (options.compositor) {
        QProcess* compositor = p->spawn(QStringLiteral("xcompmgr"), {QStringLiteral("-n")});
        if (!compositor->waitForStarted(5000) ||
            !waitUntil([&] { return selectionOwned(display, "_NET_WM_CM_S0"); }, 5s, 20ms)) {
            *whyNot = QStringLiteral("xcompmgr did not start (scripts/install-deps installs it)");
            return nullptr;
        }
    }
    if (options.tray && !p->startTray(options.trayArguments, whyNot)) return nullptr;
    if (options.afterTray) options.afterTray();
    p->programPath_ = options.program.isEmpty() ? executableFolder() + QStringLiteral("/tipwell") : options.program;
    p->extraEnvironment_ = options.environment;
    p->program_ = p->spawn(p->programPath_, options.arguments);
    if (!p->program_->waitForStarted(5000)) {
        *whyNot = QStringLiteral("tipwell did not start: ") + p->program_->errorString();
        return nullptr;
    }
    return p;
}

bool RunningProgram::relaunch(const QStringList& arguments, QString* whyNot) {
    if (running()) {
        *whyNot = QStringLiteral("the program still runs");
        return false;
    }
    output_.clear();
    program_ = spawn(programPath_, arguments);
    if (!program_->waitForStarted(5000)) {
        *whyNot = QStringLiteral("tipwell did not start: ") + program_->errorString();
        return false;
    }
    return true;
}

bool RunningProgram::startTray(const QStringList& extra, QString* whyNot) {
    QProcess* tray = spawn(QStringLiteral("trayer"),
                           QStringList{QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                       QStringLiteral("right"), QStringLiteral("--widthtype"),
                                       QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")} +
                               extra);
    if (!tray->waitForStarted(5000) ||
        !waitUntil([&] { return selectionOwned(session_->display(), "_NET_SYSTEM_TRAY_S0"); }, 5s, 20ms)) {
        *whyNot = QStringLiteral("trayer did not start (scripts/install-deps installs it)");
        return false;
    }
    return true;
}

bool RunningProgram::startOn(DesktopSession& session, const QStringList& arguments, QString* whyNot) {
    session_ = &session;
    if (!startTray({}, whyNot)) return false;
    output_.clear();
    program_ = spawn(executableFolder() + QStringLiteral("/tipwell"), arguments);
    if (!program_->waitForStarted(5000)) {
        *whyNot = QStringLiteral("tipwell did not start: ") + program_->errorString();
        return false;
    }
    return true;
}

std::optional<RunningProgram::Ended> RunningProgram::runAnother(const QStringList& arguments,
                                                               std::chrono::milliseconds deadline) {
    QProcess* another = spawn(executableFolder() + QStringLiteral("/tipwell"), arguments);
    if (!another->waitForStarted(5000)) return std::nullopt;
    if (!another->waitForFinished(static_cast<int>(deadline.count()))) {
        stopProcess(another);
        return std::nullopt;
    }
    Ended ended;
    ended.exitCode = another->exitCode();
    ended.crashed = another->exitStatus() != QProcess::NormalExit;
    ended.output = QString::fromLocal8Bit(another->readAll());
    return ended;
}

RunningProgram::~RunningProgram() {
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) stopProcess(it->get());
}

qint64 RunningProgram::pid() const { return program_->processId(); }

QString RunningProgram::store() const { return home_.filePath(QStringLiteral("data/Tipwell")); }

QString RunningProgram::downloads() const { return home_.filePath(QStringLiteral("Downloads")); }

QByteArray RunningProgram::read(const QString& relative) const {
    QFile file(QDir(store()).filePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject RunningProgram::readJson(const QString& relative) const {
    return QJsonDocument::fromJson(read(relative)).object();
}

QStringList RunningProgram::logLines() const {
    return QString::fromUtf8(read(QStringLiteral("State/debug.log"))).split(u'\n', Qt::SkipEmptyParts);
}

bool RunningProgram::waitForLogLines(qsizetype after, std::chrono::milliseconds deadline) const {
    return waitUntil([&] { return logLines().size() > after; }, deadline, 20ms);
}

bool RunningProgram::tapListening() const {
    // The tap's thread starts once its connection has selected the input
    // events; the kernel keeps 15 bytes of a thread's name.
    static const QByteArray name = QByteArrayLiteral("Tipwell.EventTap").left(15);
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid());
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + u'/' + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) return true;
    }
    return false;
}

bool RunningProgram::waitForTap(std::chrono::milliseconds deadline) const {
    waitUntil([&] { return !running() || tapListening(); }, deadline);
    return running() && tapListening();
}

std::optional<QStringList> RunningProgram::clickUntilHeard(QPoint at, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    const qsizetype before = logLines().size();
    // A click before the tap listens is lost, and waiting for its decision
    // in vain took a second and a half of every start.
    waitForTap(std::min(deadline, std::chrono::milliseconds(10s)));
    while (std::chrono::steady_clock::now() < end && running()) {
        if (!session_->xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                               QStringLiteral("click"), QStringLiteral("1")})) {
            return std::nullopt;
        }
        if (waitForLogLines(before, 1500ms)) return logLines().mid(before);
    }
    return std::nullopt;
}

std::vector<ShownWindow> RunningProgram::windows(bool grab) const {
    return windowsOf(session_->display(), pid(), grab);
}

std::vector<ShownWindow> RunningProgram::settledWindows(std::chrono::milliseconds still,
                                                        std::chrono::milliseconds deadline) const {
    std::vector<QRect> last;
    auto since = std::chrono::steady_clock::now();
    waitUntil(
        [&] {
            std::vector<QRect> now;
            for (const ShownWindow& w : topLevelWindows(false)) now.push_back(w.geometry);
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= still;
        },
        deadline, 50ms);
    return topLevelWindows(false);
}

std::vector<ShownWindow> RunningProgram::topLevelWindows(bool grab) const {
    std::vector<ShownWindow> found = windows(false);
    std::erase_if(found, [](const ShownWindow& w) { return w.embedded; });
    if (grab) {
        for (ShownWindow& w : found) w.image = grabScreen(session_->display(), w.geometry);
    }
    return found;
}

std::optional<ShownWindow> RunningProgram::trayIcon(std::chrono::milliseconds deadline) const {
    std::optional<ShownWindow> icon;
    waitUntil(
        [&] {
            for (const ShownWindow& w : windows(true)) {
                // Mapped is not yet drawn.
                if (w.embedded && drawn(w.image)) {
                    icon = w;
                    return true;
                }
            }
            return false;
        },
        deadline, 20ms);
    return icon;
}

QString RunningProgram::output() {
    output_ += QString::fromLocal8Bit(program_->readAll());
    return output_;
}

QString RunningProgram::stacks() const {
    if (!running()) return QStringLiteral("(the program has ended)");
    return threadStacks(pid());
}

QString RunningProgram::ending() const {
    if (running()) return QStringLiteral("still running");
    if (program_->exitStatus() == QProcess::CrashExit) return QStringLiteral("crashed");
    return QStringLiteral("exit status %1").arg(program_->exitCode());
}

bool RunningProgram::running() const { return program_->state() != QProcess::NotRunning; }

bool RunningProgram::terminate(std::chrono::milliseconds deadline) {
    if (running()) ::kill(static_cast<pid_t>(pid()), SIGTERM);
    return waitForExit(deadline);
}

bool RunningProgram::waitForExit(std::chrono::milliseconds deadline) {
    if (running() && !program_->waitForFinished(static_cast<int>(deadline.count()))) return false;
    output();
    return program_->exitStatus() == QProcess::NormalExit && program_->exitCode() == 0;
}

}  // namespace tipwell::testing
