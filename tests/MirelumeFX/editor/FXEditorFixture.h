#pragma once
// The effect edition as its editor meets it: the real plug-in object made as the effect module
// makes it, driven block by block as a host would, a real facade over it through the flat plug-in
// port, and the effect edition's editor hooks registered for the test's length. The main queue
// runs on the fixture's fake clock; preferences live in the test's own folder.
#include "PluginFixture.h"

#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"

#include "EffectInputStage.h"

#include <atomic>
#include <memory>

namespace fx_editor_test {

// The effect's own input stage, also noting the largest sample it handed to the particles in the
// last block (0 when it handed none).
class FeedRecordingStage final : public mirelume::EffectInputStage {
public:
    std::atomic<float> particlesFeedPeak{0.0f};

protected:
    void render(OrvaneEngine* engine, const float* exciter, const float* effectLeft, const float* effectRight,
                float* outLeft, float* outRight, int n) noexcept override;
};

class FXEditorFixture : public host_test::PluginFixture {
protected:
    FXEditorFixture();
    ~FXEditorFixture() override;

    // The effect object and a facade over it (an editor opening).
    void openEffect(bool withFacade = true);
    // A facade over the object, as a newly opened editor makes it.
    std::shared_ptr<MirelumeApp::QvEngineFacade>
    makeFacade(std::shared_ptr<foundation::PreferenceSuite> standard);
    // Blocks of a sine of the given peak in both inputs.
    void feedSine(float peak, int count);

    MirelumeApp::QvEngineFacade& facade() { return *facade_; }
    float particlesFeedPeak() const { return stage_->particlesFeedPeak.load(); }

    FeedRecordingStage* stage_ = nullptr;

    std::shared_ptr<foundation::PreferenceSuite> standard_;
    std::shared_ptr<MirelumeApp::QvEngineFacade> facade_;
    std::shared_ptr<MirelumeApp::QvParamStore> store_ = std::make_shared<MirelumeApp::QvParamStore>();
    double phase_ = 0.0;
};

} // namespace fx_editor_test
