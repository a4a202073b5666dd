#pragma once
// The particles panel, standing in with its inputs until the panel lands. `CloudBands` chooses the
// knob bands it draws.
#include "shell/PanelStandIn.h"

#include <QColor>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace OrvaneKit {
class CloudEngineModeStore;
class CloudSharedSizeStore;
class OrvaneEngine;
class OrvanePatch;
class ParticlesClockStore;
class StretchHeadsLockStore;
} // namespace OrvaneKit

namespace MirelumeApp {

struct CloudBands {
    int rawValue = 0;
    static constexpr int material = 1;
    static constexpr int output = 2;
    static constexpr int motion = 4;
    static constexpr CloudBands all() { return {material | output | motion}; }
    constexpr bool contains(int band) const { return (rawValue & band) == band; }
    bool operator==(const CloudBands&) const = default;
};

enum class CloudSection { full, cloud, heads, playheadsRow };
enum class CloudEngineSelectorStyle { pills, menu };
enum class CloudKnobGrouping { flat, materialMotion };
enum class CloudMixPlacement { header, motionKnob, engineLine };
enum class CloudInertTreatment { dim, hide };
enum class CloudLabelStyle { compact, full };

struct PitchSyncLadder {
    std::vector<float> ladder;
    std::int64_t degreesPerPeriod = 0;
};

struct CloudControlsInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OvBinding<std::vector<float>> headPos;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    OrvaneKit::CloudEngineModeStore* engineModeStore = nullptr;
    OrvaneKit::ParticlesClockStore* clockStore = nullptr;
    OrvaneKit::CloudSharedSizeStore* sharedSizeStore = nullptr;
    OrvaneKit::StretchHeadsLockStore* stretchLockStore = nullptr;
    CloudSection section = CloudSection::full;
    std::optional<OvBinding<float>> mix;
    std::function<void()> onChipApplied = [] {};
    std::function<void()> clockRepushTuningLadder;
    std::function<PitchSyncLadder()> pitchSyncLadderContext;
    bool showsPresetChips = true;
    CloudEngineSelectorStyle engineSelectorStyle = CloudEngineSelectorStyle::pills;
    CloudKnobGrouping knobGrouping = CloudKnobGrouping::flat;
    CloudMixPlacement mixPlacement = CloudMixPlacement::header;
    CloudInertTreatment inertTreatment = CloudInertTreatment::dim;
    std::optional<std::vector<std::int64_t>> selectableEngineModes;
    bool frozen = false;
    CloudLabelStyle labelStyle = CloudLabelStyle::full;
    bool showsSubtitle = true;
    bool usesRefinedStudio = false;
    bool usesRoomyParticles = false;
    CloudBands bands = CloudBands::all();
    bool drawsBandsOnly = false;
    bool hostOwnsTempo = false;
    // The three playheads' tints, heads 1 to 3.
    std::array<QColor, 3> headTints{QColor(212, 164, 74), QColor(143, 216, 180), QColor(223, 106, 60)};
};

class CloudControls final : public PanelStandIn<CloudControlsInputs> {
public:
    explicit CloudControls(CloudControlsInputs inputs, QWidget* parent = nullptr)
        : PanelStandIn(QStringLiteral("CloudControls"), {400, 300}, std::move(inputs), parent) {}
};

} // namespace MirelumeApp
