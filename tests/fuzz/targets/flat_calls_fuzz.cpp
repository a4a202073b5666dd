// A random sequence of flat calls, as an editor, a host and a preset loader together might make
// them: every engine setter and getter with plain arguments, tables, texts, modulation records,
// telemetry copies, tuning objects and factory presets, with renders in between. Every render
// must give finite samples of magnitude at most 1, and no controller value that is not a number
// may reach the host. One engine lives across inputs and is prepared afresh for each, mostly at
// a rate without sung voices (cheap), one input in 32 at 48 kHz with them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "include/orvt_tuning.h"
#include "include/qv_factory_presets.h"
#include "orvane.h"

namespace {

// The engine is created and prepared with this block size, yet Render may ask for more frames than
// this in one call, so buffers must not be sized from it.
constexpr int32_t kMaxBlock = 256;

// The engine calls this through the hook set at its creation, so a bad value aborts inside the
// call that produced it. Infinities are refused as well as NaN.
void RequireFinite(void*, int, float value) {
    if (!std::isfinite(value)) std::abort();
}

// The comparisons are negated on purpose: NaN <= 1.0f is false, so NaN aborts too, which a plain
// "> 1.0f" test would let through. Samples past frames are left over from earlier renders and are
// not looked at.
void RequireAudio(const std::vector<float>& left, const std::vector<float>& right, int frames) {
    for (int i = 0; i < frames; ++i)
        if (!(std::fabs(left[static_cast<std::size_t>(i)]) <= 1.0f) ||
            !(std::fabs(right[static_cast<std::size_t>(i)]) <= 1.0f))
            std::abort();
}

using ScalarCall = void (*)(OrvaneEngine*, FuzzInput&);

// Each entry of the included list becomes a captureless lambda, which converts to a ScalarCall
// pointer. Its arguments may use e and in by name, the trailing comma separates the array
// elements, and the casts quiet unused inputs and results.
#define CALL(name, ...) [](OrvaneEngine* e, FuzzInput& in) { (void)in, (void)name(__VA_ARGS__); },
// Position in this table decides which call an input reaches, so adding, removing or reordering
// entries changes what a saved input does.
const ScalarCall kScalarCalls[] = {
#include "flat_scalar_calls.inc"
};
#undef CALL
// Taken from the array itself and used as the modulus when a call is picked, so the index stays in
// range however long the list grows.
constexpr std::size_t kScalarCallCount = sizeof(kScalarCalls) / sizeof(kScalarCalls[0]);

// One instance serves all inputs and is not cleared between them. Its array sizes are the limits
// that the counts in Render and OtherCall are clamped to, so shrinking one means lowering its
// clamp as well.
struct Scratch {
    std::vector<float> in = std::vector<float>(1024);
    std::vector<float> thruL = std::vector<float>(1024), thruR = std::vector<float>(1024);
    std::vector<float> left = std::vector<float>(1024), right = std::vector<float>(1024);
    std::vector<float> values = std::vector<float>(256);
    std::vector<uint8_t> bytes = std::vector<uint8_t>(256);
    OrvaneScopePointC scope[256];
    OrvaneGrainSnapshotC grains[128];
    OrvaneVoiceSnapshotC voices[16];
    OrvaneLoopTapC taps[64];
    OrvaneSpliceEventC splices[64];
    CMidiOutEvent midi[128];
    CMidiCcChange changes[128];
    char text[4096];
};

// Spends just two floats of input whatever the length: even samples get b and odd ones a, so a =
// 0.5 and b = -1 give -1, 0.5, -1, 0.5.
void FillSignal(FuzzInput& in, std::vector<float>& buffer, int frames) {
    const float a = in.Float(), b = in.Float();
    for (int i = 0; i < frames; ++i) buffer[static_cast<std::size_t>(i)] = (i & 1) ? a : b;
}

// Renders use a budget of frames per input, so the target runs thousands of inputs a second.
constexpr int kFrameBudget = 384;

void Render(OrvaneEngine* e, FuzzInput& in, Scratch& s, int& budget) {
    const uint8_t kind = in.Byte() % 4;
    // One byte gives 1 to 96 frames, and another equal to 255 adds 256, for at most 352. A length
    // byte of 200 gives 1 + 200 % 96 = 9 frames, or 265 with the addition, before the remaining
    // budget caps it.
    const int frames = std::min(1 + in.Byte() % 96 + (in.Byte() == 255 ? kMaxBlock : 0), budget);
    // With the budget spent, the call ends here, having used up its kind and length bytes but
    // drawn no signal.
    if (frames < 1) return;
    budget -= frames;
    FillSignal(in, s.in, frames);
    FillSignal(in, s.thruL, frames);
    FillSignal(in, s.thruR, frames);
    const float* exciter = in.Bool() ? s.in.data() : nullptr;
    switch (kind) {
        case 0:
            orve_render(e, exciter, s.left.data(), s.right.data(), frames);
            break;
        case 1:
            orve_render_ex(e, exciter, s.thruL.data(), s.thruR.data(), s.left.data(), s.right.data(), frames);
            break;
        case 2:
            orve_render_fx(e, exciter, s.thruL.data(), s.thruR.data(), s.left.data(), s.right.data(), frames);
            break;
        // The same call as kind 2 but with a null right input, so the one-sided case is reached
        // too.
        default:
            orve_render_fx(e, exciter, s.thruL.data(), nullptr, s.left.data(), s.right.data(), frames);
            break;
    }
    RequireAudio(s.left, s.right, frames);
    orve_drain_midi_out(e, s.midi, 128);
}

// The tables are filled before the call is chosen, so the input holds a count, that many floats,
// that many bytes and then the selector, even for calls that use no table.
void OtherCall(OrvaneEngine* e, OrvtTuning* tuning, FuzzInput& in, Scratch& s) {
    const int n = in.Byte();
    for (int i = 0; i < n && i < 256; ++i) s.values[static_cast<std::size_t>(i)] = in.Float();
    for (int i = 0; i < n && i < 256; ++i) s.bytes[static_cast<std::size_t>(i)] = in.Byte();
    const int count = std::min(n, 256);
    switch (in.Byte() % 24) {
        case 0:
            orve_layer_set_note_table(e, s.bytes.data(), count);
            break;
        case 1:
            orve_layer_set_freq_table(e, s.values.data(), count);
            break;
        case 2:
            orve_auto_set_note_table(e, s.bytes.data(), count);
            break;
        case 3:
            orve_auto_set_freq_table(e, s.values.data(), count);
            break;
        case 4:
            orve_set_tuning_ladder(e, s.values.data(), count);
            break;
        case 5:
            // One array serves as two tables of equal length: a count of 7 passes values 0 to 2
            // and 3 to 5, and leaves the last unused.
            orve_set_sync_snap_table(e, in.Int(), s.values.data(), s.values.data() + count / 2, count / 2);
            break;
        case 6:
            orve_sync_snap_debug(e, in.Int(), in.Float());
            break;
        case 7:
            orve_set_voice_sim_words(e, in.Text(120).c_str());
            break;
        case 8:
            orve_midi_cc_overrides_decode(e, in.Text(200).c_str());
            break;
        case 9:
            // The mask keeps the capacity between 0 and 4095 even for a negative draw (-1 gives
            // 4095), so it fits the text buffer.
            orve_midi_cc_overrides_encode(e, s.text, std::min(in.Int() & 0xFFF, 4096));
            break;
        case 10:
            orve_midi_cc_take_changes(e, s.changes, 128);
            break;
        case 11:
            orve_midi_cc_in(e, in.Int(), in.Int(), in.Int());
            break;
        case 12: {
            OrvaneModSlotC slot{};
            slot.type = in.Int();
            slot.shape = in.Int();
            slot.sync = in.Int();
            slot.rateHz = in.Float();
            slot.divisionBeats = in.Float();
            slot.bipolar = in.Int();
            slot.euHits = in.Int();
            slot.euSteps = in.Int();
            slot.euRotation = in.Int();
            slot.euMorph = in.Float();
            // Drawn without a limit, so it can disagree with the four routes filled below or be
            // negative.
            slot.routeCount = in.Int();
            for (int k = 0; k < 4; ++k) {
                slot.targets[k] = in.Int();
                slot.depths[k] = in.Float();
            }
            orve_mod_set_slot(e, in.Int(), &slot);
            break;
        }
        case 13: {
            float phase = 0.0f, value = 0.0f;
            orve_mod_read_telemetry(e, in.Int(), &phase, &value);
            orve_mod_read_target_values(e, s.values.data(), count);
            orve_mod_read_target_active(e, s.bytes.data(), count);
            break;
        }
        case 14: {
            const int capacity = count;
            // All seven copies write over the same array; only the writing is exercised, and the
            // points are not read.
            orve_copy_scope_frame(e, s.scope, capacity);
            orve_copy_scope_dry_frame(e, s.scope, capacity);
            orve_copy_exciter_scope_frame(e, s.scope, capacity);
            orve_copy_cloud_scope_frame(e, s.scope, capacity);
            orve_copy_res_a_scope_frame(e, s.scope, capacity);
            orve_copy_res_b_scope_frame(e, s.scope, capacity);
            orve_copy_reverb_scope_frame(e, s.scope, capacity);
            break;
        }
        case 15:
            orve_copy_grain_snapshot(e, s.grains, std::min(count, 128));
            orve_copy_voice_snapshot(e, s.voices, std::min(count, 16));
            orve_copy_loop_telemetry(e, s.taps, std::min(count, 64));
            orve_copy_splice_events(e, s.splices, std::min(count, 64));
            orve_copy_cloud_waveform(e, s.values.data(), count);
            orve_voice_sim_telemetry(e, s.values.data(), count);
            break;
        case 16:
            // The tuning object outlives the input and is not reset, so a failure in the tuning
            // calls can depend on what earlier inputs loaded.
            orvt_tuning_set_equal_temperament(tuning, in.Int());
            break;
        case 17:
            orvt_tuning_load_scala(tuning, in.Text(400).c_str());
            break;
        case 18:
            orvt_tuning_set_key(tuning, in.Int(), in.Double());
            break;
        case 19:
            if (!std::isfinite(orvt_tuning_fractional_midi_for_degree(tuning, in.Int()))) std::abort();
            break;
        case 20: {
            // Drawn once so that all the lookups below ask about the same preset, whether or not
            // the number is a valid one.
            const int preset = in.Int();
            (void)qv_factory_preset_name(preset);
            (void)qv_factory_preset_group(preset);
            (void)qv_factory_preset_param(preset, in.Int());
            (void)qv_factory_preset_head_position(preset, in.Int());
            (void)qv_factory_preset_reference_json(preset);
            break;
        }
        case 21:
            orve_lfo_eval_series(in.Int(), s.values.data(), count, in.Float(), in.Double(), in.Double());
            break;
        case 22:
            orve_midi_cc_learn(e, in.Int(), in.Int(), in.Int(), in.Float(), in.Float());
            break;
        // Only selector 23 lands here; a new case needs a larger modulus in the switch as well.
        default:
            orve_midi_cc_learn_arm(e, in.Int(), in.Int(), in.Float(), in.Float());
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static OrvaneEngine* engine = [] {
        OrvaneEngine* e = orve_create(kMaxBlock, 16000.0);
        orve_midi_cc_set_apply(e, RequireFinite, nullptr);
        return e;
    }();
    static OrvtTuning* tuning = orvt_tuning_create();
    static Scratch scratch;
    if (engine == nullptr) std::abort();

    FuzzInput in(data, size);
    // Prepared afresh: one input's ringing notes and tails never reach the next one.
    orve_prepare(engine, (in.Byte() & 31) == 0 ? 48000.0 : 16000.0, kMaxBlock);
    int budget = kFrameBudget;
    for (int step = 0; step < 64 && !in.AtEnd(); ++step) {
        // Of the 256 values, 32 render, 16 go to OtherCall and 208 make a scalar call. The last
        // kind joins this byte with the next one, so 48 then 5 gives 12293, which is reduced
        // modulo the table size.
        const uint8_t what = in.Byte();
        if (what < 32)
            Render(engine, in, scratch, budget);
        else if (what < 48)
            OtherCall(engine, tuning, in, scratch);
        else
            kScalarCalls[(static_cast<std::size_t>(what) << 8 | in.Byte()) % kScalarCallCount](engine, in);
    }
    // Guarantees a closing render even when the loop has spent everything, so the effect of the
    // last calls is still checked. An input can therefore render up to 384 + 64 = 448 frames.
    budget = std::max(budget, 64);
    Render(engine, in, scratch, budget);
    return 0;
}
