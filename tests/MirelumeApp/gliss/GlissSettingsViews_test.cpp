// The strip's settings views on their own, offscreen: the mode picker offers the strip's modes in
// their order with their labels, and a click on a segment, sent through the window, writes the
// strip's mode and silences what it held.
#include "KitEvents.h"
#include "KitTestApp.h"

#include "gliss/GlissSettingsViews.h"
#include "gliss/model/GlissStripModel.h"
#include "kit/OrvaneSelector.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;

// Stands in for the instrument and counts only the calls the test asks about: notes started and
// requests to silence everything.
class HeldNotes final : public GlissNotes {
public:
    void noteOn(float, std::int64_t) override { ++ons; }
    void noteOff(float) override {}
    void allNotesOff() override { ++silenced; }
    void setResonatorNote(float) override {}
    bool vocalSynthOn() const override { return false; }
    int ons = 0;
    int silenced = 0;
};

TEST(GlissModeHeader, OffersTheStripsModesAndAPickSilencesTheStrip) {
    MirelumeTest::kitApp();
    // The test keeps its own share, so it can read the counters after the inputs are moved into
    // the model.
    auto notes = std::make_shared<HeldNotes>();
    OrvaneKit::GlissScale scale = OrvaneKit::GlissScale::dorian;
    std::int64_t base = 48;
    GlissStripModelInputs in;
    in.notes = notes;
    in.modes = {GlissMode::notes, GlissMode::texture};
    // The getters and setters refer to locals of the test, which are declared before the model and
    // so outlive it.
    in.scale = {[&] { return scale; }, [&](OrvaneKit::GlissScale s) { scale = s; }};
    in.baseNote = {[&] { return base; }, [&](std::int64_t b) { base = b; }};
    GlissStripModel model(std::move(in));
    model.appeared();
    int changed = 0;
    // Declared after the model, so it is destroyed first and takes its child header along while
    // the model still exists.
    QWidget window;
    window.resize(400, 40);
    QWidget* header = makeGlissModeHeader(
        model, [&] { ++changed; }, &window);
    header->setGeometry(0, 5, 400, 30);
    window.show();
    QApplication::processEvents();
    auto* picker = header->findChild<OrvaneSelector*>(QStringLiteral("qv-ribbon-modes"));
    ASSERT_NE(picker, nullptr);
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < picker->strip()->choices()->size(); ++i)
        labels.push_back(picker->strip()->choices()->label(i));
    EXPECT_EQ(labels, (std::vector<std::string>{"NOTE", "TEXTURE"}));

    // Starts a note, so that the mode change has something to silence.
    model.handleDrag(100, 600);
    ASSERT_EQ(notes->ons, 1);
    // Segment 1 is TEXTURE. Its centre is converted to window coordinates because the events go to
    // the window, which must route them to the strip.
    const QPointF at = Ev::windowPoint(picker->strip(), picker->strip()->segmentRect(1).center());
    Ev::press(window.windowHandle(), at);
    Ev::release(window.windowHandle(), at);
    QApplication::processEvents();
    EXPECT_EQ(model.mode(), GlissMode::texture);
    EXPECT_EQ(model.localMode(), GlissMode::texture);
    EXPECT_EQ(notes->silenced, 1);
    EXPECT_FALSE(model.gateNote().has_value());
    // One click reports one change.
    EXPECT_EQ(changed, 1);
}

} // namespace
