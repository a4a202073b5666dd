/*
 * Keeps a plug-in's state in plain members and answers the port from them. A port call is logged
 * first, with the arguments as given, and only then checked and carried out, so refused calls show
 * up in the log too. The test's own setters and getters work on the same members without logging.
 * Parameter values come in by two ways, marked host-dirty or quietly, and storing an editor
 * document clears those marks.
 */
#include "model/FakePluginPort.h"

#include "ParamTable.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace MirelumeTest {

using MirelumeApp::kHostParamCount;
using MirelumeApp::kMaxEditorStateBytes;

namespace {

// Gives the shortest text that reads back as the same value of type T. Keeping the type matters:
// the float 0.1 prints as 0.1, but widened to double it would print as 0.10000000149011612.
// `to_chars` writes no terminator, so the end comes from `result.ptr`.
template <class T> std::string number(T value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Real addresses change from run to run; a fixed letter lets tests compare whole call texts.
std::string pointer(const void* p) { return p ? "p" : "null"; }

} // namespace

std::string FakePluginPort::Call::text() const {
    std::string out = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + args[i];
    return out + ")";
}

FakePluginPort::FakePluginPort() {
    // The loop below walks both tables with one index, so their sizes must agree; a mismatch stops
    // the build.
    static_assert(qvbrain::kParamCount == static_cast<int>(kHostParamCount));
    for (unsigned i = 0; i < kHostParamCount; ++i) values_[i] = qvbrain::kParams[i].defaultValue;
}

std::vector<std::string> FakePluginPort::callTexts() const {
    std::vector<std::string> out;
    for (const Call& c : calls_) out.push_back(c.text());
    return out;
}

// Returns copies, so the result stays valid after more calls are logged or the log is cleared.
std::vector<FakePluginPort::Call> FakePluginPort::callsTo(std::string_view name) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.name == name) out.push_back(c);
    return out;
}

void FakePluginPort::record(const char* name, void* plugin, std::vector<std::string> args) {
    // The plug-in goes in front, so the logged arguments keep the order of the call.
    args.insert(args.begin(), pointer(plugin));
    calls_.push_back({name, std::move(args)});
}

// ---- the test's hands ----

void FakePluginPort::setHostParamValue(unsigned index, double value) {
    if (index >= kHostParamCount) return;
    values_[index] = value;
    // Set even when the value is unchanged, and it stays set until `storeEditorState` clears it.
    dirty_[index] = true;
}

void FakePluginPort::setParamValueQuietly(unsigned index, double value) {
    // Leaves the dirty bit as it was: an earlier host change stays marked.
    if (index < kHostParamCount) values_[index] = value;
}

double FakePluginPort::paramMin(unsigned index) const {
    return index < kHostParamCount ? qvbrain::kParams[index].minValue : 0.0;
}
double FakePluginPort::paramMax(unsigned index) const {
    return index < kHostParamCount ? qvbrain::kParams[index].maxValue : 0.0;
}
double FakePluginPort::paramDefault(unsigned index) const {
    return index < kHostParamCount ? qvbrain::kParams[index].defaultValue : 0.0;
}

void FakePluginPort::setBlockStats(std::uint64_t blocks, std::uint64_t overruns, double sampleRate,
                                   std::int32_t frames) {
    blocks_ = blocks;
    overruns_ = overruns;
    lastSampleRate_ = sampleRate;
    lastBlockFrames_ = frames;
}

// ---- the port ----

bool FakePluginPort::isHostedFormat(void* plugin) {
    record("qv_is_hosted_format", plugin);
    return plugin && hosted_;
}

int FakePluginPort::getMidiCcEnabled(void* plugin) {
    record("qv_get_midi_cc_enabled", plugin);
    if (!plugin) return 0;
    // Outside the hosted format the answer is 1 whatever the flag says; hosted, the flag decides.
    return !hosted_ || midiCc_ ? 1 : 0;
}

