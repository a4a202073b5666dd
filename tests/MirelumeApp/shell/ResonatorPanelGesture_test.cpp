// The resonator panel's HARMONICS knob dragged under the gesture fixture (a real engine, the fake
// plug-in's host delegate recording begin, send and end): the drag is one host gesture on the
// structure's host index, and the patch, the engine and the host agree on the value.
#include "shell/GestureFixture.h"

#include "kit/OrvaneKnob.h"
#include "panels/resonator/ResonatorPanel.h"

#include <orvane.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MirelumeTest {
namespace {

using MirelumeApp::QvParamField;

TEST(ResonatorPanelGesture, DraggingHarmonicsBracketsOneHostGesture) {
    GestureFixture fixture(
        {.field = QvParamField::resonatorStructure, .start = 0.3f, .defaultOverrides = {}});
    MirelumeApp::ResonatorPanelInputs in;
    in.engine = &fixture.facade().engine();
    in.patch = &fixture.facade().patch();
    in.loadToken = fixture.facade().loadToken.get();
    in.spreadsKnobs = true;
    in.face = MirelumeApp::ResonatorPanelFace::simple;
    auto* panel = new MirelumeApp::ResonatorPanel(in);
    panel->resize(360, panel->sizeHint().height());
    fixture.host(panel);
    fixture.clear();

    MirelumeApp::OrvaneKnob* knob = panel->knob(MirelumeApp::ResonatorCoreKnob::harmonics);
    const QPointF centre = knob->mapTo(panel, knob->dialCentre());
    fixture.press(centre);
    for (int step = 1; step <= 5; ++step) {
        fixture.advance(0.02);
        fixture.move(centre - QPointF(0, 6.0 * step));
    }
    fixture.release(centre - QPointF(0, 30));
    fixture.advance(0.01);

    EXPECT_EQ(fixture.count("begin(1)"), 1);
    EXPECT_EQ(fixture.count("end(1)"), 1);
    int sends = 0;
    std::string lastSend;
    for (const std::string& entry : fixture.log())
        if (entry.rfind("send(1,", 0) == 0) {
            ++sends;
            lastSend = entry;
        }
    EXPECT_GE(sends, 1);
    EXPECT_EQ(fixture.hostCallTimes().back().first, "end(1)");

    const float structure = fixture.facade().patch().params.get().resonatorStructure;
    EXPECT_GT(structure, 0.3f);
    EXPECT_EQ(panel->state().structure, structure);
    char expected[64];
    std::snprintf(expected, sizeof expected, "send(1, %.4f)", static_cast<double>(structure));
    EXPECT_EQ(lastSend, expected);
    std::vector<float> bases(64, -1.0f);
    orve_mod_read_target_values(fixture.real().h(), bases.data(), static_cast<int>(bases.size()));
    EXPECT_EQ(bases[0], structure);
}

} // namespace
} // namespace MirelumeTest
