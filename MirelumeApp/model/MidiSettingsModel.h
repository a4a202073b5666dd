#pragma once
// What the MIDI settings view shows of the controller map and what its buttons do, without Qt: one
// row per slot the engine lists (controller order), each with its texts and the one action of its
// button; the whole-map reset. Every change goes to the session's engine, then the session stores
// the new override text and counts the change (`MidiLearnSession::mapChanged`).
#include "model/MidiLearnSession.h"

#include <OrvaneKit/OrvaneMidiCc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace MirelumeApp {

struct MidiSettingsRow {
    enum class Action { clear, restore };

    std::int64_t cc = 0;
    OrvaneKit::OrvaneMidiCcSlot::Kind kind = OrvaneKit::OrvaneMidiCcSlot::Kind::standard;
    std::string ccText; // "CC 20"
    std::string name;   // the slot's name ("Not mapped" without a target)
    std::string detail; // range label, "learned · " + range label, "cleared"; empty: no detail line
    std::string button; // "Clear", "Default", "Restore"
    Action action = Action::clear;

    bool cleared() const { return kind == OrvaneKit::OrvaneMidiCcSlot::Kind::cleared; }
    bool learned() const { return kind == OrvaneKit::OrvaneMidiCcSlot::Kind::learned; }
    bool operator==(const MidiSettingsRow&) const = default;
};

struct MidiSettingsModel {
    static constexpr const char* kHint = "Touch a control, then move a controller.";
    static constexpr const char* kResetTitle = "Reset the CC map?";
    static constexpr const char* kResetMessage = "Learned CCs are removed and cleared CCs come back.";
    static constexpr const char* kResetAction = "Reset to default map";

    // The rows of the engine's live map.
    static std::vector<MidiSettingsRow> rows(OrvaneKit::OrvaneEngine& engine);
    static MidiSettingsRow row(const OrvaneKit::OrvaneMidiCcSlot& slot);
    // Whether the default map assigns the controller.
    static bool hasDefault(std::int64_t cc);

    // A row's button: its action on the engine, then the session's store and count.
    static void press(MidiLearnSession& session, const MidiSettingsRow& row);
    // The confirmed reset of the whole map.
    static void reset(MidiLearnSession& session);
};

} // namespace MirelumeApp