void FakePluginPort::setMidiCcEnabled(void* plugin, int on) {
    record("qv_set_midi_cc_enabled", plugin, {number(on)});
    // Outside the hosted format the call is logged but the flag keeps its value.
    if (plugin && hosted_) midiCc_ = on != 0;
}

int FakePluginPort::getExciterModeShadow(void* plugin) {
    record("qv_get_exciter_mode_shadow", plugin);
    return plugin ? exciterMode_ : 0;
}

void FakePluginPort::setExciterModeShadow(void* plugin, int mode) {
    record("qv_set_exciter_mode_shadow", plugin, {number(mode)});
    if (plugin) exciterMode_ = mode;
}

void FakePluginPort::setExciterSlotAKindShadow(void* plugin, int kind) {
    record("qv_set_exciter_slot_a_kind_shadow", plugin, {number(kind)});
    if (plugin) slotAKind_ = kind;
}

void FakePluginPort::setExciterSlotBKindShadow(void* plugin, int kind) {
    record("qv_set_exciter_slot_b_kind_shadow", plugin, {number(kind)});
    if (plugin) slotBKind_ = kind;
}

float FakePluginPort::getToResonatorSend(void* plugin) {
    record("qv_get_to_resonator_send", plugin);
    return plugin ? toResonator_ : 0.0f;
}

void FakePluginPort::setToResonatorSend(void* plugin, float send) {
    record("qv_set_to_resonator_send", plugin, {number(send)});
    if (plugin) toResonator_ = send;
}

float FakePluginPort::getToParticlesSend(void* plugin) {
    record("qv_get_to_particles_send", plugin);
    return plugin ? toParticles_ : 0.0f;
}

void FakePluginPort::setToParticlesSend(void* plugin, float send) {
    record("qv_set_to_particles_send", plugin, {number(send)});
    if (plugin) toParticles_ = send;
}

float FakePluginPort::getParticlesResonatorSend(void* plugin) {
    record("qv_get_particles_resonator_send", plugin);
    // The neutral value is 1 here, the same as the field's starting value, whereas the other two
    // sends fall back to 0.
    return plugin ? particlesResonator_ : 1.0f;
}

void FakePluginPort::setParticlesResonatorSend(void* plugin, float send) {
    // The log keeps the value as passed, before it is limited: a send of -0.5 is logged as -0.5
    // and stored as 0, while 0.3 is stored unchanged and 2 becomes 1.
    record("qv_set_particles_resonator_send", plugin, {number(send)});
    // As the plug-in: NaN and anything not below 1 become 1.
    if (plugin) particlesResonator_ = send < 1.0f ? std::max(send, 0.0f) : 1.0f;
}

double FakePluginPort::getParamValue(void* plugin, unsigned index) {
    record("qv_get_param_value", plugin, {number(index)});
    return plugin && index < kHostParamCount ? values_[index] : 0.0;
}

bool FakePluginPort::isParamHostDirty(void* plugin, unsigned index) {
    record("qv_is_param_host_dirty", plugin, {number(index)});
    return plugin && index < kHostParamCount && dirty_[index];
}

void FakePluginPort::setAutoShadow(void* plugin, int mode, float lock, float probability, float depth) {
    record("qv_set_auto_shadow", plugin, {number(mode), number(lock), number(probability), number(depth)});
    if (plugin) autoShadow_ = AutoShadow{mode, lock, probability, depth};
}

bool FakePluginPort::getAutoShadow(void* plugin, int* mode, float* lock, float* probability, float* depth) {
    record("qv_get_auto_shadow", plugin);
    // Until a shadow has been set the answer is false and the outputs are left untouched, which
    // lets a caller tell "not set" from a shadow of zeros.
    if (!plugin || !autoShadow_) return false;
    // Each output may be null when the caller does not want that part.
    if (mode) *mode = autoShadow_->mode;
    if (lock) *lock = autoShadow_->lock;
    if (probability) *probability = autoShadow_->probability;
    if (depth) *depth = autoShadow_->depth;
    return true;
}

