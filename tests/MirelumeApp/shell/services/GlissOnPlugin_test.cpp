// The gliss strip in the editor the real plug-in object opens, played through its window: the
// notes a drag sends leave the object's MIDI output and its audio output rings at the pitch the
// grid names, on the modal resonator the host selected.
#include "KitEvents.h"
#include "KitTestApp.h"
#include "PluginFixture.h"
#include "SignalAnalysis.h"

#include "gliss/GlissRibbon.h"
#include "gliss/model/GlissStripModel.h"
#include "qv_bridge.h"
#include "gliss/GlissStrip.h"
#include "shell/services/QvEditorShellServices.h"

#include <QApplication>
#include <QWidget>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;

class GlissOnPlugin : public host_test::PluginFixture {
protected:
    GlissOnPlugin() {
        MirelumeTest::kitApp();
        registerEditorShellServices();
        start();
        reset();
        hostEdit(0, 0.0); // the resonator model: modal
        blocks(4);
        parent = std::make_unique<QWidget>();
        parent->resize(1280, 760);
        parent->show();
        view = static_cast<QWidget*>(plug->OpenWindow(parent.get()));
        clock.runPending();
        QApplication::processEvents();
        // The strip's class has no meta-object of its own: found by name.
        if (view)
            strip = dynamic_cast<GlissStrip*>(view->findChild<QWidget*>(QStringLiteral("qv-gliss-strip")));
    }
    ~GlissOnPlugin() override {
        if (plug) plug->CloseWindow();
        parent.reset();
        QApplication::processEvents();
        qv::registerEditorServices(nullptr);
    }

    QPointF onRibbon(double norm) {
        GlissRibbon* r = strip->ribbon();
        return Ev::windowPoint(r, QPointF(norm * r->width(), r->height() / 2.0));
    }
    QWindow* window() const { return parent->windowHandle(); }
    // `seconds` of the object's output, left and right summed (the modal part puts its odd modes
    // on one side and its even modes on the other).
    std::vector<float> listen(double seconds) {
        std::vector<float> heard;
        const int count = static_cast<int>(seconds * kRate / kBlock);
        for (int b = 0; b < count; ++b) {
            block();
            for (int i = 0; i < kBlock; ++i)
                heard.push_back(static_cast<float>(outL[static_cast<std::size_t>(i)] +
                                                   outR[static_cast<std::size_t>(i)]));
        }
        return heard;
    }
    // Note-ons and note-offs on the object's MIDI output since the last call ("on 55 80", "off 55").
    std::vector<std::string> notes() {
        std::vector<std::string> out;
        for (const auto& m : midiOut.takeBytes()) {
            const int kind = m[0] & 0xF0;
            if (kind == 0x90 && m[2] > 0)
                out.push_back("on " + std::to_string(m[1]) + " " + std::to_string(m[2]));
            else if (kind == 0x80 || kind == 0x90)
                out.push_back("off " + std::to_string(m[1]));
        }
        return out;
    }
    // The fundamental of the sound once the strike has settled.
    double pitchOf(const std::vector<float>& heard) {
        const std::vector<float> part(heard.begin() + 4096, heard.begin() + 4096 + 8192);
        return testing_support::Fundamental(part, kRate);
    }

    std::unique_ptr<QWidget> parent;
    QWidget* view = nullptr;
    GlissStrip* strip = nullptr;
};

// The modal resonator's partials are harmonic at the patch's structure, so the autocorrelation
// finds the fundamental (the engine's own starting structure, never used once a plug-in pushes its
// parameters, stretches them enough to mislead it).
TEST_F(GlissOnPlugin, TheRibbonRingsAtTheGridsPitches) {
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(orve_get_resonator_model(engine()), 0);
    midiOut.take();

    // Zone 4 of dorian from 48: G3, at the first contact's velocity.
    Ev::press(window(), onRibbon(0.30));
    EXPECT_NEAR(pitchOf(listen(0.5)), 196.0, 1.96);
    EXPECT_EQ(notes(), (std::vector<std::string>{"on 55 80"}));

    // Degree 14, the top octave's root: the old note ends before the new one starts.
    clock.advance(1.0 / 120);
    Ev::move(window(), onRibbon(0.999));
    EXPECT_NEAR(pitchOf(listen(0.5)), 523.3, 5.23);
    EXPECT_EQ(notes(), (std::vector<std::string>{"off 55", "on 72 124"}));
    Ev::release(window(), onRibbon(0.999));
    listen(0.1);
    EXPECT_EQ(notes(), (std::vector<std::string>{"off 72"}));
    listen(3.0); // the ring dies away

    // Free: the first contact's note, then the resonator glides to the pointer.
    strip->inputs().externalMode->set(GlissMode::free);
    Ev::press(window(), onRibbon(0.25));
    EXPECT_NEAR(pitchOf(listen(0.5)), 185.0, 1.85);
    clock.advance(1.0 / 120);
    Ev::move(window(), onRibbon(0.5));
    EXPECT_NEAR(pitchOf(listen(0.5)), 261.6, 5.23);
    Ev::release(window(), onRibbon(0.5));
    listen(0.1);
    EXPECT_EQ(notes(), (std::vector<std::string>{"on 54 100", "off 54"})); // the glide sends no note
}

} // namespace
