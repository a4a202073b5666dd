#pragma once
// A stream of events without a current value: subscribers get what is sent after they subscribe,
// synchronously and in subscription order. Main thread only.
#include <foundation/Published.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace MirelumeApp {

template <class T> class QvPassthrough {
public:
    using Callback = std::function<void(const T&)>;

    [[nodiscard]] foundation::Subscription subscribe(Callback callback) {
        std::erase_if(subscribers_, [](const auto& s) { return !*s.active; });
        auto active = std::make_shared<bool>(true);
        subscribers_.push_back({active, std::make_shared<Callback>(std::move(callback))});
        return foundation::Subscription(active);
    }

    void send(const T& value) {
        const auto subscribers = subscribers_; // a subscriber may subscribe or cancel meanwhile
        for (const auto& s : subscribers)
            if (*s.active) (*s.callback)(value);
    }

private:
    struct Subscriber {
        std::shared_ptr<bool> active;
        std::shared_ptr<Callback> callback;
    };
    std::vector<Subscriber> subscribers_;
};

} // namespace MirelumeApp
