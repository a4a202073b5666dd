/*
 * Turns the engine's controller slots into display rows, and a row's button press back into an
 * engine call. Rows are copies taken at one moment, so a press or a reset leaves those already
 * handed out stale until rows is called again. Both edits end in the session's mapChanged, which
 * has to come after the engine call because it stores the override text the engine holds by then.
 */
#include "model/MidiSettingsModel.h"

#include <algorithm>

namespace MirelumeApp {

using OrvaneKit::OrvaneMidiCcSlot;

bool MidiSettingsModel::hasDefault(std::int64_t cc) {
    const auto& entries = OrvaneKit::OrvaneMidiCcMap::entries();
    return std::any_of(entries.begin(), entries.end(), [cc](const auto& e) { return e.cc == cc; });
}

MidiSettingsRow MidiSettingsModel::row(const OrvaneMidiCcSlot& slot) {
    MidiSettingsRow r;
    r.cc = slot.cc;
    r.kind = slot.kind;
    r.ccText = "CC " + std::to_string(slot.cc);
    r.name = slot.name();
    switch (slot.kind) {
        case OrvaneMidiCcSlot::Kind::standard:
            r.detail = slot.rangeLabel();
            r.button = "Clear";
            r.action = MidiSettingsRow::Action::clear;
            break;
        case OrvaneMidiCcSlot::Kind::learned:
            r.detail = "learned \u00b7 " + slot.rangeLabel();
            // Only the label depends on the default map; a learned row carries the restore action
            // under either text.
            r.button = hasDefault(slot.cc) ? "Default" : "Clear";
            r.action = MidiSettingsRow::Action::restore;
            break;
        case OrvaneMidiCcSlot::Kind::cleared:
            r.detail = "cleared";
            r.button = "Restore";
            r.action = MidiSettingsRow::Action::restore;
            break;
    }
    return r;
}

std::vector<MidiSettingsRow> MidiSettingsModel::rows(OrvaneKit::OrvaneEngine& engine) {
    const auto slots = engine.midiCcSlots();
    std::vector<MidiSettingsRow> out;
    out.reserve(slots.size());
    for (const auto& slot : slots) out.push_back(row(slot));
    return out;
}

void MidiSettingsModel::press(MidiLearnSession& session, const MidiSettingsRow& row) {
    // The action decides, not the label: a learned row reading "Clear" still takes the restore
    // branch.
    if (row.action == MidiSettingsRow::Action::clear)
        session.engine().clearMidiCc(row.cc);
    else
        session.engine().restoreMidiCc(row.cc);
    session.mapChanged();
}

void MidiSettingsModel::reset(MidiLearnSession& session) {
    session.engine().resetMidiCcMap();
    session.mapChanged();
}

} // namespace MirelumeApp