void FakePluginPort::setAutoGate(void* plugin, float gate) {
    record("qv_set_auto_gate", plugin, {number(gate)});
    if (plugin) gate_ = gate;
}

bool FakePluginPort::getAutoGate(void* plugin, float* gate) {
    record("qv_get_auto_gate", plugin);
    if (!plugin || !gate_) return false;
    if (gate) *gate = *gate_;
    return true;
}

void FakePluginPort::setAutoAccent(void* plugin, int accent) {
    record("qv_set_auto_accent", plugin, {number(accent)});
    if (plugin) accent_ = accent;
}

bool FakePluginPort::getAutoAccent(void* plugin, int* accent) {
    record("qv_get_auto_accent", plugin);
    if (!plugin || !accent_) return false;
    if (accent) *accent = *accent_;
    return true;
}

const char* FakePluginPort::getPresetNameShadow(void* plugin) {
    record("qv_get_preset_name_shadow", plugin);
    if (!plugin) return "";
    // The caller gets a pointer into a separate copy, so a later change of the name does not alter
    // the text already handed out. The next call of this method rewrites the copy, so the pointer
    // should not be kept beyond that.
    presetNameCopy_ = presetName_;
    return presetNameCopy_.c_str();
}

void FakePluginPort::setPresetNameShadow(void* plugin, const char* name) {
    record("qv_set_preset_name_shadow", plugin, {name ? std::string(name) : std::string("null")});
    if (!plugin) return;
    // A null name is stored as an empty one, though the log shows it as "null".
    presetName_ = name ? name : "";
}

int FakePluginPort::factoryPresetCount() {
    // Logged directly, because `record` would put a plug-in argument in front and this function
    // takes none.
    calls_.push_back({"qv_factory_preset_count", {}});
    return static_cast<int>(bank_.size());
}

const char* FakePluginPort::factoryPresetName(int index) {
    calls_.push_back({"qv_factory_preset_name", {number(index)}});
    if (index < 0 || static_cast<std::size_t>(index) >= bank_.size()) return "";
    // The pointer refers to the bank's own string and lasts until the bank is replaced.
    return bank_[static_cast<std::size_t>(index)].c_str();
}

void FakePluginPort::publishEditorState(void* plugin, const std::uint8_t* bytes, unsigned length) {
    record("qv_publish_editor_state", plugin, {pointer(bytes), number(length)});
    // A refused document leaves the one published before in place; accepted lengths run from 1 to
    // the maximum inclusive.
    if (!plugin || !bytes || length < 1 || length > static_cast<unsigned>(kMaxEditorStateBytes)) return;
    published_.assign(bytes, bytes + length);
}

void FakePluginPort::storeEditorState(void* plugin, const std::uint8_t* bytes, int length) {
    record("qv_store_editor_state", plugin, {pointer(bytes), number(length)});
    // A document over the limit is ignored as a whole: the stored bytes and the dirty bits both
    // stay.
    if (!plugin || length > kMaxEditorStateBytes) return;
    // Null bytes or a length below 1 empty the store instead, and this too goes on to clear the
    // dirty bits.
    if (bytes && length >= 1)
        stored_.assign(bytes, bytes + length);
    else
        stored_.clear();
    // Replacing the stored document takes a new baseline: nothing is host-dirty any more.
    dirty_.fill(false);
}

int FakePluginPort::editorStateSize(void* plugin) {
    record("qv_editor_state_size", plugin);
    return plugin ? static_cast<int>(stored_.size()) : 0;
}

