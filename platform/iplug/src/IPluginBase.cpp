/*
 * Holds the state shared by the plug-in's host-facing and editor-facing sides: parameters,
 * presets, channel connections and host details, with do-nothing defaults for the hooks. A value
 * from the editor goes through sendFromUI to the parameter, then OnParamChange, then the host. A
 * recalled state goes the other way, through UnserializeParams and OnParamReset to the hooks and
 * the attached editor. The editor pointer is guarded by a mutex, while the MIDI output and the
 * connection flags are atomics read without a lock.
 */
#include "iplug/IPluginBase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace iplug {
namespace {

// "<inputs>-<outputs>", several separated by spaces ("1-2 2-2"): the widest counts. Anything
// unreadable counts as no channels.
void parseChannelIO(const std::string& text, int& nIn, int& nOut) {
    nIn = nOut = 0;
    auto number = [](const std::string& s, int& out) {
        if (s.empty()) return false;
        int v = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            // Capping after every digit keeps v from overflowing, however long the number is.
            v = std::min(v * 10 + (c - '0'), IPluginBase::kMaxChannels);
        }
        out = v;
        return true;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(pos, end - pos);
        const auto dash = item.find('-');
        int in = 0, out = 0;
        // An item counts only when both halves are plain numbers. The split is at the first dash,
        // so "1-2-3" leaves "2-3" as the output count and is skipped whole.
        if (dash != std::string::npos && number(item.substr(0, dash), in) &&
            number(item.substr(dash + 1), out)) {
            // Inputs and outputs are widened separately: "1-2 2-1" gives 2 inputs and 2 outputs,
            // although no single item says so.
            nIn = std::max(nIn, in);
            nOut = std::max(nOut, out);
        }
        pos = end + 1;
    }
}

} // namespace

// The function-local static is built on the first call, which C++ makes thread-safe, so static
// initialisation order in other files does not matter.
std::mutex& FactoryMutex() {
    static std::mutex m;
    return m;
}

IPluginBase::IPluginBase(const InstanceInfo& info, const Config& config)
    : config_(config), edition_(info.edition) {
    // A negative count would turn into a huge unsigned size and make reserve throw, hence the
    // clamp to 0.
    params_.reserve(static_cast<std::size_t>(std::max(0, config.nParams)));
    for (int i = 0; i < config.nParams; ++i) params_.push_back(std::make_unique<IParam>());
    presets_.reserve(static_cast<std::size_t>(std::max(0, config.nPresets)));
    // The counts must be parsed before the connections are set, since they say how many channels
    // start out connected.
    parseChannelIO(config.channelIOStr, nIn_, nOut_);
    SetChannelConnections(ERoute::kInput, 0, nIn_, true);
    SetChannelConnections(ERoute::kOutput, 0, nOut_, true);
}

IPluginBase::~IPluginBase() = default;

void* IPluginBase::OpenWindow(void*) { return nullptr; }
void IPluginBase::CloseWindow() {}
void IPluginBase::OnParentWindowResize(int, int) {}
void IPluginBase::OnUIOpen() {}
void IPluginBase::OnUIClose() {}

void IPluginBase::OnParamChange(int paramIdx, EParamSource, int) { OnParamChange(paramIdx); }
void IPluginBase::OnParamChange(int) {}

void IPluginBase::OnParamChangeUI(int paramIdx, EParamSource) {
    const IParam* p = GetParam(paramIdx);
    if (!p) return;
    // The lock is held during the call, so a detach on another thread waits until the editor has
    // finished with it.
    std::lock_guard lock(editorMutex_);
    if (editor_) editor_->OnParamChangeUI(paramIdx, p->GetNormalized());
}

// Announces the current value of every parameter, hook first and editor second for each index. The
// values themselves are not changed here.
void IPluginBase::OnParamReset(EParamSource source) {
    for (int i = 0; i < NParams(); ++i) {
        OnParamChange(i, source, -1);
        OnParamChangeUI(i, source);
    }
}

