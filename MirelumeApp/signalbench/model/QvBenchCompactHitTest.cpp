// The compact layout's hover test over its drawing regions, in the order they are tested: the
// stage columns, the bloom return, the note band, the timeline rows, then the bottom region's
// lanes, voices, step strip, spectrum and stereo field. The gaps, the title band and the footer have
// no tooltip.
#include "signalbench/model/QvBenchCompactGeometry.h"
#include "signalbench/model/QvBenchFullLayout.h"
#include "signalbench/model/QvBenchHitTest.h"
#include "signalbench/model/QvBenchPoll.h"

namespace MirelumeApp::QvBenchCompact {

namespace {

namespace T = QvBenchTipTarget;

QvBenchTipKey headRow(int head, const QvBenchPoll& poll) {
    const auto k = static_cast<std::size_t>(head);
    QvBenchTipKey key = QvBenchTipKey::only(T::kHeadRow0 + head);
    key.v0 = poll.latch.headGrains[k];
    if (const auto record = poll.headTelemetry(head)) {
        key.v1 = QvBenchTipKey::q(record->position, 1000.0f);
        key.v2 = QvBenchTipKey::q(record->velocity, 1000.0f);
        key.flag = record->active;
        if (poll.headPanValid[k]) key.v3 = QvBenchTipKey::q(poll.latch.headPan[k], 100.0f);
    }
    return key;
}

QvBenchTipKey bottom(double x, double y, const QvBenchBottomGeometry& g, const QvBenchPoll& poll) {
    for (int i = 0; i < QvBenchPoll::kModSlots; ++i)
        if (benchContains({8, g.y + i * g.lanePitch, g.leftWidth, g.lanePitch}, x, y))
            return QvBenchTipKey::modLane(i, poll);
    for (int i = 0; i < QvBenchPoll::kVoices; ++i)
        if (benchContains({g.rightX, g.y + i * g.voiceRowHeight, g.rightWidth, g.voiceRowHeight}, x, y))
            return QvBenchTipKey::voice(i, poll);
    if (benchContains({g.rightX, g.stepStripY - 2, g.rightWidth, 8}, x, y))
        return QvBenchTipKey::autoRegister(poll);
    if (benchContains({g.rightX, g.spectrumY, g.spectrumWidth, g.spectrumHeight}, x, y))
        return QvBenchTipKey::spectrum(poll);
    if (benchContains({g.fieldX(), g.spectrumY, g.fieldSide, g.fieldSide}, x, y))
        return QvBenchTipKey::stereoField(poll);
    return QvBenchTipKey::none();
}

} // namespace

QvBenchTipKey tooltipKey(double x, double y, double width, double height, const QvBenchPoll& poll) {
    const QvBenchChainGeometry chain = QvBenchChainGeometry::make(width, height);
    const double a = chain.height;
    for (int i = 0; i < kBenchStageCount; ++i)
        if (benchContains({chain.columnLeft(i), 40, chain.columnWidth, a - 14}, x, y))
            return QvBenchTipKey::stage(static_cast<QvBenchStage>(i), poll);

    const double exciterCentre = chain.columnCentre(static_cast<int>(benchIndex(QvBenchStage::exciter)));
    if (benchContains({exciterCentre, a + 27, 4 * chain.pitch(), 14}, x, y)) {
        // The key's own quantiser: halves away from zero, and a bloom that is not finite (crafted
        // data only) reads as absent rather than an undefined conversion.
        QvBenchTipKey key = QvBenchTipKey::only(T::kBloom);
        key.v0 = QvBenchTipKey::q(poll.latch.bloom, 1000.0f);
        return key;
    }

    const QvBenchTimelineGeometry t = QvBenchTimelineGeometry::make(width, height);
    if (benchContains({t.plotX, a + 44, t.plotWidth, t.noteBandHeight}, x, y))
        return QvBenchTipKey::only(T::kNoteBand);
    if (const auto r = t.row(x, y)) {
        if (*r < 8) {
            QvBenchTipKey key = QvBenchTipKey::only(T::kTimelineRow0 + *r);
            const QvRing& ring = poll.timelineStage[static_cast<std::size_t>(*r)];
            if (ring.capacity() > 0) key.v0 = QvBenchTipKey::db(ring.storage[ring.head]);
            return key;
        }
        if (*r == 8) return QvBenchTipKey::only(T::kGainReduction);
        return headRow(*r - 9, poll);
    }

    const QvBenchBottomGeometry g = QvBenchBottomGeometry::make(width, height);
    if (g.height > 8) return bottom(x, y, g, poll);
    return QvBenchTipKey::none();
}

} // namespace MirelumeApp::QvBenchCompact
