#pragma once
// MIDI learn as a user meets it: the real plug-in object of either edition (made as its host makes
// it, preferences in the test's own config folder), a real facade over it through the flat plug-in
// port with the editor suite of that folder, and a window carrying the root view's learn
// environment around knobs bound to parameter addresses. Or the whole editor the object opens
// itself through its editor hook (its view controller, facade and studio layout). The object's
// blocks run on an audio thread of the fixture's own, which hands the queued MIDI messages to the
// object before each block as a host's audio thread does; the main queue runs on the fake clock,
// driven by the test (the object's idle timer, which mirrors controllers into its parameters,
// runs on it too).
#include "PluginFixture.h"

#include "kit/OrvaneKnob.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"

#include <QWidget>

namespace MirelumeApp {
class QvEditorRootView;
}

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace MirelumeTest {

class LearnFixture : public host_test::PluginFixture {
protected:
    LearnFixture();
    ~LearnFixture() override;

    // Makes the object of the edition and the facade over it; starts the audio thread.
    void open(iplug::EEdition edition);
    // Makes the object of the edition and lets it open its own editor in the window (1280 × 760,
    // shown); starts the audio thread. `facade()` is not available in this form.
    MirelumeApp::QvEditorRootView* openEditor(iplug::EEdition edition);
    // A knob in the learn window, bound to an address (or none), placed in a row from the left.
    MirelumeApp::OrvaneKnob* addKnob(std::optional<OrvaneKit::OrvaneParamAddress> address);
    // Shows the window (after the knobs are in).
    void showWindow();
    // A short drag on the knob through the window, then the main-queue jobs due now.
    void drag(MirelumeApp::OrvaneKnob* knob);

    // ---- the audio side ----
    // Queues a message for the audio thread, which hands it to the object before its next block.
    void sendMidi(int status, int data1, int data2);
    void sendCc(int cc, int value, int channel = 0) { sendMidi(0xB0 | channel, cc, value); }
    // Runs blocks on the audio thread and waits until they are done.
    void audioBlocks(int count);

    // ---- the main queue ----
    void advance(double seconds);
    void turn();

    QWidget* window() const { return window_.get(); }
    MirelumeApp::QvEngineFacade& facade() { return *facade_; }
    std::shared_ptr<MirelumeApp::QvEngineFacade> facadePtr() { return facade_; }
    MirelumeApp::MidiLearnSession& session() { return facade_->midiLearn(); }
    std::shared_ptr<foundation::PreferenceSuite> editorSuite() const { return editorSuite_; }

    // Drops the window and the facade (the editor closing), keeping the object.
    void closeEditor();

    // The editor the object opened (null without `openEditor`).
    MirelumeApp::QvEditorRootView* editor() const { return editor_; }

private:
    void audioLoop();
    void stopAudio();

    std::shared_ptr<MirelumeApp::QvParamStore> store_ = std::make_shared<MirelumeApp::QvParamStore>();
    std::shared_ptr<foundation::PreferenceSuite> editorSuite_;
    std::shared_ptr<MirelumeApp::QvEngineFacade> facade_;
    std::unique_ptr<QWidget> window_;
    MirelumeApp::QvEditorRootView* editor_ = nullptr;
    std::vector<float> knobValues_;
    int knobCount_ = 0;

    std::mutex audioMutex_;
    std::condition_variable audioWake_;
    std::vector<iplug::IMidiMsg> inbox_;
    int blocksRequested_ = 0;
    int blocksDone_ = 0;
    bool quit_ = false;
    std::thread audio_;
};

} // namespace MirelumeTest
