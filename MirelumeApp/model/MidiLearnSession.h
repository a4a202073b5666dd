#pragma once
// MIDI learn as the knobs reach it: while the session is active, touching a control arms the
// engine's learn for that control's parameter and tells the user what to do next. The poll for
// the learned controller and the banner belong to the MIDI view.
#include <OrvaneKit/OrvaneEngine.h>
#include <OrvaneKit/OrvaneParamSpec.h>

#include <foundation/Published.h>

#include <functional>
#include <optional>
#include <string>

namespace MirelumeApp {

class MidiLearnSession final : public foundation::ObservableObject {
public:
    using Persist = std::function<void(const std::string& overrides)>;

    MidiLearnSession(OrvaneKit::OrvaneEngine& engine, Persist persist);

    foundation::Published<bool> isActive;
    foundation::Published<std::optional<OrvaneKit::OrvaneParamAddress>> armed;
    foundation::Published<std::string> status;

    // A control was touched (main thread). Nothing unless the session is active.
    void touched(std::optional<OrvaneKit::OrvaneParamAddress> address);

    // Stores the controller overrides through the persist function the facade gave.
    void persist(const std::string& overrides) const {
        if (persist_) persist_(overrides);
    }

private:
    OrvaneKit::OrvaneEngine& engine_;
    Persist persist_;
};

} // namespace MirelumeApp
