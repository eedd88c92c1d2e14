#pragma once
// An optional text one pointer in size, used as std::optional<QString> is.
//
// A rule has eighteen optional texts and sets two or three of them: as
// std::optional<QString> they made a rule 640 bytes, so the list of a large
// pack was one block too big for the allocator to keep in its heap, mapped
// anew and faulted in on every reload. An absent text costs a null pointer
// here; a present one is a QString of its own (sharing the characters).

#include <QString>

#include <concepts>
#include <memory>
#include <optional>
#include <utility>

namespace tipwell {

class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    template <class U>
        requires(std::constructible_from<QString, U &&> && !std::same_as<std::remove_cvref_t<U>, OptionalText> &&
                 !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> &&
                 !std::same_as<std::remove_cvref_t<U>, std::optional<QString>>)
    OptionalText(U&& text) : text_(std::make_unique<QString>(std::forward<U>(text))) {}
    OptionalText(const std::optional<QString>& text)
        : text_(text ? std::make_unique<QString>(*text) : nullptr) {}
    OptionalText(std::optional<QString>&& text)
        : text_(text ? std::make_unique<QString>(std::move(*text)) : nullptr) {}

    OptionalText(const OptionalText& other) : text_(other.text_ ? std::make_unique<QString>(*other.text_) : nullptr) {}
    OptionalText(OptionalText&&) noexcept = default;
    OptionalText& operator=(const OptionalText& other) {
        if (this != &other) *this = other.text_ ? OptionalText(*other.text_) : OptionalText();
        return *this;
    }
    OptionalText& operator=(OptionalText&&) noexcept = default;
    OptionalText& operator=(std::nullopt_t) {
        text_.reset();
        return *this;
    }

    operator std::optional<QString>() const { return text_ ? std::optional<QString>(*text_) : std::nullopt; }

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }

    const QString& operator*() const { return *text_; }
    QString& operator*() { return *text_; }
    const QString* operator->() const { return text_.get(); }
    QString* operator->() { return text_.get(); }
    const QString& value() const {
        if (!text_) throw std::bad_optional_access();
        return *text_;
    }
    QString value_or(const QString& fallback) const { return text_ ? *text_ : fallback; }

    void reset() { text_.reset(); }
    template <class... Args>
    QString& emplace(Args&&... args) {
        text_ = std::make_unique<QString>(std::forward<Args>(args)...);
        return *text_;
    }

    friend bool operator==(const OptionalText& a, const OptionalText& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a || *a == *b;
    }
    friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a; }
    template <class U>
        requires(!std::same_as<U, OptionalText> && !std::same_as<U, std::nullopt_t> &&
                 !std::same_as<U, std::optional<QString>> && requires(const QString& s, const U& u) { s == u; })
    friend bool operator==(const OptionalText& a, const U& b) {
        return a && *a == b;
    }
    friend bool operator==(const OptionalText& a, const std::optional<QString>& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a || *a == *b;
    }

private:
    std::unique_ptr<QString> text_;
};

}  // namespace tipwell
