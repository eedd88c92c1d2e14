#pragma once
// Property lists (binary and XML) of other tools, read through libplist into
// Qt values, and the checks on path pieces taken from other tools' settings.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tipwell {

namespace PropertyList {

// One node of a parsed binary or XML property list, read by lookup; it keeps
// the whole document alive. Members are found by key rather than by walking
// the dictionary, because the library aborts when asked for a key that holds
// a NUL, which a damaged file can contain.
class Value {
public:
    enum class Type { dictionary, array, integer, boolean, string, other };

    Type type() const;
    // A dictionary's member; nothing when this is no dictionary or the key is
    // absent.
    std::optional<Value> member(const QString& key) const;
    // An array's items in order; nothing when this is no array.
    std::optional<QList<Value>> items() const;
    // Negative integers come back from the library as unsigned two's
    // complement and are cast back here.
    std::optional<qint64> integer() const;
    std::optional<bool> boolean() const;
    // UTF-8 text, NFC-normalised.
    std::optional<QString> string() const;

private:
    Value(std::shared_ptr<void> document, void* node) : document_(std::move(document)), node_(node) {}
    friend std::optional<Value> parse(const QByteArray& bytes);

    std::shared_ptr<void> document_;
    void* node_ = nullptr;
};

// Limits checked on the bytes before the library builds anything: nesting
// (the library reads and frees by recursion), and the number of nodes and
// the bytes of text and data the tree would have once shared references are
// copied out (a small file can name one long text many times over).
inline constexpr int maxDepth = 64;
inline constexpr qint64 maxNodes = 100000;
inline constexpr qint64 maxExpandedBytes = 8 * 1024 * 1024;

// Parses binary or XML property-list bytes; nothing for anything else and
// for a document beyond the limits.
std::optional<Value> parse(const QByteArray& bytes);

// Reads (through GuardedFile, at most ToolFiles::maxBytes) and parses a file.
std::optional<Value> readFile(const QString& path);

}  // namespace PropertyList

namespace ToolFiles {

// Settings files of other tools are small; anything larger is not one.
inline constexpr qint64 maxBytes = 8 * 1024 * 1024;

// True when the text can stand as one path component: not empty, no "/",
// no NUL, not "." or "..".
bool isSafeComponent(const QString& name);

// True when the text is an absolute path without NUL.
bool isSafeAbsolutePath(const QString& path);

}  // namespace ToolFiles

}  // namespace tipwell
