/*
 * Compares what the poll reports with what the stored texts were built from, and rebuilds only the
 * group whose source changed; the grain paths are reset separately, through resetGrainPaths.
 */
#include "signalbench/QvBenchFullCache.h"

#include "signalbench/model/QvBenchFullTexts.h"
#include "signalbench/model/QvBenchPoll.h"

#include <string>

namespace MirelumeApp {

// A group's key is stored along with its texts, so repeated calls with an unchanged poll cost only
// the comparisons.
void QvBenchFullCache::refresh(const QvBenchPoll& poll) {
    if (poll.readbackRevision != revision) {
        revision = poll.readbackRevision;
        const std::array<std::string, 10> built = QvBenchFull::readbackLines(poll.readback);
        lines.resize(built.size());
        for (std::size_t i = 0; i < built.size(); ++i) lines[i] = QString::fromStdString(built[i]);
    }
    // The optional is empty until the first refresh, so the values are filled then even when the
    // poll's latch revision is 0.
    if (!latchRevision || *latchRevision != poll.latch.revision) {
        latchRevision = poll.latch.revision;
        std::vector<std::string> values;
        QvBenchFull::fillSystemValues(poll, values);
        systemValues.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) systemValues[i] = QString::fromStdString(values[i]);
    }
    // A NaN rate never equals itself, so it counts as a change.
    if (poll.sampleRateHz != shownRate || poll.blockFrames != shownFrames) {
        // Both stored values start at 0, so a poll still at rate 0 and 0 frames leaves both texts
        // empty, and drawHeader then draws the missing label.
        shownRate = poll.sampleRateHz;
        shownFrames = poll.blockFrames;
        sampleRateText = QString::fromStdString(QvBenchFull::sampleRateText(shownRate));
        blockText = QString::fromStdString(QvBenchFull::blockText(shownFrames));
    }
    if (!steps || *steps != poll.autoStep) {
        steps = poll.autoStep;
        stepsText = QStringLiteral("steps ") + QString::number(poll.autoStep);
    }
}

void QvBenchFullCache::resetGrainPaths(std::size_t count) {
    // A mismatch in either vector rebuilds both, so they stay in step: a count of 12 gives 12 dot
    // paths and 48 trail paths.
    if (grainPaths.size() != count || grainTrailPaths.size() != 4 * count) {
        grainPaths.assign(count, QPainterPath());
        grainTrailPaths.assign(4 * count, QPainterPath());
        return;
    }
    for (QPainterPath& path : grainPaths) path.clear();
    for (QPainterPath& path : grainTrailPaths) path.clear();
}

} // namespace MirelumeApp