bool IPluginBase::SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
int IPluginBase::UnserializeState(const IByteChunk& chunk, int startPos) {
    return UnserializeParams(chunk, startPos);
}
void IPluginBase::OnIdle() {}
void IPluginBase::OnReset() {}
void IPluginBase::OnActivate(bool) {}

// The default output is silence on the declared channels; null channel pointers are skipped.
void IPluginBase::ProcessBlock(double**, double** outputs, int nFrames) {
    if (!outputs || nFrames <= 0) return;
    for (int c = 0; c < nOut_; ++c)
        if (outputs[c]) std::fill(outputs[c], outputs[c] + nFrames, 0.0);
}

void IPluginBase::ProcessMidiMsg(const IMidiMsg&) {}
void IPluginBase::ProcessSysEx(const ISysEx&) {}

bool IPluginBase::SendMidiMsg(const IMidiMsg& msg) {
    // Loading the pointer once means the null check and the call use the same sink, even if
    // another thread swaps it in between.
    IMidiOutputSink* out = midiOut_.load(std::memory_order_acquire);
    return out && out->SendMidiMsg(msg);
}

bool IPluginBase::SendSysEx(const ISysEx& msg) {
    IMidiOutputSink* out = midiOut_.load(std::memory_order_acquire);
    return out && out->SendSysEx(msg);
}

IParam* IPluginBase::GetParam(int paramIdx) noexcept {
    return (paramIdx >= 0 && paramIdx < NParams()) ? params_[static_cast<std::size_t>(paramIdx)].get()
                                                   : nullptr;
}

const IParam* IPluginBase::GetParam(int paramIdx) const noexcept {
    return (paramIdx >= 0 && paramIdx < NParams()) ? params_[static_cast<std::size_t>(paramIdx)].get()
                                                   : nullptr;
}

// Values are written as bare doubles in index order with no count or names, so reordering
// parameters changes what an already stored state means. On failure the chunk may keep the values
// put before it.
bool IPluginBase::SerializeParams(IByteChunk& chunk) const {
    for (const auto& p : params_)
        if (chunk.Put<double>(p->Value()) < 0) return false;
    return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos) {
    // Everything is read into a temporary first, so a chunk that ends early returns -1 with no
    // parameter touched.
    std::vector<double> values(params_.size());
    int pos = startPos;
    for (double& v : values) {
        pos = chunk.Get<double>(&v, pos);
        if (pos < 0) return -1;
    }
    // All parameters are set before the first notification, so a hook that looks at several of
    // them sees the complete recalled state.
    for (std::size_t i = 0; i < values.size(); ++i) params_[i]->Set(values[i]);
    OnParamReset(EParamSource::kPresetRecall);
    return pos;
}

void IPluginBase::MakePresetFromChunk(const char* name, const IByteChunk& chunk) {
    presets_.push_back(Preset{name ? name : "", chunk});
}

const char* IPluginBase::GetPresetName(int idx) const noexcept {
    if (idx < 0 || idx >= NPresets()) return "";
    return presets_[static_cast<std::size_t>(idx)].name.c_str();
}

// The pointer leads into the preset list, so adding a preset can invalidate it; the same holds for
// the text from GetPresetName.
const IByteChunk* IPluginBase::GetPresetChunk(int idx) const noexcept {
    if (idx < 0 || idx >= NPresets()) return nullptr;
    return &presets_[static_cast<std::size_t>(idx)].chunk;
}

bool IPluginBase::RestorePreset(int idx) {
    if (idx < 0 || idx >= NPresets()) return false;
    return UnserializeState(presets_[static_cast<std::size_t>(idx)].chunk, 0) >= 0;
}

void IPluginBase::BeginInformHostOfParamChangeFromUI(int paramIdx) {
    if (hostSink_ && GetParam(paramIdx)) hostSink_->BeginInformHostOfParamChange(paramIdx);
}

