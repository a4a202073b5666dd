// The engine object's controller map and learn members.
#include "OrvaneKit/OrvaneEngine.h"

#include <orvane_midi_cc.h>

#include <array>
#include <limits>

namespace OrvaneKit {

namespace {
constexpr int kControllers = 128;

// Refuses a value outside int instead of letting it wrap: 4294967303 would otherwise become 7 and
// address an unrelated controller.
std::optional<int> asInt(std::int64_t v) {
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(v);
}
} // namespace

std::vector<OrvaneMidiCcChange> OrvaneEngine::takeMidiCcChanges() {
    std::array<CMidiCcChange, kControllers> records{};
    const int n = orve_midi_cc_take_changes(handle_, records.data(), kControllers);
    std::vector<OrvaneMidiCcChange> changes;
    for (int i = 0; i < n && i < kControllers; ++i) {
        const CMidiCcChange& r = records[static_cast<std::size_t>(i)];
        // A change whose target cannot be translated is dropped, so the list may be shorter than
        // the count the engine returned.
        if (const auto target = OrvaneMidiCcEntry::Target::fromEngine(r.target)) {
            changes.push_back({r.cc, *target, r.value});
        }
    }
    return changes;
}

std::vector<OrvaneMidiCcSlot> OrvaneEngine::midiCcSlots() {
    std::vector<OrvaneMidiCcSlot> slots;
    for (int cc = 0; cc < kControllers; ++cc) {
        bool assigned = false;
        CMidiCcMapEntry row{};
        const std::uint8_t state = orve_midi_cc_slot(handle_, cc, &assigned, &row);
        if (state == ORVE_MIDI_CC_CLEARED) {
            // A cleared controller is listed only if the map has a row for it. It carries no
            // target and an empty range, as there is no assignment to describe.
            if (orve_midi_cc_map_index_for_cc(cc) >= 0) {
                slots.push_back({cc, OrvaneMidiCcSlot::Kind::cleared, std::nullopt,
                                 OrvaneMidiCcEntry::Curve::linear, 0.0f, 0.0f});
            }
            continue;
        }
        if (!assigned) {
            continue;
        }
        // An assigned controller with an untranslatable target is left out, so a learned or
        // standard slot in the list has a target.
        const auto target = OrvaneMidiCcEntry::Target::fromEngine(row.target);
        if (!target) {
            continue;
        }
        slots.push_back({cc,
                         state == ORVE_MIDI_CC_LEARNED ? OrvaneMidiCcSlot::Kind::learned
                                                       : OrvaneMidiCcSlot::Kind::standard,
                         target, OrvaneMidiCcEntry::curveFromEngine(row.kind), row.min, row.max});
    }
    return slots;
}

bool OrvaneEngine::armMidiLearn(OrvaneParamAddress address) {
    // A refusal returns before the engine is called, so whatever was armed earlier stays as it
    // was.
    if (!OrvaneMidiCcMap::isLearnable(address)) {
        return false;
    }
    const auto [code, min, max] = OrvaneMidiCcMap::learnRow(address);
    orve_midi_cc_learn_arm(handle_, static_cast<int>(rawValue(address)), code, min, max);
    return true;
}

void OrvaneEngine::cancelMidiLearn() { orve_midi_cc_learn_cancel(handle_); }

std::optional<std::int64_t> OrvaneEngine::takeMidiLearned() {
    const int cc = orve_midi_cc_learn_take(handle_);
    return cc < 0 ? std::nullopt : std::optional<std::int64_t>(cc);
}

void OrvaneEngine::clearMidiCc(std::int64_t cc) {
    if (const auto c = asInt(cc)) {
        orve_midi_cc_clear(handle_, *c);
    }
}

void OrvaneEngine::restoreMidiCc(std::int64_t cc) {
    if (const auto c = asInt(cc)) {
        orve_midi_cc_restore(handle_, *c);
    }
}

void OrvaneEngine::resetMidiCcMap() { orve_midi_cc_reset(handle_); }

std::string OrvaneEngine::midiCcOverrides() {
    // The first call passes no buffer and serves only to learn the length. For a length of 20 the
    // buffer gets 21 bytes, the last for the terminator, and the second call fills it.
    const int n = orve_midi_cc_overrides_encode(handle_, nullptr, 0);
    if (n <= 0) {
        return {};
    }
    std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
    const int written = orve_midi_cc_overrides_encode(handle_, buffer.data(), n + 1);
    // Cuts the terminator off and bounds the second result to 0..n, so a failed or shorter
    // encoding cannot leave stray zero bytes in the text.
    buffer.resize(static_cast<std::size_t>(std::clamp(written, 0, n)));
    // The engine writes ASCII; anything else is replaced so the text stays valid UTF-8.
    std::string text;
    for (char c : buffer) {
        if (static_cast<unsigned char>(c) < 0x80) {
            text.push_back(c);
        } else {
            // One replaced byte becomes the three bytes of U+FFFD, so the text can end up longer
            // than the buffer.
            text += "\xEF\xBF\xBD";
        }
    }
    return text;
}

void OrvaneEngine::setMidiCcOverrides(std::string_view text) {
    // The decoder takes a C string, and a string_view need not end in a zero.
    const std::string terminated(text);
    orve_midi_cc_overrides_decode(handle_, terminated.c_str());
}

std::int64_t OrvaneEngine::midiCcChannel() { return orve_midi_cc_get_channel(handle_); }

void OrvaneEngine::setMidiCcChannel(std::int64_t channel) {
    // A channel that does not fit an int is passed as -1, the same fallback that
    // OrvaneMIDIInput::setCcChannel uses.
    orve_midi_cc_set_channel(handle_, asInt(channel).value_or(-1));
}

} // namespace OrvaneKit
