#pragma once
// What the full layout derives from the poll less often than every frame: the stages' readback
// lines, the auto-player's step text, the timing panel's latched values and the header's rate and
// block texts, each rebuilt only when its own input changed, so a frame formats none of them; and
// the particles panel's grain path buckets, kept between frames so their storage is reused. One
// per bench view, refreshed at the start of every frame pass and by the timing popover. Main
// thread only.
#include <QPainterPath>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace MirelumeApp {

class QvBenchPoll;

class QvBenchFullCache {
public:
    // The poll's readbackRevision that `lines` was built from.
    int revision = -1;
    // One per stage, by raw value.
    std::vector<QString> lines;
    std::optional<std::uint32_t> steps;
    QString stepsText;
    // The latch revision `systemValues` was filled from.
    std::optional<std::uint32_t> latchRevision;
    std::vector<QString> systemValues;
    QString sampleRateText;
    QString blockText;
    double shownRate = 0;
    int shownFrames = 0;
    // The grain field's dots by (colour bucket, opacity level), and four trail quarters per dot
    // path; emptied in place every frame.
    std::vector<QPainterPath> grainPaths;
    std::vector<QPainterPath> grainTrailPaths;

    // Four independent checks: readback revision, latch revision, audio format, auto-player step.
    void refresh(const QvBenchPoll& poll);
    // `count` empty dot paths and 4 x `count` empty trail paths; when the counts already match the
    // paths are cleared in place, keeping their storage for this frame's grains.
    void resetGrainPaths(std::size_t count);
};

} // namespace MirelumeApp
