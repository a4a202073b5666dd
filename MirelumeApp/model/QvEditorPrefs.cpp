/*
 * Maps typed editor settings to and from the keys of one preference suite. Enums are stored by raw
 * value and checked when read, so unknown text or an out-of-range pitch never reaches the caller
 * as a setting. Plain setters write with `set`, while the auto-player's go through `setSoon`
 * because they follow fader drags.
 */
#include "model/QvEditorPrefs.h"

#include "OrvaneKit/OrvanePresetParams.h"

namespace MirelumeApp {

const std::shared_ptr<PrefSuite>& QvEditorPrefs::defaults() {
    // The initialiser runs once, so if opening fails the in-memory suite stays for the whole
    // process and opening is not tried again.
    static const std::shared_ptr<PrefSuite> suite = [] {
        auto opened = PrefSuite::open(suiteName);
        return opened ? opened : PrefSuite::inMemory(std::string(suiteName));
    }();
    return suite;
}

std::optional<OrvaneKit::VisualizerSkinID> QvEditorPrefs::skin(const PrefSuite& suite) {
    const auto text = suite.string(skinKey);
    if (!text) return std::nullopt;
    return OrvaneKit::fromRaw<OrvaneKit::VisualizerSkinID>(std::string_view(*text));
}

void QvEditorPrefs::setSkin(OrvaneKit::VisualizerSkinID skin, PrefSuite& suite) {
    suite.set(skinKey, std::string(OrvaneKit::rawValue(skin)));
}

// Current names are tried before the older ones. "seq" gives the note tab, and unknown text gives
// none. An older name is not rewritten here; it stays stored until `setControlTab` replaces it.
std::optional<QvPerformanceTab> QvEditorPrefs::controlTab(const PrefSuite& suite) {
    const auto text = suite.string(perfSurfaceKey);
    if (!text) return std::nullopt;
    if (const auto tab = OrvaneKit::fromRaw<QvPerformanceTab>(std::string_view(*text))) return tab;
    // Names of the note surface in earlier layouts.
    if (*text == "ribbon" || *text == "seq" || *text == "sequence") return QvPerformanceTab::note;
    return std::nullopt;
}

void QvEditorPrefs::setControlTab(QvPerformanceTab tab, PrefSuite& suite) {
    suite.set(perfSurfaceKey, std::string(rawValue(tab)));
}

OrvaneKit::OrvaneEngine::DelayTimeChangeMode QvEditorPrefs::delayTimeChangeMode(const PrefSuite& suite) {
    const auto stored = suite.integer(delayTimeChangeKey);
    return (stored && *stored == 0) ? OrvaneKit::OrvaneEngine::DelayTimeChangeMode::tape
                                    : OrvaneKit::OrvaneEngine::DelayTimeChangeMode::fade;
}

// The reader takes only 0 as tape, so the choice survives a round trip only while tape's raw value
// is 0 and fade's is not.
void QvEditorPrefs::setDelayTimeChangeMode(OrvaneKit::OrvaneEngine::DelayTimeChangeMode mode,
                                           PrefSuite& suite) {
    suite.set(delayTimeChangeKey, OrvaneKit::rawValue(mode));
}

bool QvEditorPrefs::vizMaximized(const PrefSuite& suite) {
    return suite.boolean(vizMaximizedKey).value_or(false);
}

// `QvChromeController` spells this key out in a constant of its own, so the two strings must stay
// equal.
void QvEditorPrefs::setVizMaximized(bool maximized, PrefSuite& suite) {
    suite.set(vizMaximizedKey, maximized);
}

std::optional<std::string> QvEditorPrefs::midiCcOverrides(const PrefSuite& suite) {
    return suite.string(midiCcOverridesKey);
}

void QvEditorPrefs::setMidiCcOverrides(const std::string& text, PrefSuite& suite) {
    suite.set(midiCcOverridesKey, text);
}

bool QvEditorPrefs::pluginMidiCc(const PrefSuite& suite) {
    return suite.boolean(pluginMidiCcKey).value_or(false);
}

void QvEditorPrefs::setPluginMidiCc(bool on, PrefSuite& suite) { suite.set(pluginMidiCcKey, on); }

// A missing bank and one stored as empty text look the same to the caller.
std::string QvTuningPrefs::bank(const PrefSuite& suite) { return suite.string(bankKey).value_or(""); }

std::string QvTuningPrefs::customName(const PrefSuite& suite) {
    return suite.string(customNameKey).value_or("");
}

std::string QvTuningPrefs::customText(const PrefSuite& suite) {
    return suite.string(customTextKey).value_or("");
}

// Both bounds are included: 415 and 466 are returned as stored, while 400 gives the patch default.
// NaN fails both comparisons and gives the default too.
double QvTuningPrefs::refA4(const PrefSuite& suite) {
    const auto stored = suite.real(refA4Key);
    if (stored && *stored >= minRefA4 && *stored <= maxRefA4) return *stored;
    return OrvaneKit::OrvanePresetParams{}.tuningRefA4;
}

void QvTuningPrefs::setBank(const std::string& name, PrefSuite& suite) { suite.set(bankKey, name); }

void QvTuningPrefs::setCustomName(const std::string& name, PrefSuite& suite) {
    suite.set(customNameKey, name);
}

void QvTuningPrefs::setCustomText(const std::string& text, PrefSuite& suite) {
    suite.set(customTextKey, text);
}

// Stores the pitch unchecked; the range is applied on reading.
void QvTuningPrefs::setRefA4(double hertz, PrefSuite& suite) { suite.set(refA4Key, hertz); }

// The keys come from `QvAutoSeed::encode`, so its entries must match what `decode` looks up in
// `current`.
void QvAutoPrefs::store(const OrvaneKit::AutoConfig& config, PrefSuite& suite) {
    for (auto& [key, value] : QvAutoSeed::encode(config)) suite.setSoon(key, std::move(value));
}

void QvAutoPrefs::storeMovementDepth(float depth, PrefSuite& suite) {
    suite.setSoon(QvAutoSeed::moveDepthKey, static_cast<double>(depth));
}

// The lookup holds the suite by reference, so it must not be kept beyond this call.
QvAutoSeed::Stored QvAutoPrefs::current(const PrefSuite& suite) {
    return QvAutoSeed::decode([&suite](std::string_view key) { return suite.value(key); });
}

} // namespace MirelumeApp
