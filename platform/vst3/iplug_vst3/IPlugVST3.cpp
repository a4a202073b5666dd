/*
 * Translates a VST3 host's calls on a plug-in core into calls on an IPluginBase, and carries the
 * plug-in's own reports back to the host. Parameters, MIDI, audio blocks, state and editor
 * requests go through plug_. In the other direction the object registers itself as the plug-in's
 * parameter and MIDI sink, and passes what arrives there to the link stored by attachHost();
 * without a link those reports are dropped. editOpen_, guarded by editMutex_, remembers which
 * parameters are in the middle of an edit, so that lone changes can be told from those inside a
 * gesture.
 */
#include "iplug_vst3/IPlugVST3.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

#include "iplug_vst3/HostCallDriver.h"
#include "wrapper/SingleComponentPlugin.h"

namespace iplug {

namespace {
void deleteCore(vst3::PluginCore* core) { delete core; }
} // namespace

// Takes ownership of `plug`: it is deleted here when the wrapper cannot be allocated, and
// otherwise by the wrapper's destructor.
vst3::FUnknown* IPlugVST3::createComponent(IPluginBase* plug, ViewFactory views) noexcept {
    if (plug == nullptr) {
        return nullptr;
    }
    auto* core = new (std::nothrow) IPlugVST3(plug, views);
    if (core == nullptr) {
        delete plug;
        return nullptr;
    }
    return vst3::SingleComponentPlugin::create(core, &deleteCore);
}

// editOpen_ gets one flag per parameter, sized once. The edit methods check an index against
// NParams(), not against the vector, so the parameter count must not grow after this.
IPlugVST3::IPlugVST3(IPluginBase* plug, ViewFactory views)
    : plug_(plug), views_(views), editOpen_(static_cast<std::size_t>(plug->NParams()), 0) {
    HostCallDriver::installed();
    plug_->SetHostParamSink(this);
    plug_->SetMidiOutputSink(this);
}

IPlugVST3::~IPlugVST3() {
    // The sinks are cleared before the delete, so nothing the plug-in does while being destroyed
    // is reported to an object that is itself going away.
    plug_->SetMidiOutputSink(nullptr);
    plug_->SetHostParamSink(nullptr);
    delete plug_;
}

// The release store pairs with the acquire loads below: a thread that sees the pointer also sees
// the link as it was set up before. Storing a new pointer does not wait for calls already using
// the old one, so a link must outlive them.
void IPlugVST3::attachHost(vst3::HostLink* link) { link_.store(link, std::memory_order_release); }

vst3::int32 IPlugVST3::paramCount() const { return plug_->NParams(); }

vst3::ParamDescription IPlugVST3::describeParam(vst3::int32 index) const {
    vst3::ParamDescription d;
    const IParam* p = plug_->GetParam(index);
    if (p == nullptr) {
        return d;
    }
    d.title = p->GetName();
    d.shortTitle = p->GetName();
    d.units = p->GetLabel();
    if (p->Type() == IParam::EType::kInt) {
        // Steps are the gaps between values, not the values: a range of 4 gives 4 steps for five
        // values. The clamp keeps the cast within int32.
        const double steps = std::clamp(std::round(p->GetRange()), 0.0, 1e9);
        d.stepCount = static_cast<vst3::int32>(steps);
    }
    d.defaultNormalized = p->GetDefault(true);
    return d;
}

double IPlugVST3::paramNormalized(vst3::int32 index) const {
    const IParam* p = plug_->GetParam(index);
    return p != nullptr ? p->GetNormalized() : 0.0;
}

// From `process` the change is the audio thread's (OnParamChange with the host source); from
// the controller face it also goes to the editor.
//
// Hosts that keep parameter values in single precision (Ardour stores and restores its
// controls as floats) send back the value they were told, rounded: that is no change, and
// taking it would move the parameter by a rounding step after every project load.
void IPlugVST3::setParamFromHost(vst3::int32 index, double normalized, bool inProcess) {
    IParam* p = plug_->GetParam(index);
    if (p == nullptr) {
        return;
    }
    // A value held as the double 0.1 comes back from such a host as about 0.1000000015; both round
    // to the same float, so nothing happens. The price is that a real change smaller than float
    // precision is ignored too.
    if (static_cast<float>(normalized) == static_cast<float>(p->GetNormalized())) {
        return;
    }
    // Stored before the notifications, so a plug-in that reads the parameter in its handler finds
    // the new value.
    p->SetNormalized(normalized);
    plug_->OnParamChange(index, EParamSource::kHost, inProcess ? 0 : -1);
    if (!inProcess) {
        plug_->OnParamChangeUI(index, EParamSource::kHost);
    }
}

double IPlugVST3::toPlain(vst3::int32 index, double normalized) const {
    const IParam* p = plug_->GetParam(index);
    return p != nullptr ? p->FromNormalized(normalized) : normalized;
}

double IPlugVST3::toNormalized(vst3::int32 index, double plain) const {
    const IParam* p = plug_->GetParam(index);
    // Constrained in plain units first, so a value outside the parameter's limits is brought to a
    // permitted one before it is normalized.
    return p != nullptr ? p->ToNormalized(p->Constrain(plain)) : 0.0;
}

std::string IPlugVST3::displayText(vst3::int32 index, double normalized) const {
    const IParam* p = plug_->GetParam(index);
    return p != nullptr ? p->GetDisplay(p->FromNormalized(normalized)) : std::string();
}

// Typed text is read in the C locale (from_chars), whatever the host process's locale.
bool IPlugVST3::parseText(vst3::int32 index, const std::string& text, double& normalized) const {
    const IParam* p = plug_->GetParam(index);
    if (p == nullptr) {
        return false;
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars skips no leading blanks and rejects a plus sign, so both are stepped over by
    // hand.
    while (first < last && (*first == ' ' || *first == '\t')) {
        ++first;
    }
    if (first < last && *first == '+') {
        ++first;
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(first, last, v);
    // Whatever follows the number is ignored, so "3.5 dB" reads as 3.5. from_chars also accepts
    // "inf" and "nan", which the finite check turns away; on failure `normalized` is left as it
    // was.
    if (ec != std::errc() || end == first || !std::isfinite(v)) {
        return false;
    }
    normalized = p->ToNormalized(p->Constrain(v));
    return true;
}

bool IPlugVST3::wantsMidiControllers() const { return plug_->GetConfig().plugDoesMidiIn; }

vst3::uint32 IPlugVST3::latencySamples() const {
    // A negative latency would wrap to a huge unsigned count, so it is reported as 0.
    return static_cast<vst3::uint32>(std::max(0, plug_->GetConfig().latency));
}

void IPlugVST3::setChannelConnections(vst3::int32 connectedInputs, bool firstInputConnected) {
    // Starts from all inputs disconnected, so channels from an earlier arrangement do not linger.
    // The first channel is then decided separately: with two connected inputs and
    // `firstInputConnected` false, only the second stays connected.
    plug_->SetChannelConnections(ERoute::kInput, 0, IPluginBase::kMaxChannels, false);
    if (connectedInputs > 0) {
        plug_->SetChannelConnections(ERoute::kInput, 0, connectedInputs, true);
        plug_->SetChannelConnections(ERoute::kInput, 0, 1, firstInputConnected);
    }
}

void IPlugVST3::prepare(double sampleRate, vst3::int32 maxBlockSize) {
    plug_->SetSampleRate(sampleRate);
    plug_->SetBlockSize(maxBlockSize);
}

void IPlugVST3::reset() {
    plug_->OnActivate(true);
    plug_->OnReset();
}

void IPlugVST3::setHostTime(const vst3::HostTime& time) {
    // Starts from the plug-in's current time info, so the last tempo stays in force when the host
    // gives no valid one. An unknown position is not kept that way but becomes -1.
    ITimeInfo info = plug_->GetTimeInfo();
    if (time.tempoValid) {
        info.mTempo = time.tempo;
    }
    info.mPPQPos = time.positionValid ? time.ppqPosition : -1.0;
    info.mTransportIsRunning = time.playing;
    plug_->SetTimeInfo(info);
}

void IPlugVST3::receiveMidi(const vst3::MidiMessage& m) {
    plug_->ProcessMidiMsg(IMidiMsg(m.offset, m.status, m.data1, m.data2));
}

void IPlugVST3::processBlock(const double* const* inputs, double* const* outputs, vst3::int32 frames) {
    // Two pointers are read from each array whatever the connections, so the caller must supply
    // both. The cast only fits ProcessBlock's parameter type; a plug-in that wrote to its inputs
    // would change the caller's buffers.
    double* in[IPluginBase::kMaxChannels] = {const_cast<double*>(inputs[0]), const_cast<double*>(inputs[1])};
    double* out[IPluginBase::kMaxChannels] = {outputs[0], outputs[1]};
    plug_->ProcessBlock(in, out, frames);
}

bool IPlugVST3::saveState(std::vector<vst3::uint8>& out) {
    IByteChunk chunk;
    if (!plug_->SerializeState(chunk)) {
        return false;
    }
    out.assign(chunk.GetData(), chunk.GetData() + chunk.Size());
    return true;
}

bool IPlugVST3::loadState(const vst3::uint8* data, std::size_t size) {
    // PutBytes takes its size as an int, so a larger state is refused before the cast could cut it
    // short.
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    IByteChunk chunk;
    // An empty state skips the copy and reaches the plug-in as an empty chunk, so the plug-in
    // decides whether that is acceptable.
    if (size > 0 && chunk.PutBytes(data, static_cast<int>(size)) < 0) {
        return false;
    }
    return plug_->UnserializeState(chunk, 0) >= 0;
}

vst3::int32 IPlugVST3::programCount() const { return plug_->NPresets(); }

std::string IPlugVST3::programName(vst3::int32 index) const { return plug_->GetPresetName(index); }

bool IPlugVST3::selectProgram(vst3::int32 index) { return plug_->RestorePreset(index); }

void IPlugVST3::runMainThreadWork() { HostCallDriver::installed().pump(); }

vst3::IPlugView* IPlugVST3::createEditorView(vst3::FUnknown* owner) {
    return views_ != nullptr ? views_(*this, owner) : nullptr;
}

vst3::EditorSize IPlugVST3::editorSize() const {
    // Limits the plug-in leaves unset fall back to its own size: the editor then cannot resize.
    const Config& c = plug_->GetConfig();
    vst3::EditorSize size;
    if (c.plugWidth > 0 && c.plugHeight > 0) {
        size.width = c.plugWidth;
        size.height = c.plugHeight;
    }
    // Each limit falls back on its own: a width of 600 with only a maximum of 900 set gives 600 to
    // 900.
    size.minWidth = c.plugMinWidth > 0 ? c.plugMinWidth : size.width;
    size.minHeight = c.plugMinHeight > 0 ? c.plugMinHeight : size.height;
    size.maxWidth = c.plugMaxWidth > 0 ? c.plugMaxWidth : size.width;
    size.maxHeight = c.plugMaxHeight > 0 ? c.plugMaxHeight : size.height;
    return size;
}

bool IPlugVST3::openEditor(void* container) { return plug_->OpenWindow(container) != nullptr; }

void IPlugVST3::closeEditor() { plug_->CloseWindow(); }

void IPlugVST3::editorResized(vst3::int32 width, vst3::int32 height) {
    if (plug_->GetConfig().plugHostResize) {
        plug_->OnParentWindowResize(width, height);
    }
}

void IPlugVST3::deliverToHost() {
    if (vst3::HostLink* link = link_.load(std::memory_order_acquire)) {
        link->deliverToHost();
    }
}

// A host wants every performEdit between beginEdit and endEdit. A plug-in that reports a lone
// change (a learned controller moving a parameter) gets the pair around it.
void IPlugVST3::BeginInformHostOfParamChange(int paramIdx) {
    vst3::HostLink* link = link_.load(std::memory_order_acquire);
    if (link == nullptr || paramIdx < 0 || paramIdx >= plug_->NParams()) {
        return;
    }
    {
        // The lock covers only the flag and is released before the host is called, so a host that
        // calls back into these methods does not deadlock. The flag is set first, so a change
        // reported during beginEdit already counts as part of the gesture.
        std::lock_guard lock(editMutex_);
        editOpen_[static_cast<std::size_t>(paramIdx)] = 1;
    }
    link->beginEdit(paramIdx);
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue) {
    vst3::HostLink* link = link_.load(std::memory_order_acquire);
    if (link == nullptr || paramIdx < 0 || paramIdx >= plug_->NParams()) {
        return;
    }
    bool open = false;
    {
        std::lock_guard lock(editMutex_);
        open = editOpen_[static_cast<std::size_t>(paramIdx)] != 0;
    }
    // For a lone change the host sees begin, perform, end; inside an open gesture it sees just the
    // perform, and the end comes from EndInformHostOfParamChange.
    if (!open) {
        link->beginEdit(paramIdx);
    }
    link->performEdit(paramIdx, normalizedValue);
    if (!open) {
        link->endEdit(paramIdx);
    }
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx) {
    vst3::HostLink* link = link_.load(std::memory_order_acquire);
    if (link == nullptr || paramIdx < 0 || paramIdx >= plug_->NParams()) {
        return;
    }
    {
        std::lock_guard lock(editMutex_);
        // Cleared before endEdit, so a change reported from then on is given its own begin and
        // end.
        editOpen_[static_cast<std::size_t>(paramIdx)] = 0;
    }
    link->endEdit(paramIdx);
}

bool IPlugVST3::SendMidiMsg(const IMidiMsg& msg) {
    vst3::HostLink* link = link_.load(std::memory_order_acquire);
    if (link == nullptr) {
        return false;
    }
    vst3::MidiMessage m;
    m.offset = msg.mOffset;
    m.status = msg.mStatus;
    m.data1 = msg.mData1;
    m.data2 = msg.mData2;
    return link->sendMidi(m);
}

// SysEx is not passed on to the host; false tells the caller that it was not sent.
bool IPlugVST3::SendSysEx(const ISysEx&) { return false; }

} // namespace iplug
