#pragma once
// The plug-in's editor delegate as a test host: it records every begin, send and end in order
// ("begin(12)", "send(12, 0.52)", "end(12)"), and applies every send as the plug-in does: the
// normalised value becomes the parameter's plain value in the fake plug-in (whole steps for stepped
// rows) and goes to the engine through the engine's own parameter application. Ranges and defaults
// are the fake plug-in's (the engine table's); a test may override a default. Host changes reach
// the receiver through `hostChanges`, from whatever thread calls it.
#include "model/FakePluginPort.h"
#include "model/QvEditorDelegate.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct OrvaneEngine;

namespace MirelumeTest {

class FakeEditorDelegate final : public MirelumeApp::QvEditorDelegate {
public:
    FakeEditorDelegate(FakePluginPort& port, ::OrvaneEngine* engine) : port_(port), engine_(engine) {}

    // Where each call's text goes; by default into `events()`.
    std::function<void(const std::string& event)> record;
    const std::vector<std::string>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    int count(const std::string& event) const;

    void overrideDefault(int index, double plain) { defaults_[index] = plain; }
    // The host moved a parameter: the plain value is set in the fake plug-in and reported,
    // normalised, to the receiver (as the plug-in's editor notification does).
    void hostChanges(int index, double plain);
    bool hasReceiver() const { return receiver_.load() != nullptr; }

    // QvEditorDelegate
    void beginInformHostOfParamChangeFromUI(int index) override;
    void sendParameterValueFromUI(int index, double normalized) override;
    void endInformHostOfParamChangeFromUI(int index) override;
    double getParameterMin(int index) override;
    double getParameterMax(int index) override;
    double getParameterDefault(int index) override;
    void setHostChangeReceiver(MirelumeApp::QvHostChangeReceiver* receiver) override {
        receiver_.store(receiver);
    }

private:
    void note(const std::string& event);

    FakePluginPort& port_;
    ::OrvaneEngine* engine_;
    std::vector<std::string> events_;
    std::map<int, double> defaults_;
    std::atomic<MirelumeApp::QvHostChangeReceiver*> receiver_{nullptr};
};

} // namespace MirelumeTest
