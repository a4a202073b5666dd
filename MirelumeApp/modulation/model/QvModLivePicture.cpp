/*
 * Turns a slot and the engine's telemetry into the lines, fills and marker of one tick. Both
 * builders read phase and value first; a random LFO shape then advances the trace and draws it,
 * while other pictures are computed from the slot's settings and get a marker at the current
 * phase. The trace belongs to the caller, who must pass the same one at each tick for a history to
 * build up.
 */
#include "modulation/model/QvModLivePicture.h"

#include "modulation/model/QvModSlotSummary.h"
#include "modulation/model/QvModText.h"

namespace MirelumeApp {

using OrvaneKit::OrvaneModSlot;
namespace Preview = OrvaneKit::OrvaneModPreview;

namespace QvModLivePictures {

std::int64_t traceKey(int slotIndex, bool bipolar) {
    // Doubling leaves the lowest bit for the polarity, so slots never share a key: slot 3 gives 6,
    // or 7 when bipolar, and slot 4 starts at 8.
    return static_cast<std::int64_t>(slotIndex) * 2 + (bipolar ? 1 : 0);
}

bool isRandomShape(std::int64_t shape) { return shape == 4 || shape == 5; }

const std::string& liveLabel() {
    static const std::string label = "LIVE \u00b7 LAST " + QvModText::fixed(4.0, 0) + " s";
    return label;
}

namespace {

void addTrace(QvModLivePicture& picture, const OrvaneModSlot& slot, int slotIndex, QvModValueTrace& trace,
              double time, QvModTraceMapping mapping, double width, double height, double headSize) {
    // Records picture.value, so readTelemetry must have run before. Advancing also comes before
    // drawing, so that the line and the head include this tick.
    trace.advance(time, picture.value, traceKey(slotIndex, slot.bipolar));
    QvModTraceShape{trace.ring, slot.shape == 5, mapping, slot.bipolar}.path({0.0, 0.0, width, height},
                                                                             picture.line);
    picture.head = QvModTraceHead{trace.ring, mapping, slot.bipolar, headSize}.circle(width, height);
}

std::vector<float> gateValues(const OrvaneModSlot& slot) {
    const auto steps = Preview::euclidSteps(slot.euHits, slot.euSteps, slot.euRotation);
    std::vector<float> values;
    values.reserve(steps.size());
    // Turns hits into levels that the polarity fold can work on: hit, rest, rest becomes 1, 0, 0.
    for (const bool hit : steps) values.push_back(hit ? 1.0f : 0.0f);
    return values;
}

void readTelemetry(QvModLivePicture& picture, OrvaneKit::OrvaneEngine& engine, int slotIndex) {
    const auto [phase, value] = engine.modTelemetry(slotIndex);
    picture.phase = phase;
    picture.value = value;
}

} // namespace

QvModLivePicture miniature(const OrvaneModSlot& slot, int slotIndex, OrvaneKit::OrvaneEngine& engine,
                           QvModValueTrace& trace, double time, double width, double height) {
    QvModLivePicture picture;
    // Leaves before the engine is read, so an off slot does not advance its trace either.
    if (slot.type == OrvaneModSlot::Kind::off) return picture;
    readTelemetry(picture, engine, slotIndex);
    // The kind is tested along with the shape, because shape is a separate field that a Euclid
    // slot holds too.
    if (slot.type == OrvaneModSlot::Kind::lfo && isRandomShape(slot.shape)) {
        addTrace(picture, slot, slotIndex, trace, time, QvModTraceMapping::miniature, width, height, 3.0);
        return picture;
    }
    if (slot.type == OrvaneModSlot::Kind::lfo) {
        const auto points = Preview::cycle(slot.shape, 1.0f, 48, 1.0);
        picture.line = QvModWaveformShape{points}.path({0.0, 0.0, width, height});
    } else {
        const auto steps = Preview::euclidSteps(slot.euHits, slot.euSteps, slot.euRotation);
        picture.fills = QvModEuclidBars{steps}.fills(width, height);
    }
    picture.marker = QvModPhaseMarker{picture.phase}.fill(width, height);
    return picture;
}

QvModLivePicture preview(const OrvaneModSlot& slot, int slotIndex, OrvaneKit::OrvaneEngine& engine,
                         QvModValueTrace& trace, double time, double width, double height) {
    QvModLivePicture picture;
    picture.lineWidth = 1.5;
    readTelemetry(picture, engine, slotIndex);
    if (slot.type == OrvaneModSlot::Kind::lfo && isRandomShape(slot.shape)) {
        addTrace(picture, slot, slotIndex, trace, time, QvModTraceMapping::detail, width, height, 5.0);
        picture.liveLabel = true;
        return picture;
    }
    if (slot.type == OrvaneModSlot::Kind::euclid) {
        // The gates are folded for polarity here, whereas the miniature draws the plain steps.
        const auto values = QvModPreviewFold::euclid(gateValues(slot), slot.bipolar);
        picture.fills = QvModEuclidGateBars{values}.fills(width, height);
    } else {
        // Every kind except Euclid that has not returned above ends here, so an off slot shows the
        // waveform of its stored shape.
        const auto points = QvModPreviewFold::lfo(Preview::cycle(slot.shape, 1.0f, 240, 2.0), slot.bipolar);
        picture.line = QvModWaveformShape{points}.path({0.0, 0.0, width, height});
    }
    picture.marker = QvModPhaseMarker{picture.phase}.fill(width, height);
    return picture;
}

} // namespace QvModLivePictures

} // namespace MirelumeApp
