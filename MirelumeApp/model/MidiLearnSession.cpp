#include "model/MidiLearnSession.h"

namespace MirelumeApp {

MidiLearnSession::MidiLearnSession(OrvaneKit::OrvaneEngine& engine, Persist persist)
    : isActive(this, false), armed(this, std::nullopt), status(this, std::string{}), engine_(engine),
      persist_(std::move(persist)) {}

void MidiLearnSession::touched(std::optional<OrvaneKit::OrvaneParamAddress> address) {
    if (!isActive.get()) return;
    if (address && engine_.armMidiLearn(*address)) {
        armed.set(address);
        status.set(OrvaneKit::OrvaneParamSpec::spec(*address).displayName + ": move a controller.");
        return;
    }
    armed.set(std::nullopt);
    status.set("That control can't be learned. Touch another one.");
}

} // namespace MirelumeApp
