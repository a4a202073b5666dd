#pragma once
// MIDI learn: while the session is active, touching a control arms the engine's learn for that
// control's parameter; a 30 ms poll on the main queue then waits for the controller the audio side
// binds, reports it in the status line and stores the new controller map through `persist`.
// `revision` counts every change of the map made here or by the MIDI settings view, so the views
// that show the map rebuild on it.
//
// Main thread only. The poll holds the session only weakly (through a token the session owns), so
// a poll outliving the session does nothing.
#include <OrvaneKit/OrvaneEngine.h>
#include <OrvaneKit/OrvaneParamSpec.h>

#include <foundation/MainQueue.h>
#include <foundation/Published.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace MirelumeApp {

class MidiLearnSession final : public foundation::ObservableObject {
public:
    using Persist = std::function<void(const std::string& overrides)>;

    static constexpr double kPollSeconds = 0.030;
    static constexpr const char* kListeningText = "Touch a control, then move a controller.";
    static constexpr const char* kRefusedText = "That control can't be learned. Touch another one.";

    MidiLearnSession(std::shared_ptr<OrvaneKit::OrvaneEngine> engine, Persist persist);
    // Ends the poll without a last look and disarms the engine, so a closed editor leaves no
    // control armed inside a plug-in that goes on running.
    ~MidiLearnSession();
    MidiLearnSession(const MidiLearnSession&) = delete;
    MidiLearnSession& operator=(const MidiLearnSession&) = delete;

    foundation::Published<bool> isActive;
    foundation::Published<std::optional<OrvaneKit::OrvaneParamAddress>> armed;
    foundation::Published<std::string> status;
    foundation::Published<std::int64_t> revision;

    OrvaneKit::OrvaneEngine& engine() const { return *engine_; }
    // Stores an override text through the function the facade gave.
    void persist(const std::string& overrides) const {
        if (persist_) persist_(overrides);
    }
    // After a change of the controller map: stores the engine's override text, then counts the
    // change, which rebuilds every view of the map.
    void mapChanged();

    // Learning on: nothing armed, the listening text. Leaves the engine and any running poll alone.
    void start();
    // Learning off: disarms the engine, ends the poll (which takes one last look on the next
    // turn). The status keeps its text.
    void stop();
    // A control was touched (the start of a drag), with its parameter address if it has one.
    void touched(std::optional<OrvaneKit::OrvaneParamAddress> address);

    // Whether a poll is running, and one tick of it (what the timer runs every 30 ms).
    bool polling() const { return poll_.active(); }
    void pollTick();

private:
    struct Token {
        MidiLearnSession* session;
    };

    void learned(std::int64_t cc, OrvaneKit::OrvaneParamAddress address);
    // Cancels the poll and posts its last look at the engine for the address it waited for.
    void cancelPoll();
    static std::string displayName(OrvaneKit::OrvaneParamAddress address);

    std::shared_ptr<OrvaneKit::OrvaneEngine> engine_;
    Persist persist_;
    std::shared_ptr<Token> token_;
    foundation::Timer poll_;
    std::optional<OrvaneKit::OrvaneParamAddress> pollAddress_;
};

} // namespace MirelumeApp
