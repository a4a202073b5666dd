#pragma once
// Small helpers for objects that speak the binary interface: a thread-safe reference count,
// queryInterface over an interface's whole base chain, and an owning pointer for callers.
#include <atomic>
#include <type_traits>
#include <utility>

#include "vst3/FUnknown.h"

namespace vst3 {

class RefCount {
public:
    uint32 add() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Returns the count after the release; 0 means the caller must destroy the object.
    uint32 drop() noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    uint32 value() const noexcept { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32> count_{1};
};

// True (and *obj set) when iid names I or one of the interfaces I derives from. The face is
// given as I* so that an object with several interface bases converts without ambiguity.
template <class I> bool answers(I* face, const void* iid, void** obj) {
    if (I::iid.matches(iid)) {
        *obj = face;
        return true;
    }
    if constexpr (std::is_same_v<I, FUnknown>) {
        return false;
    } else {
        return answers<typename I::Base>(face, iid, obj);
    }
}

// Owns one reference to an interface pointer.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    static ComPtr adopt(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    static ComPtr share(T* p) {
        if (p != nullptr) {
            p->addRef();
        }
        return adopt(p);
    }
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_ != nullptr) {
            p_->addRef();
        }
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (T* p = std::exchange(p_, nullptr)) {
            p->release();
        }
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // The object's answer for interface U, or empty.
    template <class U> ComPtr<U> query() const {
        void* obj = nullptr;
        if (p_ == nullptr || p_->queryInterface(U::iid.data(), &obj) != kResultOk) {
            return {};
        }
        return ComPtr<U>::adopt(static_cast<U*>(obj));
    }

private:
    T* p_ = nullptr;
};

} // namespace vst3
