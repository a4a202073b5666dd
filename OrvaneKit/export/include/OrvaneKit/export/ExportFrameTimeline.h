#pragma once
// Puts recorded frames on the export's fixed grid of output slots (slot n shows at n ÷ rate s):
// each frame is emitted when its successor arrives and covers the slots from its own rounded time
// up to its successor's, so slot n shows the newest frame captured at or before about n ÷ rate.
// Frames that would get no slot are skipped. Pure value type; one per export, on one thread.
#include <cstdint>
#include <optional>

namespace OrvaneKit {

class ExportFrameTimeline {
public:
    static constexpr double defaultOutputFrameRate = 30.0;

    struct Emission {
        std::int64_t firstSlot = 0;
        std::int64_t slotCount = 1;
        double sceneTime = 0.0;  // take time at which the frame was captured
        double sceneDelta = 0.0; // seconds the renderer advances for this frame
        bool operator==(const Emission&) const = default;
    };

    // Rates not above 0 (or not numbers) become 30. Without captured stamps frame k is timed
    // k ÷ fallbackFrameRate.
    explicit ExportFrameTimeline(double outputFrameRate = defaultOutputFrameRate,
                                 bool usesCapturedStamps = true,
                                 double fallbackFrameRate = defaultOutputFrameRate);

    double outputFrameRate() const { return outputFrameRate_; }
    bool usesCapturedStamps() const { return usesCapturedStamps_; }

    // The next frame's captured stamp in seconds; gives the previous frame's emission, if any.
    std::optional<Emission> advance(double stamp);
    // The last frame's emission (exactly one slot); nothing when none is pending.
    std::optional<Emission> finish();

private:
    Emission emit(double sceneTime, std::int64_t firstSlot, std::int64_t slotCount);

    double outputFrameRate_;
    bool usesCapturedStamps_;
    double fallbackFrameRate_;
    std::int64_t sourceIndex_ = 0;
    std::optional<double> baseStamp_;
    double lastSourceTime_ = 0.0;
    std::optional<double> pendingTime_;
    std::optional<double> lastEmittedTime_;
    std::int64_t nextSlot_ = 0;
};

} // namespace OrvaneKit
