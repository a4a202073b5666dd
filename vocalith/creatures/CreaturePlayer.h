#pragma once
// Drives one running animal voice the way the engine's creature mode does: per block of at most
// 128 samples it plays the current call, smooths every parameter toward its target, moves the gate
// envelope, applies the controls and renders the samples.
#include "creatures/CreatureTypes.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace vocalith::creatures {

class CreaturePlayer {
public:
    static constexpr std::size_t kMaxBlock = 128;
    // A call ends this long after its last key.
    static constexpr double kCallTail = 0.05;

    // Settling at construction: silent blocks until the output stays below this level for the
    // quiet time, at most the maximum time.
    static constexpr float kSettleLevel = 3e-5f;
    static constexpr double kSettleQuietSeconds = 0.05;
    static constexpr double kSettleMaxSeconds = 1.0;

    // Builds the model through `def.create` (allocates) and lets its start-up transient ring out
    // with the gate closed. `def` must outlive the player; the registry's definitions live for the
    // whole program.
    CreaturePlayer(const CreatureDef& def, double sample_rate);

    // Writes n samples, at most `kMaxBlock` per control block. Non-finite samples become 0.
    // Allocation-free.
    void render(float* out, std::size_t n);

    // The host's value of a parameter, clamped to its range; a non-finite value or an unknown
    // index is ignored.
    void set_param(std::size_t index, double value);
    // Host gate, 0 … 1 (clamped; non-finite ignored).
    void set_gate(double gate);

    // Starts a call from its beginning, replacing any call in progress; the pitch factor scales
    // its values of pitch-following parameters (non-finite or non-positive counts as 1). Returns
    // false for an unknown call.
    bool start_call(std::size_t call, double pitch_factor = 1.0);
    // Ends the call at once; its parameters return to the host's values.
    void stop_call();

    const CreatureDef& def() const { return *def_; }
    CreatureSim& sim() { return *sim_; }
    const CreatureSim& sim() const { return *sim_; }
    double sample_rate() const { return sample_rate_; }

    double host_value(std::size_t i) const { return i < host_.size() ? host_[i] : 0.0; }
    double target(std::size_t i) const { return i < target_.size() ? target_[i] : 0.0; }
    // Smoothed value, as last given to the model.
    double value(std::size_t i) const { return i < value_.size() ? value_[i] : 0.0; }
    std::span<const double> values() const { return value_; }
    double gate() const { return gate_; }
    double call_gate() const { return call_gate_; }
    double envelope() const { return envelope_; }
    bool call_active() const { return call_ != nullptr; }
    double call_time() const { return call_time_; }

    void source_state(std::vector<SourceLevel>& out) const { sim_->source_state(out); }

private:
    void settle();
    void render_block(float* out, std::size_t n);
    void apply_call();
    void smooth(double seconds);

    const CreatureDef* def_;
    std::unique_ptr<CreatureSim> sim_;
    double sample_rate_;
    double attack_, release_;
    std::vector<double> host_, target_, value_;

    const CallDef* call_ = nullptr;
    double call_time_ = 0.0;
    double pitch_factor_ = 1.0;
    double call_gate_ = 0.0;

    double gate_ = 0.0;
    double envelope_ = 0.0;
};

// Value of a key track at time t (s into the call): the latest key at or before t, ramped toward
// the next key as that key's ramp says. Empty before the track's first key.
std::optional<double> track_value(const CallTrack& track, double t);

} // namespace vocalith::creatures
