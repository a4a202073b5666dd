// Controller input, the per-render tick with its glide, the change list and learn.
#include "MidiControllerMap.h"

#include <cmath>

namespace Orvane {

namespace {
constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;

bool bitSet(const uint64_t (&bits)[2], int cc) noexcept { return (bits[cc >> 6] >> (cc & 63)) & 1u; }
} // namespace

// Where one tick sends its values: the shell's callback for host addresses, the engine
// for its own three controls, nothing for any other target.
struct MidiControllerMap::Applier {
    ApplyFn fn;
    void* context;
    const InternalTargets& internal;

    void operator()(int target, float value) const noexcept {
        if (!std::isfinite(value)) return; // the host never sees a value that is not a number
        if (target < ORVE_MIDI_CC_TARGET_CLOUD_FEEDBACK)
            fn(context, target, value);
        else if (target <= ORVE_MIDI_CC_TARGET_REVERB_FREEZE)
            internal.apply(internal.context, target, value);
    }
};

MidiControllerMap::MidiControllerMap() noexcept { Reset(); }

void MidiControllerMap::SetApplyCallback(ApplyFn fn, void* context) noexcept {
    // Withdraw the old callback before its context changes, publish the new one last.
    applyFn_.store(nullptr, kRelease);
    applyContext_.store(context, kRelease);
    applyFn_.store(fn, kRelease);
}

void MidiControllerMap::SetChannel(int channel) noexcept {
    channel_ = (channel >= 0 && channel <= 15) ? channel : -1;
}

bool MidiControllerMap::OnControlChange(int channel, int cc, int value) noexcept {
    if (!validCc(cc) || applyFn_.load(kAcquire) == nullptr) return false;
    const int listening = channel_.load();
    if (listening >= 0 && channel != listening) return false;

    // Only the receiver that wins the exchange captures, so two controllers arriving at
    // once cannot both take one armed assignment.
    int32_t armed = learnWord_.load(kAcquire);
    if (armed != 0 && learnWord_.compare_exchange_strong(armed, 0, std::memory_order_acq_rel, kAcquire)) {
        const int32_t word =
            static_cast<int32_t>((static_cast<uint32_t>(armed) & 0xFFFFFFu) | kMidiCcAssignedBit);
        assign(cc, word, learnMin_.load(), learnMax_.load(), ORVE_MIDI_CC_LEARNED);
        learnCaptured_.store(cc, kRelease);
    }

    const int32_t word = slotWords_[cc].load(kAcquire);
    if (!MidiCcWordAssigned(word)) return false;
    slotValue_[cc] = ScaleMidiCcValue(MidiCcWordKind(word), slotMin_[cc].load(), slotMax_[cc].load(), value);
    const uint64_t bit = uint64_t{1} << (cc & 63);
    tickDirty_[cc >> 6].fetch_or(bit, kRelease);
    changeDirty_[cc >> 6].fetch_or(bit, kRelease);
    return true;
}

void MidiControllerMap::tick(int32_t frames, double sampleRate, const InternalTargets& internal) noexcept {
    const ApplyFn fn = applyFn_.load(kAcquire);
    if (!(sampleRate > 0.0) || frames <= 0 || fn == nullptr) return;
    const Applier applier{fn, applyContext_.load(kAcquire), internal};
    const float dt = static_cast<float>(frames / sampleRate);
    const float alpha = 1.0f - std::exp(-dt / kGlideTimeConstant);
    const uint64_t received[2] = {tickDirty_[0].exchange(0, kAcquire), tickDirty_[1].exchange(0, kAcquire)};

    for (int cc = 0; cc < kMidiCcCount; ++cc) {
        Smoother& s = smoothers_[cc];
        const int32_t word = slotWords_[cc].load(kAcquire);
        const bool assigned = MidiCcWordAssigned(word);
        const int target = MidiCcWordTarget(word);

        if (bitSet(received, cc)) {
            if (!assigned) {
                s.smoothing = false;
                continue;
            }
            const float v = slotValue_[cc];
            const bool continuous = MidiCcWordKind(word) == ORVE_MIDI_CC_CONTINUOUS;
            bool glide = false;
            if (!continuous || !s.seen || s.lastTarget != target) {
                s.lastTarget = static_cast<uint16_t>(target);
                s.seen = true;
            } else {
                glide = s.sinceChange < kFastMoveWindow;
            }
            s.target = v;
            s.sinceChange = 0.0f;
            if (glide) {
                s.smoothing = true;
                glideStep(cc, s, alpha, target, applier);
            } else {
                s.current = v;
                s.smoothing = false;
                applier(target, v);
            }
        } else if (s.smoothing) {
            if (assigned)
                glideStep(cc, s, alpha, target, applier);
            else
                s.smoothing = false;
        } else if (s.seen) {
            s.sinceChange += dt;
        }
    }
}

void MidiControllerMap::glideStep(int cc, Smoother& s, float alpha, int target,
                                  const Applier& applier) noexcept {
    // In double, like the scaling: the distance between two ends of a huge range overflows a float.
    const double current = s.current;
    s.current = static_cast<float>(current + (static_cast<double>(s.target) - current) * alpha);
    // Close enough for the range: land exactly on the target so the glide ends.
    const double tolerance =
        std::fabs(static_cast<double>(slotMax_[cc].load()) - static_cast<double>(slotMin_[cc].load())) *
        0.0001;
    // A value that is not a number never stays in the glide: it lands on the target at once.
    if (!std::isfinite(s.current) || tolerance >= std::fabs(static_cast<double>(s.target) - s.current)) {
        s.current = s.target;
        s.smoothing = false;
    }
    applier(target, s.current);
}

int MidiControllerMap::TakeChanges(CMidiCcChange* out, int capacity) noexcept {
    if (out == nullptr || capacity < 1) return 0;
    const uint64_t changed[2] = {changeDirty_[0].exchange(0, kAcquire),
                                 changeDirty_[1].exchange(0, kAcquire)};
    int count = 0;
    for (int cc = 0; cc < kMidiCcCount && count < capacity; ++cc) {
        if (!bitSet(changed, cc)) continue;
        const int32_t word = slotWords_[cc].load(kAcquire);
        if (!MidiCcWordAssigned(word)) continue;
        out[count++] = CMidiCcChange{static_cast<uint8_t>(cc), static_cast<uint16_t>(MidiCcWordTarget(word)),
                                     slotValue_[cc].load()};
    }
    return count;
}

uint8_t MidiControllerMap::Slot(int cc, bool* assigned, CMidiCcMapEntry* out) const noexcept {
    if (!validCc(cc)) {
        if (assigned) *assigned = false;
        return ORVE_MIDI_CC_DEFAULT;
    }
    const int32_t word = slotWords_[cc].load(kAcquire);
    const bool isAssigned = MidiCcWordAssigned(word);
    if (assigned) *assigned = isAssigned;
    if (out && isAssigned) {
        const int target = MidiCcWordTarget(word);
        *out = CMidiCcMapEntry{static_cast<uint8_t>(cc),      static_cast<uint8_t>(MidiCcWordKind(word)),
                               static_cast<uint16_t>(target), slotMin_[cc].load(),
                               slotMax_[cc].load(),           midiCcLabelForTarget(target)};
    }
    return slotStatus_[cc];
}

void MidiControllerMap::assign(int cc, int32_t word, float min, float max, uint8_t status) noexcept {
    // Unassign first and publish the word last, so a receiver never pairs a new word with
    // the old range.
    slotWords_[cc].store(0, kRelease);
    slotMin_[cc] = min;
    slotMax_[cc] = max;
    slotStatus_[cc] = status;
    slotWords_[cc].store(word, kRelease);
}

void MidiControllerMap::Learn(int cc, int target, int kind, float min, float max) noexcept {
    // A range that is not a number would feed non-finite values to the engine and never
    // finish a glide.
    if (!validCc(cc) || !std::isfinite(min) || !std::isfinite(max)) return;
    assign(cc, MidiCcWord(target, kind), min, max, ORVE_MIDI_CC_LEARNED);
}

void MidiControllerMap::Clear(int cc) noexcept {
    if (validCc(cc)) assign(cc, 0, 0.0f, 0.0f, ORVE_MIDI_CC_CLEARED);
}

void MidiControllerMap::Restore(int cc) noexcept {
    if (!validCc(cc)) return;
    const int row = midiCcIndexForCc(cc);
    if (row < 0) {
        assign(cc, 0, 0.0f, 0.0f, ORVE_MIDI_CC_DEFAULT);
        return;
    }
    const CMidiCcMapEntry& entry = kMidiCcMap[row];
    assign(cc, MidiCcWord(entry.target, entry.kind), entry.min, entry.max, ORVE_MIDI_CC_DEFAULT);
}

void MidiControllerMap::Reset() noexcept {
    for (int cc = 0; cc < kMidiCcCount; ++cc) Restore(cc);
}

void MidiControllerMap::ArmLearn(int target, int kind, float min, float max) noexcept {
    if (!std::isfinite(min) || !std::isfinite(max)) return;
    // The range must be in place before the word that lets a receiver take it.
    learnMin_ = min;
    learnMax_ = max;
    learnCaptured_.store(-1, kRelease);
    learnWord_.store(MidiCcWord(target, kind), kRelease);
}

} // namespace Orvane
