#pragma once
// Observable state for the editor: an object announces that it is about to change, then its
// published values store the new value and tell their subscribers synchronously, in subscription
// order. Views subscribe with options (skip the first deliveries, skip repeats of an equal value,
// deliver on the next turn of the main queue). Main thread only.
#include "foundation/MainQueue.h"

#include <cassert>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace foundation {

// Stops its deliveries when cancelled or destroyed. Empty when default-made.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<bool> active) : active_(std::move(active)) {}
    ~Subscription() { cancel(); }
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            active_ = std::move(other.active_);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void cancel() noexcept {
        if (active_) {
            *active_ = false;
            active_.reset();
        }
    }
    bool active() const noexcept { return active_ && *active_; }

private:
    std::shared_ptr<bool> active_;
};

struct SubscribeOptions {
    // Deliveries to skip at the start; the current value handed over at subscription counts.
    int dropFirst = 0;
    // Skip a value equal to the last one that passed (checked before `dropFirst`; a type without
    // equality delivers every value).
    bool dropRepeats = false;
    // Deliver on a later turn of the main queue instead of inside `set`.
    bool nextTurn = false;
};

namespace detail {

inline void assertMainThread() {
    assert(MainQueue::main().isMainThread() && "observables are main-thread only");
}

} // namespace detail

// Base of objects with published values: `objectWillChange` runs before any of their values changes.
class ObservableObject {
public:
    Subscription onObjectWillChange(std::function<void()> callback) {
        detail::assertMainThread();
        auto active = std::make_shared<bool>(true);
        prune();
        listeners_.push_back({active, std::make_shared<std::function<void()>>(std::move(callback))});
        return Subscription(active);
    }

    // Tells every listener, in subscription order, that a value is about to change.
    void objectWillChange() {
        detail::assertMainThread();
        const auto listeners = listeners_; // a listener may subscribe or cancel while we call
        for (const auto& listener : listeners)
            if (*listener.active) (*listener.callback)();
    }

protected:
    ObservableObject() = default;
    ~ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;

private:
    struct Listener {
        std::shared_ptr<bool> active;
        std::shared_ptr<std::function<void()>> callback;
    };
    void prune() {
        std::erase_if(listeners_, [](const Listener& l) { return !*l.active; });
    }
    std::vector<Listener> listeners_;
};

template <class T> class Published {
public:
    using Callback = std::function<void(const T&)>;

    explicit Published(ObservableObject* owner = nullptr, T initial = T{})
        : owner_(owner), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }

    // Every set notifies, equal values included: the owner first, then the store, then the
    // subscribers, who read the new value.
    void set(T value) {
        detail::assertMainThread();
        if (owner_) owner_->objectWillChange();
        value_ = std::move(value);
        const T current = value_; // a subscriber may set again; later ones still get this value
        const auto subscribers = subscribers_;
        for (const auto& subscriber : subscribers) deliver(subscriber, current);
    }

    // The current value is delivered at once (subject to the options), then every later one.
    [[nodiscard]] Subscription subscribe(Callback callback, SubscribeOptions options = {}) {
        detail::assertMainThread();
        std::erase_if(subscribers_, [](const auto& s) { return !*s->active; });
        auto subscriber = std::make_shared<Subscriber>();
        subscriber->active = std::make_shared<bool>(true);
        subscriber->callback = std::move(callback);
        subscriber->options = options;
        subscribers_.push_back(subscriber);
        Subscription subscription(subscriber->active);
        deliver(subscriber, value_);
        return subscription;
    }

private:
    struct Subscriber {
        std::shared_ptr<bool> active;
        Callback callback;
        SubscribeOptions options;
        int dropped = 0;
        std::optional<T> last;
    };

    static void deliver(const std::shared_ptr<Subscriber>& subscriber, const T& value) {
        if (!*subscriber->active) return;
        if (subscriber->options.dropRepeats) {
            if constexpr (std::equality_comparable<T>) {
                if (subscriber->last && *subscriber->last == value) return;
                subscriber->last = value;
            }
        }
        if (subscriber->dropped < subscriber->options.dropFirst) {
            ++subscriber->dropped;
            return;
        }
        if (subscriber->options.nextTurn) {
            MainQueue::main().post([subscriber, value] {
                if (*subscriber->active) subscriber->callback(value);
            });
            return;
        }
        subscriber->callback(value);
    }

    ObservableObject* owner_;
    T value_;
    std::vector<std::shared_ptr<Subscriber>> subscribers_;
};

} // namespace foundation
