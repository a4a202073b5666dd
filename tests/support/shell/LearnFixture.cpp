/*
 * Runs a real plug-in object with a facade or its own editor over it, so that MIDI learn can be
 * tested from both the window and the audio side. The test thread drives Qt events and the fake
 * clock, while audioLoop processes blocks on a second thread. The two meet in the inbox, the block
 * counters and quit_, all guarded by audioMutex_ and signalled through audioWake_. open or
 * openEditor has to come first, since it makes the object and starts the thread that audioBlocks
 * waits for.
 */
#include "shell/LearnFixture.h"

#include "kit/KitEvents.h"
#include "kit/KitTestApp.h"

#include "model/plugin_port/FlatPluginPort.h"
#include "shell/QvEditorRootView.h"
#include "shell/services/QvEditorShellServices.h"

#include <qv_editor.h>

#include <QApplication>

namespace MirelumeTest {

namespace Ev = KitEvents;

LearnFixture::LearnFixture() {
    kitApp();
    // addKnob hands out indexes into this without a check, so a test can have at most 16 knobs.
    knobValues_.resize(16, 0.5f);
}

// The thread has to be joined here: it still uses the plug-in object, and destroying a joinable
// std::thread ends the program.
LearnFixture::~LearnFixture() {
    closeEditor();
    stopAudio();
}

void LearnFixture::open(iplug::EEdition edition) {
    start(edition);
    editorSuite_ = foundation::PreferenceSuite::open(foundation::PreferenceSuite::kEditorSuite);
    MirelumeApp::QvEngineFacade::Services services;
    services.port = &MirelumeApp::FlatPluginPort::shared();
    services.editorPrefs = editorSuite_;
    services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
    facade_ = MirelumeApp::QvEngineFacade::make(
        engine(), p(), store_, kRate, kBlock,
        [this](int i) {
            return std::pair<double, double>(plug->GetParam(i)->GetMin(), plug->GetParam(i)->GetMax());
        },
        [this](int i) { return plug->GetParam(i)->GetDefault(); }, services);
    clock.runPending();

    window_ = std::make_unique<QWidget>();
    window_->setObjectName(QStringLiteral("learn-test-window"));
    window_->resize(520, 140);
    MirelumeApp::QvEditorRootView::writeLearnEnvironment(window_.get(), facade_);
    audio_ = std::thread([this] { audioLoop(); });
}

MirelumeApp::QvEditorRootView* LearnFixture::openEditor(iplug::EEdition edition) {
    MirelumeApp::registerEditorShellServices();
    start(edition);
    editorSuite_ = foundation::PreferenceSuite::open(foundation::PreferenceSuite::kEditorSuite);
    window_ = std::make_unique<QWidget>();
    window_->setObjectName(QStringLiteral("editor-test-window"));
    window_->resize(1280, 760);
    window_->show();
    // OpenWindow returns an untyped pointer, so it is cast to QWidget first; editor_ is null if
    // the view is of another type.
    editor_ =
        dynamic_cast<MirelumeApp::QvEditorRootView*>(static_cast<QWidget*>(plug->OpenWindow(window_.get())));
    audio_ = std::thread([this] { audioLoop(); });
    turn();
    return editor_;
}

MirelumeApp::OrvaneKnob* LearnFixture::addKnob(std::optional<OrvaneKit::OrvaneParamAddress> address) {
    const int index = knobCount_++;
    MirelumeApp::KnobInputs in;
    in.label = "knob " + std::to_string(index);
    in.value = [this, index] { return knobValues_[static_cast<std::size_t>(index)]; };
    in.setValue = [this, index](float v) { knobValues_[static_cast<std::size_t>(index)] = v; };
    in.defaultValue = 0.5f;
    in.externalAddress = address;
    auto* knob = new MirelumeApp::OrvaneKnob(std::move(in), window_.get());
    knob->move(20 + 90 * index, 20);
    return knob;
}

void LearnFixture::showWindow() {
    window_->show();
    turn();
}

void LearnFixture::drag(MirelumeApp::OrvaneKnob* knob) {
    QWindow* w = Ev::windowOf(knob);
    const QPointF c = Ev::windowPoint(knob, knob->dialCentre());
    Ev::press(w, c);
    Ev::move(w, c - QPointF(0, 6));
    Ev::move(w, c - QPointF(0, 12));
    Ev::release(w, c - QPointF(0, 12));
    turn();
}

// Does not wake the thread; the message waits in inbox_ until audioBlocks asks for a block.
void LearnFixture::sendMidi(int status, int data1, int data2) {
    std::lock_guard lock(audioMutex_);
    inbox_.emplace_back(0, status, data1, data2);
}

void LearnFixture::audioBlocks(int count) {
    std::unique_lock lock(audioMutex_);
    // The counts run on across calls: with 5 blocks requested so far, a count of 3 waits for
    // blocksDone_ to reach 8.
    const int target = blocksRequested_ + count;
    blocksRequested_ = target;
    audioWake_.notify_all();
    audioWake_.wait(lock, [&] { return blocksDone_ >= target; });
}

void LearnFixture::audioLoop() {
    std::vector<iplug::IMidiMsg> pending;
    pending.reserve(64);
    for (;;) {
        {
            std::unique_lock lock(audioMutex_);
            audioWake_.wait(lock, [&] { return quit_ || blocksDone_ < blocksRequested_; });
            if (quit_) return;
            // pending is empty here, so the swap takes every queued message and leaves an empty
            // inbox; the lock is then free while the block runs.
            pending.swap(inbox_);
        }
        // As a host's audio thread: the block's MIDI first, then the block.
        for (const auto& msg : pending) plug->ProcessMidiMsg(msg);
        pending.clear();
        block();
        {
            std::lock_guard lock(audioMutex_);
            ++blocksDone_;
        }
        audioWake_.notify_all();
    }
}

void LearnFixture::stopAudio() {
    {
        std::lock_guard lock(audioMutex_);
        // Quitting wins over blocks still requested, and quit_ is never set back.
        quit_ = true;
    }
    audioWake_.notify_all();
    if (audio_.joinable()) audio_.join();
}

void LearnFixture::advance(double seconds) {
    clock.advance(seconds);
    QApplication::processEvents();
}

void LearnFixture::turn() {
    QApplication::processEvents();
    clock.runPending();
    QApplication::processEvents();
}

void LearnFixture::closeEditor() {
    // Only the openEditor form sets editor_, and the plug-in closes it while the parent window
    // still exists. Clearing the pointer lets the destructor call this again after a test has.
    if (editor_) {
        plug->CloseWindow();
        editor_ = nullptr;
        qv::registerEditorServices(nullptr);
    }
    window_.reset();
    facade_.reset();
    QApplication::processEvents();
    clock.runPending();
}

} // namespace MirelumeTest
