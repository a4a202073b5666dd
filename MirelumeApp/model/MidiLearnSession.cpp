#include "model/MidiLearnSession.h"

namespace MirelumeApp {

using OrvaneKit::OrvaneParamAddress;

MidiLearnSession::MidiLearnSession(std::shared_ptr<OrvaneKit::OrvaneEngine> engine, Persist persist)
    : isActive(this, false), armed(this, std::nullopt), status(this, std::string{}), revision(this, 0),
      engine_(std::move(engine)), persist_(std::move(persist)), token_(std::make_shared<Token>(Token{this})) {
}

MidiLearnSession::~MidiLearnSession() {
    poll_.cancel();
    token_.reset();
    engine_->cancelMidiLearn();
}

std::string MidiLearnSession::displayName(OrvaneParamAddress address) {
    return OrvaneKit::OrvaneParamSpec::spec(address).displayName;
}

void MidiLearnSession::mapChanged() {
    persist(engine_->midiCcOverrides());
    revision.set(revision.get() + 1);
}

void MidiLearnSession::start() {
    isActive.set(true);
    armed.set(std::nullopt);
    status.set(kListeningText);
}

void MidiLearnSession::stop() {
    engine_->cancelMidiLearn();
    isActive.set(false);
    armed.set(std::nullopt);
    cancelPoll();
}

void MidiLearnSession::touched(std::optional<OrvaneParamAddress> address) {
    if (!isActive.get()) return;
    // A refused control leaves an earlier arm and its poll in force: a controller moved next
    // still goes to the control touched before.
    if (!address || !engine_->armMidiLearn(*address)) {
        armed.set(std::nullopt);
        status.set(kRefusedText);
        return;
    }
    armed.set(address);
    status.set(displayName(*address) + ": move a controller.");
    cancelPoll();
    pollAddress_ = address;
    poll_ = foundation::MainQueue::main().startTimer(kPollSeconds, [weak = std::weak_ptr<Token>(token_)] {
        if (const auto token = weak.lock()) token->session->pollTick();
    });
}

void MidiLearnSession::pollTick() {
    if (!pollAddress_) return;
    const auto cc = engine_->takeMidiLearned();
    if (!cc) return;
    const OrvaneParamAddress address = *pollAddress_;
    poll_.cancel();
    pollAddress_.reset();
    learned(*cc, address);
}

void MidiLearnSession::cancelPoll() {
    if (!pollAddress_) return;
    poll_.cancel();
    const OrvaneParamAddress address = *pollAddress_;
    pollAddress_.reset();
    // The audio side may have bound a controller since the last tick; one more look on the next
    // turn reports it for the control it was armed for.
    foundation::MainQueue::main().post([weak = std::weak_ptr<Token>(token_), address] {
        const auto token = weak.lock();
        if (!token) return;
        if (const auto cc = token->session->engine_->takeMidiLearned()) token->session->learned(*cc, address);
    });
}

void MidiLearnSession::learned(std::int64_t cc, OrvaneParamAddress address) {
    armed.set(std::nullopt);
    status.set("CC " + std::to_string(cc) + " \u2192 " + displayName(address) +
               ". Touch another control, or Done.");
    mapChanged();
}

} // namespace MirelumeApp
