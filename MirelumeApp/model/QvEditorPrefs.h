#pragma once
// The editor's own preference suite, "com.brackwell.mirelume.desktop", apart from the standard
// preferences. Three names reach the one suite, grouped by topic: QvEditorPrefs (layout, delay mode,
// MIDI), QvTuningPrefs (the standalone tuning) and QvAutoPrefs (the standalone auto-player seed).
//
// Every reader is tolerant: a missing key or a value of another type gives the key's fixed default.
// Each reader and writer takes the suite, the editor suite unless a caller (a test) passes another.
// Main thread.
#include "OrvaneKit/AutoConfig.h"
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/VisualizerSkinID.h"

#include "model/QvAutoSeed.h"

#include <foundation/PreferenceSuite.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace MirelumeApp {

using PrefSuite = foundation::PreferenceSuite;

// The studio layout's performance-surface tab.
enum class QvPerformanceTab { note, free, texture };

} // namespace MirelumeApp

template <> struct OrvaneKit::EnumCases<MirelumeApp::QvPerformanceTab> {
    using T = MirelumeApp::QvPerformanceTab;
    static constexpr std::array<T, 3> values{T::note, T::free, T::texture};
};

namespace MirelumeApp {

constexpr std::string_view rawValue(QvPerformanceTab tab) {
    constexpr std::array<std::string_view, 3> names{"note", "free", "texture"};
    return names[static_cast<std::size_t>(tab)];
}

struct QvEditorPrefs {
    QvEditorPrefs() = delete;

    static constexpr std::string_view suiteName = PrefSuite::kEditorSuite;

    static constexpr std::string_view skinKey = "orvane.desktop.skin";
    static constexpr std::string_view perfSurfaceKey = "orvane.desktop.perfSurface";
    static constexpr std::string_view delayTimeChangeKey = "orvane.desktop.delayTimeChange";
    static constexpr std::string_view vizMaximizedKey = "orvane.desktop.vizMaximized";
    static constexpr std::string_view midiCcOverridesKey = "orvane.desktop.midiCcOverrides";
    static constexpr std::string_view pluginMidiCcKey = "orvane.desktop.pluginMidiCc";

    // The suite, made on first use and kept for the process. Without a config folder it lives in
    // memory, so the editor still runs (its choices are then not kept).
    static const std::shared_ptr<PrefSuite>& defaults();

    // The persisted skin; none when missing or naming no skin (the skin seed decides then).
    static std::optional<OrvaneKit::VisualizerSkinID> skin(const PrefSuite& suite = *defaults());
    static void setSkin(OrvaneKit::VisualizerSkinID skin, PrefSuite& suite = *defaults());

    // The tab to show first: a tab's exact raw value, or one of the older names "ribbon", "seq"
    // and "sequence", which all meant the note surface.
    static std::optional<QvPerformanceTab> controlTab(const PrefSuite& suite = *defaults());
    static void setControlTab(QvPerformanceTab tab, PrefSuite& suite = *defaults());

    // `tape` for a stored integer 0, `fade` for any other integer and for anything else.
    static OrvaneKit::OrvaneEngine::DelayTimeChangeMode
    delayTimeChangeMode(const PrefSuite& suite = *defaults());
    static void setDelayTimeChangeMode(OrvaneKit::OrvaneEngine::DelayTimeChangeMode mode,
                                       PrefSuite& suite = *defaults());

    static bool vizMaximized(const PrefSuite& suite = *defaults());
    static void setVizMaximized(bool maximized, PrefSuite& suite = *defaults());

    // The MIDI controller override text the plug-in reads at creation; none when missing.
    static std::optional<std::string> midiCcOverrides(const PrefSuite& suite = *defaults());
    static void setMidiCcOverrides(const std::string& text, PrefSuite& suite = *defaults());

    static bool pluginMidiCc(const PrefSuite& suite = *defaults());
    static void setPluginMidiCc(bool on, PrefSuite& suite = *defaults());
};

// The standalone application's tuning, kept between runs.
struct QvTuningPrefs {
    QvTuningPrefs() = delete;

    static constexpr std::string_view bankKey = "orvane.desktop.tuning.bank";
    static constexpr std::string_view customNameKey = "orvane.desktop.tuning.customName";
    static constexpr std::string_view customTextKey = "orvane.desktop.tuning.customText";
    static constexpr std::string_view refA4Key = "orvane.desktop.tuning.refA4";
    // Reference pitches outside this range are not ours to keep.
    static constexpr double minRefA4 = 415.0;
    static constexpr double maxRefA4 = 466.0;

    static const std::shared_ptr<PrefSuite>& defaults() { return QvEditorPrefs::defaults(); }

    // Empty when missing.
    static std::string bank(const PrefSuite& suite = *defaults());
    static std::string customName(const PrefSuite& suite = *defaults());
    static std::string customText(const PrefSuite& suite = *defaults());
    // Hertz; the patch default when missing or outside 415 to 466.
    static double refA4(const PrefSuite& suite = *defaults());

    static void setBank(const std::string& name, PrefSuite& suite = *defaults());
    static void setCustomName(const std::string& name, PrefSuite& suite = *defaults());
    static void setCustomText(const std::string& text, PrefSuite& suite = *defaults());
    static void setRefA4(double hertz, PrefSuite& suite = *defaults());
};

// The standalone auto-player's seed ("orvane.desktop.auto.*").
struct QvAutoPrefs {
    QvAutoPrefs() = delete;

    static const std::shared_ptr<PrefSuite>& defaults() { return QvEditorPrefs::defaults(); }

    // Writes the configuration's twelve entries (not the movement depth).
    // Both visible at once and written behind: they follow every step of a fader drag.
    static void store(const OrvaneKit::AutoConfig& config, PrefSuite& suite = *defaults());
    static void storeMovementDepth(float depth, PrefSuite& suite = *defaults());
    // The stored seed as it stands; QvAutoSeed::resolve makes a configuration of it.
    static QvAutoSeed::Stored current(const PrefSuite& suite = *defaults());
};

} // namespace MirelumeApp
