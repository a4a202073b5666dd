#pragma once
// View environment: typed values handed down a widget tree. A widget reads a key from the nearest
// ancestor that sets it (through a graphics proxy's view for an embedded panel), else the key's
// default; writers set keys on a subtree; when a key changes, every widget of that subtree gets an
// EnvironmentChangeEvent naming the key, so readers refresh.
#include "model/DesktopControlObjects.h"

#include "OrvaneKit/ExternalAutomation.h"

#include <QEvent>
#include <QMarginsF>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace MirelumeApp {

template <class T> struct EnvKey {
    const char* name;
    T defaultValue;
};

class EnvironmentChangeEvent final : public QEvent {
public:
    explicit EnvironmentChangeEvent(const void* key) : QEvent(eventType()), key_(key) {}
    static QEvent::Type eventType();
    const void* key() const { return key_; }
    template <class T> bool is(const EnvKey<T>& k) const { return key_ == &k; }

private:
    const void* key_;
};

class MidiLearnSession; // the MIDI learn views' session object
class TuningModel;      // the editor's tuning, which the ribbons read

namespace Env {
// Layout values.
inline const EnvKey<QMarginsF> heroChromeInsets{"heroChromeInsets", QMarginsF()};
inline const EnvKey<std::optional<double>> orvanePanelWidth{"orvanePanelWidth", std::nullopt};
inline const EnvKey<bool> orvaneForceValueReadouts{"orvaneForceValueReadouts", false};
// The editor's objects for controls.
inline const EnvKey<std::shared_ptr<DesktopControlGestureRelay>> desktopControlGesture{
    "desktopControlGesture", nullptr};
inline const EnvKey<std::shared_ptr<DesktopParamDefaults>> desktopParamDefaults{"desktopParamDefaults",
                                                                                nullptr};
inline const EnvKey<std::shared_ptr<DesktopModBridge>> desktopModBridge{"desktopModBridge", nullptr};
inline const EnvKey<bool> desktopModEditAvailable{"desktopModEditAvailable", true};
inline const EnvKey<std::shared_ptr<OrvaneKit::ExternalAutomationTracker>> automationTracker{
    "automationTracker", nullptr};
inline const EnvKey<std::shared_ptr<MovementValuesBox>> movementValuesBox{"movementValuesBox", nullptr};
inline const EnvKey<bool> movementActive{"movementActive", false};
inline const EnvKey<std::shared_ptr<MidiLearnSession>> midiLearnSession{"midiLearnSession", nullptr};
// The MIDI-learn session's `touched(address)` as a plain closure: what knobs call at the start of
// every drag. The view that holds the session sets it beside the session itself.
inline const EnvKey<std::function<void(std::optional<OrvaneKit::OrvaneParamAddress>)>> midiLearnTouched{
    "midiLearnTouched", {}};
inline const EnvKey<bool> qvVizCovered{"qvVizCovered", false};
// The facade's tuning model (borrowed; the facade outlives the views), for the ribbons.
inline const EnvKey<TuningModel*> tuningModel{"tuningModel", nullptr};
inline const EnvKey<bool> reduceMotion{"reduceMotion", false};
} // namespace Env

namespace ViewEnvironment {

// The stored value of the nearest widget at or above `w` that set the key, if any.
const std::any* lookup(const QWidget* w, const void* key);
void store(QWidget* w, const void* key, std::any value);
void erase(QWidget* w, const void* key);
// Sends an EnvironmentChangeEvent for the key to `w` and every widget below it.
void notifySubtree(QWidget* w, const void* key);

template <class T> T get(const QWidget* w, const EnvKey<T>& key) {
    if (const std::any* v = lookup(w, &key))
        if (const T* typed = std::any_cast<T>(v)) return *typed;
    return key.defaultValue;
}

template <class T> void set(QWidget* w, const EnvKey<T>& key, T value) {
    store(w, &key, std::any(std::move(value)));
    notifySubtree(w, &key);
}

template <class T> void unset(QWidget* w, const EnvKey<T>& key) {
    erase(w, &key);
    notifySubtree(w, &key);
}

} // namespace ViewEnvironment

// The movement box, with the shared empty box standing in where none was set.
inline std::shared_ptr<MovementValuesBox> movementValuesBoxOf(const QWidget* w) {
    auto box = ViewEnvironment::get(w, Env::movementValuesBox);
    return box ? box : MovementValuesBox::empty();
}

} // namespace MirelumeApp