void IPluginBase::sendFromUI(int paramIdx, double normalizedValue) {
    IParam* p = GetParam(paramIdx);
    if (!p) return;
    p->SetNormalized(normalizedValue);
    OnParamChange(paramIdx, EParamSource::kUI, -1);
    // The host gets the value read back from the parameter, not the argument, so it sees what was
    // actually stored.
    if (hostSink_) hostSink_->InformHostOfParamChange(paramIdx, p->GetNormalized());
}

void IPluginBase::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    sendFromUI(paramIdx, normalizedValue);
}

void IPluginBase::EndInformHostOfParamChangeFromUI(int paramIdx) {
    if (hostSink_ && GetParam(paramIdx)) hostSink_->EndInformHostOfParamChange(paramIdx);
}

void IPluginBase::SetParameterValue(int paramIdx, double normalizedValue) {
    sendFromUI(paramIdx, normalizedValue);
}

// Forwards to the editor only: the parameter is not stored and the host is not told.
void IPluginBase::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) {
    std::lock_guard lock(editorMutex_);
    if (editor_) editor_->SendParameterValueFromDelegate(paramIdx, value, normalized);
}

double IPluginBase::GetParamMin(int paramIdx) const noexcept {
    const IParam* p = GetParam(paramIdx);
    return p ? p->GetMin() : 0.0;
}

// An unknown index gives 1.0 here and 0.0 from GetParamMin, so callers still get a range that is
// not empty.
double IPluginBase::GetParamMax(int paramIdx) const noexcept {
    const IParam* p = GetParam(paramIdx);
    return p ? p->GetMax() : 1.0;
}

double IPluginBase::GetParamDefault(int paramIdx) const noexcept {
    const IParam* p = GetParam(paramIdx);
    return p ? p->GetDefault() : 0.0;
}

void IPluginBase::AttachEditorReceiver(IEditorReceiver* receiver) {
    std::lock_guard lock(editorMutex_);
    editor_ = receiver;
}

void IPluginBase::DetachEditorReceiver(IEditorReceiver* receiver) {
    std::lock_guard lock(editorMutex_);
    // Only the current receiver can detach itself; a late detach from an editor already replaced
    // leaves the new one in place.
    if (editor_ == receiver) editor_ = nullptr;
}

bool IPluginBase::HasEditorReceiver() const {
    std::lock_guard lock(editorMutex_);
    return editor_ != nullptr;
}

void IPluginBase::SetHost(const char* name, int version) {
    hostName_ = name ? name : "";
    hostVersion_ = version;
}

void IPluginBase::SetSampleRate(double sampleRate) noexcept {
    // NaN fails both comparisons, so it is ignored like any rate out of range and the previous
    // rate stays.
    if (sampleRate > 0.0 && sampleRate < 1e7) sampleRate_ = sampleRate;
}

void IPluginBase::SetBlockSize(int blockSize) noexcept {
    if (blockSize > 0) blockSize_ = blockSize;
}

void IPluginBase::SetChannelConnections(ERoute route, int idx, int n, bool connected) noexcept {
    auto& flags = route == ERoute::kInput ? inConnected_ : outConnected_;
    const int declared = MaxNChannels(route);
    // The range is cut to the declared channels: idx -1 with n 3 touches channels 0 and 1. The sum
    // is taken in 64 bits because idx + n could overflow an int.
    for (int c = std::max(0, idx);
         c < declared && static_cast<long long>(c) < static_cast<long long>(idx) + n; ++c)
        flags[static_cast<std::size_t>(c)].store(connected, std::memory_order_relaxed);
}

bool IPluginBase::IsChannelConnected(ERoute route, int chIdx) const noexcept {
    if (chIdx < 0 || chIdx >= kMaxChannels) return false;
    return (route == ERoute::kInput ? inConnected_ : outConnected_)[static_cast<std::size_t>(chIdx)].load(
        std::memory_order_relaxed);
}

int IPluginBase::count(const std::array<std::atomic<bool>, kMaxChannels>& flags) noexcept {
    int n = 0;
    for (const auto& flag : flags) n += flag.load(std::memory_order_relaxed) ? 1 : 0;
    return n;
}

} // namespace iplug
