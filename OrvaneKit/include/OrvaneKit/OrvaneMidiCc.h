#pragma once
// The kit's face of the engine's MIDI controller map: the default rows, the live slots with their
// names and range labels, the rule that mirrors a controller value into a patch, and the two
// stored settings (receive channel and learned/cleared overrides). The engine owns the map itself.
#include "OrvaneKit/OrvaneParamSpec.h"
#include "OrvaneKit/OrvanePresetParams.h"

#include <foundation/PreferenceSuite.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace OrvaneKit {

struct OrvaneMidiCcEntry {
    enum class Curve { linear, stepped, toggle }; // the engine's kinds 0, 1, 2

    struct Target {
        enum class Kind { parameter, cloudFeedback, cloudFreeze, reverbFreeze };

        Kind kind = Kind::parameter;
        OrvaneParamAddress address{}; // for parameter targets only

        static Target parameter(OrvaneParamAddress a) { return {Kind::parameter, a}; }
        static Target cloudFeedback() { return {Kind::cloudFeedback, {}}; }
        static Target cloudFreeze() { return {Kind::cloudFreeze, {}}; }
        static Target reverbFreeze() { return {Kind::reverbFreeze, {}}; }
        // The engine's target number: a host address, or 1000..1002 for the engine controls.
        static std::optional<Target> fromEngine(int target);

        std::string displayName() const;
        bool operator==(const Target& o) const {
            return kind == o.kind && (kind != Kind::parameter || address == o.address);
        }
    };

    std::int64_t index = 0; // row of the engine's default map
    std::int64_t cc = 0;
    Curve curve = Curve::linear;
    Target target;
    float min = 0.0f;
    float max = 0.0f;
    std::string name; // the engine's label, empty without one

    static Curve curveFromEngine(int kind);
    // "0…1", "0…4, 5 steps", "off / on (≥ 64)".
    static std::string rangeLabel(Curve curve, float min, float max);
    std::string rangeLabel() const { return rangeLabel(curve, min, max); }
    bool operator==(const OrvaneMidiCcEntry&) const = default;
};

struct OrvaneMidiCcSlot {
    enum class Kind { standard, learned, cleared };

    std::int64_t cc = 0;
    Kind kind = Kind::standard;
    std::optional<OrvaneMidiCcEntry::Target> target; // none when cleared
    OrvaneMidiCcEntry::Curve curve = OrvaneMidiCcEntry::Curve::linear;
    float min = 0.0f;
    float max = 0.0f;

    std::string name() const; // "Not mapped" without a target
    std::string rangeLabel() const;
    bool operator==(const OrvaneMidiCcSlot&) const = default;
};

struct OrvaneMidiCcChange {
    std::int64_t cc = 0;
    OrvaneMidiCcEntry::Target target;
    float value = 0.0f;
    bool operator==(const OrvaneMidiCcChange&) const = default;
};

struct OrvaneMidiCcMap {
    OrvaneMidiCcMap() = delete;

    // The engine's default rows, read once per process; rows with unknown targets are left out.
    static const std::vector<OrvaneMidiCcEntry>& entries();
    // Mirrors a controller value into the patch field of a learnable address. False, patch
    // unchanged, for other addresses, a rounded field given a non-finite value, or a head whose
    // list is too short.
    static bool write(OrvaneParamAddress address, float value, OrvanePresetParams& patch);
    static bool isLearnable(OrvaneParamAddress address);
    // (curve code, min, max) that learn arms for the address: 1 indexed, 2 boolean, else 0.
    static std::tuple<int, float, float> learnRow(OrvaneParamAddress address);
};

// The receive channel: -1 any, 0..15 one channel; any other stored integer reads as -1.
struct OrvaneMidiCcChannelSetting {
    static constexpr std::string_view key = "qv.midi.ccChannel";
    static std::int64_t stored(const std::shared_ptr<foundation::PreferenceSuite>& prefs = nullptr);
    static void setStored(std::int64_t channel,
                          const std::shared_ptr<foundation::PreferenceSuite>& prefs = nullptr);
};

// The engine's override text of learned and cleared controllers; empty when absent.
struct OrvaneMidiCcOverridesSetting {
    static constexpr std::string_view key = "qv.midi.ccOverrides";
    static std::string stored(const std::shared_ptr<foundation::PreferenceSuite>& prefs = nullptr);
    static void setStored(const std::string& text,
                          const std::shared_ptr<foundation::PreferenceSuite>& prefs = nullptr);
};

} // namespace OrvaneKit
