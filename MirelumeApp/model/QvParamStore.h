#pragma once
// Between the parameter router and the host: the closures that bracket a host parameter edit
// (begin, send, end), the host indices inside an open bracket, and the entry for host changes,
// which drops the host's echo of an edit the editor is still making.
#include <functional>
#include <set>

namespace MirelumeApp {

class QvParamStore {
public:
    using IndexClosure = std::function<void(int)>;
    using ValueClosure = std::function<void(int, double)>;

    const std::set<int>& activeGestures() const { return activeGestures_; }
    bool isActive(int index) const { return activeGestures_.count(index) != 0; }
    void insertActive(int index) { activeGestures_.insert(index); }
    void removeActive(int index) { activeGestures_.erase(index); }

    // Any closure may be absent; an absent one is skipped.
    const IndexClosure& beginToHost() const { return beginToHost_; }
    void setBeginToHost(IndexClosure c) { beginToHost_ = std::move(c); }
    const ValueClosure& sendToHost() const { return sendToHost_; }
    void setSendToHost(ValueClosure c) { sendToHost_ = std::move(c); }
    const IndexClosure& endToHost() const { return endToHost_; }
    void setEndToHost(IndexClosure c) { endToHost_ = std::move(c); }
    const ValueClosure& hostChangeHook() const { return hostChangeHook_; }
    void setHostChangeHook(ValueClosure c) { hostChangeHook_ = std::move(c); }

    // The closures, each skipped when absent.
    void begin(int index) const;
    void send(int index, double normalized) const;
    void end(int index) const;

    // A host parameter changed (main thread). Ignored while its bracket is open or when the value
    // is not finite; otherwise the hook gets it clamped to 0..1.
    void hostDidChange(int index, double value) const;

private:
    std::set<int> activeGestures_;
    IndexClosure beginToHost_;
    ValueClosure sendToHost_;
    IndexClosure endToHost_;
    ValueClosure hostChangeHook_;
};

} // namespace MirelumeApp
