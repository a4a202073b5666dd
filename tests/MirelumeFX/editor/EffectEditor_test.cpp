// The whole editor behind the effect object's editor hook, with the effect edition registered as
// the bundle registers it: the chrome bar's row, the starting patch the object keeps when the
// editor closes, and user presets carrying the input routing through the browser the chrome builds.
#include "FXEditorFixture.h"

#include "FXEditorEdition.h"
#include "QvInputBlock.h"
#include "model/FXEditorPresets.h"

#include "kit/KitPictures.h"
#include "model/PresetBrowserModel.h"
#include "panels/voice/QvVoiceBlock.h"
#include "shell/QvChromeBar.h"
#include "soundbrowser/SoundStepper.h"
#include "shell/QvChromeEdition.h"
#include "shell/QvEditorRootView.h"
#include "shell/QvStudioLayoutV2.h"
#include "shell/services/QvEditorShellServices.h"

#include <OrvaneKit/OrvaneFavoritesStore.h>
#include <OrvaneKit/OrvanePresetStore.h>
#include <qv_bridge.h>
#include <qv_editor.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

#include <filesystem>

namespace fx_editor_test {
namespace {

namespace fs = std::filesystem;
namespace Pictures = MirelumeTest::KitPictures;

// Opens and closes the editor through the effect object's own window calls, and reads the object's
// stored state without going through the editor.
class EffectEditor : public FXEditorFixture {
protected:
    EffectEditor() { MirelumeApp::registerEditorShellServices(); }
    // The window is closed and its queued events are handled while the services are still
    // registered; only then are they removed. The object is null if a test never opened one. The
    // base fixture drops its facade and the edition after this.
    ~EffectEditor() override {
        if (plug) plug->CloseWindow();
        QApplication::processEvents();
        qv::registerEditorServices(nullptr);
    }

    // Returns the chrome bar of a newly opened editor, or null if the root view or the layout is
    // missing, so callers must check. The events run after each step let the window and then the
    // change of the maximized flag take effect before the bar is fetched. The bar belongs to the
    // open window and must not be used after CloseWindow.
    MirelumeApp::QvChromeBar* openChrome(QWidget& parent) {
        parent.resize(1280, 760);
        parent.show();
        auto* root =
            dynamic_cast<MirelumeApp::QvEditorRootView*>(static_cast<QWidget*>(plug->OpenWindow(&parent)));
        if (!root) return nullptr;
        QApplication::processEvents();
        MirelumeApp::QvStudioLayoutV2* layout = root->studioLayout();
        if (!layout) return nullptr;
        layout->model().maximized.set(false);
        QApplication::processEvents();
        return layout->chromeBar();
    }

    // Reads in two steps: the size first, with a negative one taken as 0, then the bytes. An empty
    // result means either that nothing was copied or that the bytes did not decode.
    std::optional<OrvaneKit::OrvanePresetParams> keptDocument() {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(qv_editor_state_size(p()), 0)));
        const int n = qv_copy_editor_state(p(), bytes.data(), static_cast<int>(bytes.size()));
        if (n <= 0) return std::nullopt;
        auto decoded = OrvaneKit::OrvanePresetParams::decode(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(n)));
        if (!decoded) return std::nullopt;
        return *decoded;
    }
};

// Gives the position among the row's layout items, where spacers count too. It is -1 if the bar
// has no horizontal layout or the child is not directly in it.
int rowIndex(QWidget* bar, QWidget* child) {
    auto* row = qobject_cast<QHBoxLayout*>(bar->layout());
    return row ? row->indexOf(child) : -1;
}

TEST_F(EffectEditor, TheInputBlockComesRightBeforeTheVoiceBlockOnlyInTheEffectsChrome) {
    openEffect(false);
    QWidget parent;
    MirelumeApp::QvChromeBar* bar = openChrome(parent);
    ASSERT_NE(bar, nullptr);
    QWidget* block = bar->inputBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->objectName(), QStringLiteral("qv-fx-input-block"));
    // Neighbouring indexes mean that not even a spacer lies between the two blocks.
    EXPECT_EQ(rowIndex(bar, block) + 1, rowIndex(bar, bar->voiceBlock()));
    EXPECT_LT(rowIndex(bar, bar->stepper()), rowIndex(bar, block));
    EXPECT_LT(rowIndex(bar, bar->voiceBlock()), rowIndex(bar, bar->modButton()));
    EXPECT_TRUE(block->isVisible());
    EXPECT_LT(block->geometry().right(), bar->voiceBlock()->geometry().left());
    EXPECT_NE(block->findChild<QWidget*>(QStringLiteral("qv-fx-input-meter")), nullptr);
    // The picture is taken now because the bar goes away with the window closed next.
    const QImage effect = Pictures::widget(bar);
    plug->CloseWindow();
    QApplication::processEvents();

    // The effect edition must be gone before the application's editor opens, or the chrome would
    // still find its hooks. The fixture's destructor unregisters once more, so the call has to
    // bear repeating.
    MirelumeFX::unregisterFXEditorEdition();
    start(iplug::EEdition::kApplication);
    QWidget appParent;
    MirelumeApp::QvChromeBar* appBar = openChrome(appParent);
    ASSERT_NE(appBar, nullptr);
    EXPECT_EQ(appBar->inputBlock(), nullptr);
    EXPECT_EQ(appBar->findChild<QWidget*>(QStringLiteral("qv-fx-input-block")), nullptr);
    const QImage application = Pictures::widget(appBar);

    // The pictures are stacked, so the heights add up while the width is that of the wider one;
    // black fills what the narrower leaves.
    QImage both(std::max(effect.width(), application.width()), effect.height() + application.height(),
                QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::black);
    QPainter painter(&both);
    painter.drawImage(0, 0, effect);
    painter.drawImage(0, effect.height(), application);
    painter.end();
    Pictures::save(both, QStringLiteral("-effect-over-application"));
}

