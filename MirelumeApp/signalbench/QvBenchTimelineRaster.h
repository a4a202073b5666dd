#pragma once
// The compact timeline's twelve rows as one small picture: 480 history samples across (column 479
// the newest) by 12 rows (eight stage levels as heat, the gain reduction in ember, the three tape
// heads in their colours), painted straight into the pixels from the poller's rings and repainted
// only when the poller has pushed new history. Drawn stretched over the rows with nearest-neighbour
// sampling, so the cells stay crisp blocks at any canvas size. Main thread only.
#include <QImage>

#include <cstdint>
#include <optional>

namespace MirelumeApp {

class QvBenchPoll;

class QvBenchTimelineRaster {
public:
    static constexpr int kColumns = 480;
    static constexpr int kRows = 12;

    // The current image, rebuilt when the poller's history has moved on since the last one; the
    // same object (same cacheKey) while it has not. A null image means none (tried again next call).
    const QImage& render(const QvBenchPoll& poll);

    // How many times the pixels have been repainted.
    int rebuilds() const { return rebuilds_; }

private:
    QImage image_;
    std::optional<std::uint64_t> lastPushCount_;
    int rebuilds_ = 0;
};

} // namespace MirelumeApp
