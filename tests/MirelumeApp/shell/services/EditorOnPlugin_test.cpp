// The editor shell behind the real plug-in object's editor hook, made as the application host
// makes it: the plug-in opens the view controller into a parent widget, host changes from another
// thread reach the editor's patch through the object's editor receiver, the flat calls reach the
// controller, and closing stores the document and detaches the receiver.
#include "KitPictures.h"
#include "KitTestApp.h"
#include "PluginFixture.h"

#include "OrvaneKit/OrvanePresetParams.h"
#include "qv_bridge.h"
#include "qv_editor.h"
#include "shell/QvAboutLicense.h"
#include "shell/QvChromeBar.h"
#include "shell/QvEditorRootView.h"
#include "shell/QvStudioLayoutV2.h"
#include "shell/QvVocalTractView.h"
#include "shell/services/QvEditorShellServices.h"
#include "soundbrowser/SoundStepper.h"
#include "model/QvPresetBrowserModel.h"

#include <FactoryPreset.h>
#include <qv_factory_presets.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

namespace {

class EditorOnPlugin : public host_test::PluginFixture {
protected:
    EditorOnPlugin() {
        MirelumeTest::kitApp();
        MirelumeApp::registerEditorShellServices();
    }
    ~EditorOnPlugin() override {
        if (plug) plug->CloseWindow();
        QApplication::processEvents();
        qv::registerEditorServices(nullptr);
    }

    OrvaneKit::OrvanePresetParams pulled(void* controller) {
        std::vector<std::uint8_t> buffer(1 << 20);
        const int n = QvEditorPullState(controller, buffer.data(), static_cast<int>(buffer.size()));
        EXPECT_GT(n, 0);
        auto decoded = OrvaneKit::OrvanePresetParams::decode(std::string_view(
            reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(std::max(n, 0))));
        EXPECT_TRUE(decoded.hasValue());
        return decoded ? *decoded : OrvaneKit::OrvanePresetParams{};
    }
};

TEST_F(EditorOnPlugin, ThePluginOpensTheEditorAndHostChangesReachItsPatch) {
    start();
    reset();
    QWidget parent;
    parent.resize(1280, 760);
    parent.show();
    void* view = plug->OpenWindow(&parent);
    ASSERT_NE(view, nullptr);
    auto* root = static_cast<QWidget*>(view);
    EXPECT_EQ(root->parentWidget(), &parent);
    EXPECT_NE(dynamic_cast<MirelumeApp::QvEditorRootView*>(root), nullptr);
    EXPECT_EQ(root->size(), QSize(1280, 760));
    EXPECT_TRUE(plug->HasEditorReceiver());
    clock.runPending();

    void* controller = qv_debug_view_controller(p());
    ASSERT_NE(controller, nullptr);
    QvEditorDebugSetDroneLevel(controller, 0.25f);
    EXPECT_FLOAT_EQ(QvEditorDebugDroneLevel(controller), 0.25f);

    // A host edit, reported to the editor from the host's thread.
    hostEdit(12, 0.8);
    std::thread([this] { plug->OnParamChangeUI(12, iplug::EParamSource::kHost); }).join();
    clock.runPending();
    EXPECT_FLOAT_EQ(pulled(controller).reverbMix, 0.8f);
    EXPECT_FLOAT_EQ(pulled(controller).droneLevel, 0.25f);

    // Closing stores the live document and takes the receiver away.
    plug->CloseWindow();
    EXPECT_FALSE(plug->HasEditorReceiver());
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(qv_editor_state_size(p())));
    ASSERT_FALSE(stored.empty());
    qv_copy_editor_state(p(), stored.data(), static_cast<int>(stored.size()));
    const auto kept = OrvaneKit::OrvanePresetParams::decode(
        std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()));
    ASSERT_TRUE(kept.hasValue());
    EXPECT_FLOAT_EQ(kept->droneLevel, 0.25f);
    EXPECT_FLOAT_EQ(kept->reverbMix, 0.8f);
}

// The chrome over the real object of each edition: its stepper walks the object's own factory bank
// through the flat bridge, and the name lands in the object's shadow that the host's state keeps.
void stepThroughTheChrome(Mirelume& object, void* plugin, int bankSize) {
    QWidget parent;
    parent.resize(1280, 760);
    parent.show();
    auto* root =
        dynamic_cast<MirelumeApp::QvEditorRootView*>(static_cast<QWidget*>(object.OpenWindow(&parent)));
    ASSERT_NE(root, nullptr);
    QApplication::processEvents();
    MirelumeApp::QvStudioLayoutV2* layout = root->studioLayout();
    ASSERT_NE(layout, nullptr);
    layout->model().maximized.set(false);
    QApplication::processEvents();
    MirelumeApp::QvChromeBar* bar = layout->chromeBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(qv_factory_preset_count(), bankSize);
    auto& names = *layout->model().presetBrowser;
    names.setCurrentName(std::nullopt);

    bar->stepper()->previousButton()->click();
    EXPECT_EQ(names.currentName(), qv_factory_preset_name(bankSize - 1));
    bar->stepper()->nextButton()->click();
    EXPECT_EQ(names.currentName(), qv_factory_preset_name(0));
    EXPECT_FALSE(names.isDirty.get());
    EXPECT_STREQ(qv_get_preset_name_shadow(plugin), qv_factory_preset_name(0));
    EXPECT_EQ(bar->stepper()->inputs().soundLabel, QString::fromUtf8(qv_factory_preset_name(0)));
    object.CloseWindow();
    QApplication::processEvents();
}