TEST_F(EffectEditor, AFreshEffectEditorStartsInLayerModeOneAndTheObjectKeepsThatPatch) {
    openEffect(false);
    // Before any editor has opened, the object holds no document, so the one found later comes
    // from the editor session below.
    ASSERT_FALSE(keptDocument().has_value());
    {
        // The parent lives only in this block, so the patch is read after the whole window is gone
        // and must be held by the object.
        QWidget parent;
        ASSERT_NE(openChrome(parent), nullptr);
        plug->CloseWindow();
        QApplication::processEvents();
    }
    const auto kept = keptDocument();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->parallelMode, 1);
    EXPECT_FLOAT_EQ(kept->resonatorLevel, 1.0f);
    EXPECT_EQ(kept->headEnabled, (std::vector<bool>{true, false, false}));
}

TEST_F(EffectEditor, UserPresetsCarryTheInputRoutingThroughTheRegisteredBrowserHooks) {
    openEffect();
    const fs::path folder = configDir / "Presets";
    OrvaneKit::OrvanePresetStore store([folder]() -> OrvaneKit::Expected<fs::path> { return folder; });
    OrvaneKit::OrvaneFavoritesStore favorites(standard_, true);
    // Builds a new browser model as the chrome would: the edition's hook adds the effect's inputs
    // before they are moved into the model. The models share the facade, the favourites and the
    // store, so a preset saved through one can be applied through another.
    auto browser = [&] {
        MirelumeApp::PresetBrowserInputs in{
            .engine = facade().engine(),
            .patch = facade().patch(),
            .setPresented = [](bool) {},
            .onApplied = [this](const OrvaneKit::OrvanePresetParams& params) { facade().loadPreset(params); },
            .onScaleSync = [](OrvaneKit::GlissScale, std::int64_t) {},
            .onLabelChanged = [](const std::string&) {},
            .currentLabel = "",
            .favorites = favorites,
            .store = store,
        };
        const auto* hooks = MirelumeApp::chromeEditionHooks();
        EXPECT_TRUE(hooks && hooks->addBrowserEffectInputs);
        // The expectation above does not stop the test, so this check keeps a missing hook from
        // being called.
        if (hooks && hooks->addBrowserEffectInputs) hooks->addBrowserEffectInputs(facade(), in);
        MirelumeApp::PresetBrowserSetup setup;
        setup.standardDefaults = standard_;
        return std::make_unique<MirelumeApp::PresetBrowserModel>(std::move(in), setup);
    };

    // The checks below show where the values go: 0.6 to the particles send, 0.2 to the resonator
    // send, 0.3 to the send from particles to resonator, and true to the cloud freeze.
    const OrvaneKit::OrvaneFXInputState saved{0.6f, 0.2f, 0.3f, true};
    MirelumeFX::applyFXInputState(facade(), saved);
    auto first = browser();
    ASSERT_TRUE(first->hostIsFX());
    EXPECT_EQ(first->inputs().fxFactoryPresets.size(), 27u);
    first->saveUserPreset("Routed");

    // A preset saved without the hook (the application's) has no routing of its own.
    {
        OrvaneKit::OrvanePresetParams plain = facade().lastParams();
        // Clearing the field makes this a preset with no routing at all, rather than one that
        // stores default values.
        plain.fxInput.reset();
        ASSERT_TRUE(store.save(plain, "Plain"));
    }

    // All four values now differ from the saved ones, so only applying the preset can bring them
    // back.
    MirelumeFX::applyFXInputState(facade(), {1.0f, 0.5f, 1.0f, false});
    auto second = browser();
    // This model did not do the saving, so it has to pick the presets up from the store.
    second->refresh();
    second->applyUserPreset("Routed");
    // Work queued on the manual clock runs only here, so the results are read after it.
    clock.runPending();
    EXPECT_EQ(MirelumeFX::fxInputState(facade()), saved);
    EXPECT_NEAR(qv_get_to_particles_send(p()), 0.6f, 1e-6);
    EXPECT_NEAR(qv_get_to_resonator_send(p()), 0.2f, 1e-6);
    EXPECT_NEAR(qv_get_particles_resonator_send(p()), 0.3f, 1e-6);
    EXPECT_TRUE(facade().engine().cloudFreeze());

    // These values differ from both earlier sets. "Plain" must leave them as they are: a preset
    // without routing neither resets it nor brings back that of "Routed".
    MirelumeFX::applyFXInputState(facade(), {0.9f, 0.4f, 0.7f, false});
    second->applyUserPreset("Plain");
    clock.runPending();
    EXPECT_EQ(MirelumeFX::fxInputState(facade()), (OrvaneKit::OrvaneFXInputState{0.9f, 0.4f, 0.7f, false}));
}

} // namespace
} // namespace fx_editor_test
