// The preset name model over the real plug-in objects of both editions, through the flat port and
// a real facade: stepping through the instrument bank (20) and the effect bank (27), and a preset
// name saved with one object's state and restored into another under an open model.
#include "PluginFixture.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "model/QvPresetBrowserModel.h"
#include "model/plugin_port/FlatPluginPort.h"
#include "qv_bridge.h"

#include <FactoryPreset.h>
#include <qv_factory_presets.h>

#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using MirelumeApp::QvEngineFacade;
using MirelumeApp::QvPresetBrowserModel;
using MirelumeApp::QvPresetBrowserStore;

class PresetModelPlugin : public host_test::PluginFixture {
protected:
    // The model goes before the facade it was built on, and both go before the base fixture's
    // members, because the facade holds raw pointers to the plug-in object. The active bank is
    // process-wide, so it is set back here to keep the effect bank out of later tests.
    ~PresetModelPlugin() override {
        model.reset();
        facade.reset();
        qvbrain::setActiveFactoryBank(false);
    }

    // Starts the edition as its host makes it: the effect edition switches the process to its bank first.
    void startEdition(bool effect) {
        qvbrain::setActiveFactoryBank(effect);
        start(effect ? iplug::EEdition::kHostedEffect : iplug::EEdition::kApplication);
    }

    // The range and default callbacks capture a raw pointer to the object, so the object must
    // outlive the returned facade. Both preference suites live in memory and start empty for each
    // facade, so no setting passes from one to the next.
    std::shared_ptr<QvEngineFacade> openFacade(Mirelume& object) {
        QvEngineFacade::Services services;
        services.port = &MirelumeApp::FlatPluginPort::shared();
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        Mirelume* const o = &object;
        return QvEngineFacade::make(
            object.engine(), o, std::make_shared<MirelumeApp::QvParamStore>(), kRate, kBlock,
            [o](int i) {
                return std::pair<double, double>(o->GetParam(i)->GetMin(), o->GetParam(i)->GetMax());
            },
            [o](int i) { return o->GetParam(i)->GetDefault(); }, services);
    }

    // Needs an open facade. The store finds its folder through a callback, which points it at the
    // test's own config folder.
    void openModel() {
        model = std::make_unique<QvPresetBrowserModel>(
            facade, QvPresetBrowserStore([dir = configDir / "Presets"]()
                                             -> OrvaneKit::Expected<std::filesystem::path> { return dir; }));
    }

    std::shared_ptr<QvEngineFacade> facade;
    std::unique_ptr<QvPresetBrowserModel> model;
};

TEST_F(PresetModelPlugin, SteppingThroughEachEditionsBank) {
    struct Edition {
        bool effect;
        int count;
    };
    for (const Edition edition : {Edition{false, 20}, Edition{true, 27}}) {
        SCOPED_TRACE(edition.effect ? "effect" : "application");
        startEdition(edition.effect);
        ASSERT_EQ(qv_factory_preset_count(), edition.count);
        const int last = edition.count - 1;
        const std::string lastName = qv_factory_preset_name(last);
        const std::string firstName = qv_factory_preset_name(0);
        // A step starts from a name, or from none, moves by delta and must land on the factory
        // preset with index target.
        struct Step {
            std::optional<std::string> from;
            int delta;
            int target;
        };
        // Stepping wraps at both ends: in the bank of 20, index 19 plus 1 gives 0, and index 0
        // minus 1 gives 19. With no name, or a name outside the bank, going back lands on the last
        // preset and going forward on the first.
        const Step steps[] = {
            {lastName, +1, 0},
            {firstName, -1, last},
            {std::nullopt, -1, last},
            {std::nullopt, +1, 0},
            {"Not A Factory Sound", -1, last},
            {"Not A Factory Sound", +1, 0},
            {firstName, +1, 1},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.from.value_or("(none)") + " " + std::to_string(s.delta));
            // An empty shadow means no name, which the model reports as nullopt. It is set before
            // the model opens, because the model takes its starting name from it.
            qv_set_preset_name_shadow(p(), s.from ? s.from->c_str() : "");
            facade = openFacade(*plug);
            openModel();
            EXPECT_EQ(model->currentName(), s.from);
            // An edit makes the model dirty once the clock has moved on, so the clean state after
            // the step below is a real change and not the starting value.
            facade->patch().edit(
                [](OrvaneKit::OrvanePresetParams& params) { params.resonatorBrightness = 0.987f; });
            clock.advance(0.3);
            ASSERT_TRUE(model->isDirty.get());

            model->stepFactoryPreset(s.delta);
            const std::string expected = qv_factory_preset_name(s.target);
            EXPECT_EQ(model->currentName(), expected);
            EXPECT_FALSE(model->isDirty.get());
            EXPECT_EQ(std::string(qv_get_preset_name_shadow(p())), expected);
            // Index 2 of a factory preset's parameters is the resonator brightness, so this proves
            // that the sound was loaded along with the name.
            EXPECT_FLOAT_EQ(facade->patch().params.get().resonatorBrightness,
                            qv_factory_preset_param(s.target, 2));
            // The step itself changes the patch. Letting the same time pass again shows that this
            // change is not later taken for a user's edit.
            clock.advance(0.3);
            EXPECT_FALSE(model->isDirty.get());
            // Released in dependency order before the next round opens new ones, and before the
            // next edition replaces the plug-in object they point to.
            model.reset();
            facade.reset();
        }
    }
}

TEST_F(PresetModelPlugin, ANameSavedWithTheStateIsTakenOverCleanAfterARestore) {
    startEdition(false);
    // The first object: a sound with its document and the name, saved as the host saves it.
    std::unique_ptr<Mirelume> first = std::move(plug);
    {
        auto saver = openFacade(*first);
        saver->patch().edit(
            [](OrvaneKit::OrvanePresetParams& params) { params.resonatorBrightness = 0.31f; });
        // Puts the edited document into the object. Serializing reads the object and not the
        // facade, so without this call the 0.31 would not be in the saved state.
        saver->persistEditorState();
        qv_set_preset_name_shadow(first.get(), "Night Bells");
    }
    iplug::IByteChunk state;
    ASSERT_TRUE(first->SerializeState(state));

    // The second object, its editor open with no name.
    start(iplug::EEdition::kApplication);
    facade = openFacade(*plug);
    openModel();
    ASSERT_EQ(model->currentName(), std::nullopt);
    // An unsaved edit with a different value, so the restore has both a dirty flag to clear and a
    // sound to replace.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& params) { params.resonatorBrightness = 0.77f; });
    clock.advance(0.3);
    ASSERT_TRUE(model->isDirty.get());

    // The call returns the position after the last byte it read. Starting at 0, a result equal to
    // the chunk's size means the whole state was consumed.
    ASSERT_EQ(plug->UnserializeState(state, 0), state.Size());
    // The open facade takes over the restored document and name here, and the model follows
    // without being reopened.
    facade->reseedFromHostRestoredState();
    EXPECT_EQ(facade->hostRestoredPresetName.get(), "Night Bells");
    EXPECT_EQ(model->currentName(), "Night Bells");
    EXPECT_FALSE(model->isDirty.get());
    EXPECT_FLOAT_EQ(facade->patch().params.get().resonatorBrightness, 0.31f);
    // Runs work still queued by the reseed and then lets time pass, since a late callback could
    // otherwise mark the restored sound as edited.
    clock.runPending();
    clock.advance(0.3);
    EXPECT_FALSE(model->isDirty.get());
    EXPECT_EQ(std::string(qv_get_preset_name_shadow(p())), "Night Bells");
}

} // namespace