TEST_F(EditorOnPlugin, TheApplicationsChromeStepsItsBankOfTwenty) {
    start();
    reset();
    stepThroughTheChrome(*plug, p(), 20);
}

TEST_F(EditorOnPlugin, TheEffectEditionsChromeStepsItsBankOfTwentySeven) {
    qvbrain::setActiveFactoryBank(true);
    struct Restore {
        ~Restore() { qvbrain::setActiveFactoryBank(false); }
    } restore;
    start(iplug::EEdition::kHostedEffect);
    reset();
    stepThroughTheChrome(*plug, p(), 27);
}

TEST_F(EditorOnPlugin, TheEditorOpensOnTheStudioLayoutAndItsAboutWindowShowsTheProductsTexts) {
    start();
    reset();
    QWidget parent;
    parent.resize(1280, 760);
    parent.show();
    auto* root =
        dynamic_cast<MirelumeApp::QvEditorRootView*>(static_cast<QWidget*>(plug->OpenWindow(&parent)));
    ASSERT_NE(root, nullptr);
    QApplication::processEvents();
    MirelumeApp::QvStudioLayoutV2* layout = root->studioLayout();
    ASSERT_NE(layout, nullptr);
    auto& model = layout->model();
    model.maximized.set(false); // whatever the process's editor suite kept
    QApplication::processEvents();
    EXPECT_EQ(layout->mode(), MirelumeApp::QvLayoutMode::full);
    EXPECT_EQ(QRect(root->hero()->mapTo(layout, QPoint(0, 0)), root->hero()->size()),
              QRect(380, 38, 480, 436));

    model.openAboutLicensePanel();
    QApplication::processEvents();
    MirelumeApp::QvAboutLicense* about = layout->about();
    ASSERT_NE(about, nullptr);
    const auto lines = about->aboutLines();
    ASSERT_EQ(lines.size(), 4) << "name, version, copyright and the web address";
    EXPECT_EQ(lines[0]->text(), QString::fromUtf8(qv_product_name()));
    EXPECT_EQ(lines[1]->text(), QStringLiteral("Version 1.4.1"));
    EXPECT_EQ(lines[2]->text(), QString::fromUtf8(qv_product_copyright()));
    EXPECT_EQ(about->link()->accessibleName(), QString::fromUtf8(qv_product_website_url()));
    // The journeys find the real program's About window by this picture of the product's own texts.
    MirelumeTest::KitPictures::save(MirelumeTest::KitPictures::widget(about, 0), "about");
    about->tabButton(MirelumeApp::QvAboutLicense::Tab::credits)->click();
    ASSERT_NE(about->credits(), nullptr);
    EXPECT_EQ(about->credits()->toPlainText(), QString::fromUtf8(qv_product_credits()));
    about->doneButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(model.showingAboutLicense.get());
    plug->CloseWindow();
}

// The vocal tract skin in the hero of the real plug-in's editor: blocks rendered on a second
// thread sing a note that arrives through the plug-in's MIDI input, and the view reaches the
// sounding state with the note's name. The environment chooses the skin once per process, so this
// runs in a program run of its own (ctest: editor_services_vocal_tract).
TEST_F(EditorOnPlugin, TheVocalTractSkinSingsANoteFromThePluginsInput) {
    const char* skin = std::getenv("QV_VIZ_SKIN");
    if (!skin || std::string_view(skin) != "vocalTract") GTEST_SKIP() << "needs QV_VIZ_SKIN=vocalTract";
    start();
    reset();
    QWidget parent;
    parent.resize(1280, 760);
    parent.show();
    auto* root =
        dynamic_cast<MirelumeApp::QvEditorRootView*>(static_cast<QWidget*>(plug->OpenWindow(&parent)));
    ASSERT_NE(root, nullptr);
    clock.runPending();
    QApplication::processEvents();
    auto* tract = dynamic_cast<MirelumeApp::QvVocalTractView*>(root->hero());
    ASSERT_NE(tract, nullptr);
    ASSERT_TRUE(tract->ticking());

    // The sung voice as the exciter, as the exciter menu sets it, then A4 through the MIDI input.
    orve_set_voice_sim(engine(), true);
    orve_set_exciter_mode(engine(), 6);
    plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, 69, 110));
    std::atomic<bool> stop{false};
    std::atomic<int> rendered{0};
    std::thread audio([&] {
        while (!stop.load()) {
            block();
            rendered.fetch_add(1);
        }
    });
    // Ticks of the view until it shows the voice sounding (bounded by the blocks rendered, not by
    // time: the held note sounds within a few blocks, and 30 s of audio leaves a starved main
    // thread all the room it needs).
    bool sounding = false;
    while (!sounding && rendered.load() < 30 * 48000 / kBlock) {
        clock.advance(1.0 / 60.0);
        QApplication::processEvents();
        const MirelumeApp::VocalTractPlan plan = tract->plan();
        sounding = plan.active && plan.find("A4") != nullptr;
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(sounding) << "after " << rendered.load() << " blocks";
}

} // namespace
