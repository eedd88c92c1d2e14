#pragma once
// The accessibility interface: attribute reads and writes on element handles,
// the element under a screen point, application and system-wide elements,
// messaging timeouts, process ids and the trust check. Role and attribute
// names are the ones of the platform the design was written for ("AXRole",
// "AXButton", ...); a backend maps its own names onto them.

#include "model/AXElement.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tipwell {

enum class AXError {
    success,
    noValue,               // the attribute exists but holds nothing
    attributeUnsupported,  // the element has no such attribute
    cannotComplete,        // the application did not answer (in time)
    invalidUIElement,      // the element is gone
    apiDisabled,           // the process is not trusted
    failure,               // anything else
};

// A typed attribute value. Numbers are held as double (integral values are
// exact up to 2^53); a URL and a string are different types, as they are on
// the platform.
struct AXValue {
    using List = std::vector<AXValue>;
    using Storage = std::variant<std::monostate, QString, double, bool, AXElement, List, QPointF, QSizeF, QUrl>;

    Storage value;

    AXValue() = default;
    AXValue(QString s) : value(std::move(s)) {}
    AXValue(const char* s) : value(QString::fromUtf8(s)) {}
    AXValue(double n) : value(n) {}
    AXValue(int n) : value(static_cast<double>(n)) {}
    AXValue(qint64 n) : value(static_cast<double>(n)) {}
    AXValue(bool b) : value(b) {}
    AXValue(AXElement e) : value(std::move(e)) {}
    AXValue(List l) : value(std::move(l)) {}
    AXValue(QPointF p) : value(p) {}
    AXValue(QSizeF s) : value(s) {}
    AXValue(QUrl u) : value(std::move(u)) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(value); }
    const QString* string() const { return std::get_if<QString>(&value); }
    const double* number() const { return std::get_if<double>(&value); }
    const bool* boolean() const { return std::get_if<bool>(&value); }
    const AXElement* element() const { return std::get_if<AXElement>(&value); }
    const List* list() const { return std::get_if<List>(&value); }
    const QPointF* point() const { return std::get_if<QPointF>(&value); }
    const QSizeF* size() const { return std::get_if<QSizeF>(&value); }
    const QUrl* url() const { return std::get_if<QUrl>(&value); }
};

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Every request waits at most this long for the other application unless
    // an element's own timeout says otherwise.
    static constexpr double defaultMessagingTimeout = 0.15;

    // Reads one attribute. On anything but success `out` is left empty.
    virtual AXError copyAttributeValue(const AXElement& element, const QString& attribute, AXValue& out) = 0;
    // Reads several attributes of one element at once: one answer per name,
    // in order, each as copyAttributeValue would give it. A backend may fetch
    // them together; this one asks one at a time.
    virtual std::vector<std::pair<AXError, AXValue>> copyMultipleAttributeValues(const AXElement& element,
                                                                                 const std::vector<QString>& attributes);
    // Reads the same attributes of several elements: one row per element, in
    // order, each as copyMultipleAttributeValues would give it. A backend may
    // fetch them all together; this one asks element by element and, once an
    // application could not complete a request, asks nothing more (the rest
    // are cannotComplete).
    virtual std::vector<std::vector<std::pair<AXError, AXValue>>> copyAttributeValuesOfElements(
        const std::vector<AXElement>& elements, const std::vector<QString>& attributes);
    // Says which attributes of several elements the calling thread's read
    // scope is about to ask one by one: a backend that keeps a scope's
    // answers may fetch them all together now. This one does nothing.
    virtual void prefetch(const QList<AXElement>& elements, const std::vector<QString>& attributes);
    virtual AXError setAttributeValue(const AXElement& element, const QString& attribute, const AXValue& value) = 0;

    // The element at a global point (top-left origin), asked of `root`: an
    // application element or the system-wide element.
    virtual AXError copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) = 0;

    // The application element of a process (never fails; requests to a
    // process that is gone fail later).
    virtual AXElement application(qint32 pid) = 0;
    // The one system-wide element.
    virtual AXElement systemWide() = 0;

    // How long requests sent to this element (and, for the system-wide
    // element, to every element) wait for an answer.
    virtual AXError setMessagingTimeout(const AXElement& element, double seconds) = 0;

    virtual AXError pid(const AXElement& element, qint32& out) = 0;

    // Whether this process may use the interface; `prompt` asks the system to
    // show its permission request.
    virtual bool isProcessTrusted(bool prompt) = 0;

    // One bounded read on the thread that makes it: while the scope lives,
    // every request of this thread ends by its deadline (later ones fail at
    // once with cannotComplete), and a backend may answer repeated questions
    // from what it learned earlier in the same scope. Scopes do not nest: an
    // inner one is ignored.
    class ReadScope {
    public:
        // `requestTimeout`, when longer than an element's messaging timeout,
        // is what each request of the scope waits instead (a read that may
        // take its time, off the event tap's thread).
        explicit ReadScope(double seconds, double requestTimeout = 0);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;
        // The deadline has passed: what was read may be incomplete.
        bool expired() const;

    private:
        bool outer_ = false;
    };
    // The scope of the calling thread: its deadline and an identity no other
    // scope has; nothing outside a scope.
    struct Scope {
        std::chrono::steady_clock::time_point deadline;
        std::uint64_t id = 0;
        double requestTimeout = 0;
    };
    static std::optional<Scope> currentScope();
};

}  // namespace tipwell
