#pragma once
// Data of the animal voices: their controls, scripted calls and the interface every running model
// offers to the host that drives it.
#include "airway/network/AirwayNetwork.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vocalith::creatures {

// Two small integers carried with definitions and parameters; nothing here reads them.
struct Hints {
    int first = 0;
    int second = 0;
};

struct ParamDef {
    std::optional<double> smoothing; // time constant (s), floor 0.001; absent = 0.03
    Hints hints;
    std::string key;
    std::string caption;
    double min = 0.0;
    double max = 1.0;
    double default_value = 0.0;
    std::optional<std::string> unit;
    bool follows_pitch = false;    // a call's value is multiplied by the call's pitch factor
    std::optional<bool> geometric; // smoothing moves geometrically between positive values
};

// How a key's value is reached from the previous key of the same target.
enum class Ramp { Linear, Geometric, Step };

struct CallKey {
    std::vector<std::pair<std::string, double>> assignments;
    double time = 0.0; // s from the start of the call
    Ramp ramp = Ramp::Linear;
};

// What an assignment name refers to.
struct CallTarget {
    enum class Kind { Gate, Param, Ignored };
    Kind kind = Kind::Ignored;
    std::size_t param = 0; // parameter index when kind is Param

    bool operator==(const CallTarget&) const = default;
};

// One target's keys in time order (built once, read on the audio thread).
struct CallTrack {
    struct Point {
        double time = 0.0;
        double value = 0.0;
        Ramp ramp = Ramp::Linear;
    };
    CallTarget target;
    std::vector<Point> points;
};

struct CallDef {
    std::optional<double> pitch; // reference pitch (Hz)
    std::vector<CallKey> keys;
    std::string key;
    std::string name;
    std::string description;

    // Resolved data, filled by `resolved`.
    std::vector<CallTarget> targets;   // distinct targets in first-use order
    std::vector<std::size_t> animated; // parameters the call animates, in first-use order
    std::vector<bool> animates;        // per parameter
    std::vector<CallTrack> tracks;     // one per gate or parameter target
    double last_time = 0.0;            // latest key time
};

// (source name, activity 0 … 1) as reported by `CreatureSim::source_state`.
struct SourceLevel {
    std::string_view name;
    double activity = 0.0;
};

// A tube exposed for level metering.
struct NamedTube {
    std::string_view name;
    Tube tube;
};

// A running animal voice. Construction allocates; `control`, `sample` and `source_state` (given a
// list with room for the model's sources) do not.
class CreatureSim {
public:
    virtual ~CreatureSim() = default;

    virtual const AirwayNetwork& net() const = 0;
    virtual AirwayNetwork& net_mut() = 0;
    virtual std::span<const NamedTube> tubes() const = 0;
    // Applies the smoothed parameter values (registry order), the gate level 0 … 1 and the
    // duration of the coming block (s). A list shorter than the model's parameters is ignored.
    virtual void control(std::span<const double> values, double gate, double block_seconds) = 0;
    // One network sample, before `gain`.
    virtual double sample() = 0;
    virtual double gain() const = 0;
    virtual void source_state(std::vector<SourceLevel>& out) const = 0;
    // Impulse hook; no model uses it.
    virtual void trigger(std::size_t target, double value) {
        (void)target;
        (void)value;
    }
};

using CreateFn = std::unique_ptr<CreatureSim> (*)(double sample_rate);

struct CreatureDef {
    std::optional<std::pair<double, double>> envelope; // (attack s, release s); absent = defaults
    std::vector<ParamDef> params;
    std::vector<CallDef> calls;
    std::string key;
    std::string name;
    std::string species;
    std::string description;
    std::string usage;
    CreateFn create = nullptr;
    Hints hints;

    // Index of the parameter or call with this key, if any.
    std::optional<std::size_t> param_index(std::string_view key) const;
    std::optional<std::size_t> call_index(std::string_view key) const;
};

inline constexpr double kDefaultAttack = 0.012;
inline constexpr double kDefaultRelease = 0.06;
inline constexpr double kDefaultSmoothing = 0.03;
inline constexpr double kSmoothingFloor = 0.001;

// Resolves every call's assignment names against the definition's parameters and builds the
// per-target key tracks. Names other than "gate" and a parameter key are ignored.
CreatureDef resolved(CreatureDef def);

} // namespace vocalith::creatures
