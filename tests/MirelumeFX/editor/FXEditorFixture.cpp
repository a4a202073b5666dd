/*
 * Sets up an effect object with a test host around it, and optionally a facade, for the editor
 * tests. The constructor registers the effect edition, openEffect builds and activates the object,
 * and feedSine then drives it block by block. A recording input stage notes how loud the effect
 * feed was on its way to the real stage.
 */
#include "FXEditorFixture.h"

#include "FXEditorEdition.h"
#include "MirelumeFXEdition.h"
#include "kit/KitTestApp.h"
#include "model/plugin_port/FlatPluginPort.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fx_editor_test {

// Stores the highest absolute sample of both feeds for this block, then renders as the base stage
// does. A null feed is skipped, so the peak is 0 when neither is given.
void FeedRecordingStage::render(OrvaneEngine* engine, const float* exciter, const float* effectLeft,
                                const float* effectRight, float* outLeft, float* outRight, int n) noexcept {
    float peak = 0.0f;
    for (const float* feed : {effectLeft, effectRight})
        if (feed)
            for (int i = 0; i < n; ++i) peak = std::max(peak, std::abs(feed[i]));
    particlesFeedPeak.store(peak);
    EffectInputStage::render(engine, exciter, effectLeft, effectRight, outLeft, outRight, n);
}

FXEditorFixture::FXEditorFixture() {
    MirelumeTest::kitApp();
    MirelumeFX::registerFXEditorEdition();
}

FXEditorFixture::~FXEditorFixture() {
    // The facade goes first, while the edition is still registered and the object it was made for
    // still exists.
    facade_.reset();
    MirelumeFX::unregisterFXEditorEdition();
}

void FXEditorFixture::openEffect(bool withFacade) {
    plug.reset(static_cast<Mirelume*>(mirelume::vst3fx::makeEffectEdition()));
    ASSERT_NE(plug, nullptr);
    auto stage = std::make_unique<FeedRecordingStage>();
    // The pointer is taken before the move: the object owns the stage from then on, and stage_
    // only looks at it.
    stage_ = stage.get();
    plug->SetInputStage(std::move(stage));
    plug->SetHostParamSink(&host);
    plug->SetMidiOutputSink(&midiOut);
    plug->SetHost("test host", 0x10000);
    plug->OnParamReset(iplug::EParamSource::kReset);
    plug->OnActivate(true);
    reset();
    // Drops the reports caused by the setup, so a test sees only those from its own actions.
    host.reports.clear();
    standard_ = foundation::PreferenceSuite::inMemory("standard");
    if (withFacade) facade_ = makeFacade(standard_);
}

std::shared_ptr<MirelumeApp::QvEngineFacade>
FXEditorFixture::makeFacade(std::shared_ptr<foundation::PreferenceSuite> standard) {
    MirelumeApp::QvEngineFacade::Services services;
    services.port = &MirelumeApp::FlatPluginPort::shared();
    services.editorPrefs = foundation::PreferenceSuite::open(foundation::PreferenceSuite::kEditorSuite);
    services.standardPrefs = std::move(standard);
    // The range and default callbacks capture the fixture and read its object, so the facade must
    // not outlive either.
    auto made = MirelumeApp::QvEngineFacade::make(
        engine(), p(), store_, kRate, kBlock,
        [this](int i) {
            return std::pair<double, double>(plug->GetParam(i)->GetMin(), plug->GetParam(i)->GetMax());
        },
        [this](int i) { return plug->GetParam(i)->GetDefault(); }, services);
    clock.runPending();
    return made;
}

// Runs count blocks of a 440 Hz sine, the same in both channels. The phase is kept between calls,
// so a later call carries on the wave without a jump.
void FXEditorFixture::feedSine(float peak, int count) {
    const double step = 2.0 * std::numbers::pi * 440.0 / kRate;
    for (int b = 0; b < count; ++b) {
        for (std::size_t i = 0; i < inL.size(); ++i) {
            inL[i] = inR[i] = peak * std::sin(phase_);
            phase_ += step;
        }
        block();
    }
}

} // namespace fx_editor_test