int FakePluginPort::copyEditorState(void* plugin, std::uint8_t* dst, int capacity) {
    record("qv_copy_editor_state", plugin, {pointer(dst), number(capacity)});
    if (!plugin || !dst || capacity < 1) return 0;
    // A small buffer gets only the beginning: with 10 bytes stored and a capacity of 4, 4 are
    // copied and 4 is returned. `editorStateSize` gives the capacity needed for the whole
    // document.
    const int n = std::min(capacity, static_cast<int>(stored_.size()));
    if (n > 0) std::memcpy(dst, stored_.data(), static_cast<std::size_t>(n));
    return n;
}

bool FakePluginPort::perfDiagEnabled(void* plugin) {
    record("qv_perf_diag_enabled", plugin);
    return plugin && perfDiag_;
}

void FakePluginPort::perfBlockStats(void* plugin, std::uint64_t* blocks, std::uint64_t* overruns,
                                    double* lastSampleRate, std::int32_t* lastBlockFrames) {
    record("qv_perf_block_stats", plugin);
    // A null plug-in leaves the outputs as the caller set them, so they need starting values.
    if (!plugin) return;
    if (blocks) *blocks = blocks_;
    if (overruns) *overruns = overruns_;
    if (lastSampleRate) *lastSampleRate = lastSampleRate_;
    if (lastBlockFrames) *lastBlockFrames = lastBlockFrames_;
}

int FakePluginPort::perfDrainBlockCosts(void* plugin, std::uint64_t* cursor, std::int32_t* dst,
                                        int capacity) {
    // The cursor is logged as it stands before the call moves it.
    record("qv_perf_drain_block_costs", plugin, {cursor ? number(*cursor) : "null", number(capacity)});
    if (!plugin || !cursor || !dst || capacity < 1) return 0;
    const std::uint64_t total = blockCosts_.size();
    if (*cursor >= total) return 0;
    // The minimum is taken in 64 bits, and the result fits an int because it cannot exceed the
    // capacity. With 10 costs, a cursor at 7 and a capacity of 8, 3 are copied and the cursor
    // moves to 10; the next call returns 0. The costs stay in the list, so readers with cursors of
    // their own do not disturb each other.
    const int n =
        static_cast<int>(std::min<std::uint64_t>(total - *cursor, static_cast<std::uint64_t>(capacity)));
    std::copy_n(blockCosts_.begin() + static_cast<std::ptrdiff_t>(*cursor), n, dst);
    *cursor += static_cast<std::uint64_t>(n);
    return n;
}

void FakePluginPort::setBenchTelemetryEnabled(void* plugin, bool on) {
    record("qv_set_bench_telemetry_enabled", plugin, {on ? "1" : "0"});
    if (!plugin) return;
    // As the plug-in: the first enable discards what was pending; the count never goes below 0.
    if (on && benchCount_++ == 0) midi_.clear();
    // Enables nest: after two, one disable leaves the count at 1 and draining goes on. Disabling
    // keeps the pending records; they are dropped when the count next rises from 0.
    if (!on && benchCount_ > 0) --benchCount_;
}

int FakePluginPort::drainMidiActivity(void* plugin, MirelumeApp::MidiActivityRecord* dst, int capacity) {
    record("qv_drain_midi_activity", plugin, {pointer(dst), number(capacity)});
    // With the capture off nothing is handed out, and the queued records stay where they are.
    if (!plugin || !dst || capacity < 1 || benchCount_ < 1) return 0;
    const int n = std::min(capacity, static_cast<int>(midi_.size()));
    std::copy_n(midi_.begin(), n, dst);
    // Unlike the block costs, records leave the queue once read, oldest first: with 3 queued and a
    // capacity of 2, the first two are returned and one remains.
    midi_.erase(midi_.begin(), midi_.begin() + n);
    return n;
}

std::uint64_t FakePluginPort::midiActivityDropped(void* plugin) {
    record("qv_midi_activity_dropped", plugin);
    return plugin ? midiDropped_ : 0;
}

float FakePluginPort::inputLevel(void* plugin) {
    record("qv_get_input_level", plugin);
    return plugin ? inputLevel_ : 0.0f;
}

} // namespace MirelumeTest
