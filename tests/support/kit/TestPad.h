#pragma once
// A 60 × 60 control with only the affordances (scroll steps and the right-click menu), for tests of
// the plumbing every kit control shares. Format "%.0f%%" of the value × 100.
#include "kit/DesktopControlAffordances.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace MirelumeTest {

class TestPad final : public QWidget {
public:
    struct Options {
        std::string label = "Pad";
        float value = 0.5f;
        float defaultValue = 0.5f;
        float dragGain = 0.004f;
        int snapSteps = 0; // > 1: values round to this many evenly spaced steps
        std::optional<OrvaneKit::OrvaneModTarget> modTarget;
        // Called after every stored value, as a panel's onChange writes its patch field.
        std::function<void(float)> onChange;
    };

    explicit TestPad(Options options, QWidget* parent = nullptr);

    float value = 0.5f;
    std::vector<float> changes; // every onChange value
    MirelumeApp::DesktopControlAffordances* affordances = nullptr;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void readEnvironment();
    std::optional<OrvaneKit::OrvaneModTarget> modTarget_;
};

} // namespace MirelumeTest
