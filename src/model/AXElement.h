#pragma once
// An opaque handle to one element of another application's accessibility
// tree. Copyable, comparable and hashable; what it refers to belongs to the
// backend that made it. Header-only so that value types of the model can hold
// one without depending on any backend.

#include <cstddef>
#include <functional>
#include <memory>

namespace tipwell {

class AXElementRef {
public:
    virtual ~AXElementRef() = default;
    virtual bool equals(const AXElementRef& other) const = 0;
    virtual std::size_t hash() const = 0;
};

class AXElement {
public:
    AXElement() = default;
    explicit AXElement(std::shared_ptr<const AXElementRef> ref) : ref_(std::move(ref)) {}

    bool isNull() const { return !ref_; }
    const AXElementRef* ref() const { return ref_.get(); }
    template <class T> const T* as() const { return dynamic_cast<const T*>(ref_.get()); }

    friend bool operator==(const AXElement& a, const AXElement& b) {
        if (a.ref_ == b.ref_) return true;
        if (!a.ref_ || !b.ref_) return false;
        return a.ref_->equals(*b.ref_);
    }
    std::size_t hash() const { return ref_ ? ref_->hash() : 0; }

private:
    std::shared_ptr<const AXElementRef> ref_;
};

inline std::size_t qHash(const AXElement& e, std::size_t seed = 0) { return e.hash() ^ seed; }

}  // namespace tipwell

template <> struct std::hash<tipwell::AXElement> {
    std::size_t operator()(const tipwell::AXElement& e) const noexcept { return e.hash(); }
};
