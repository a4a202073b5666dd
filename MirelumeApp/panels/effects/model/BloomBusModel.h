#pragma once
// The return bus card's three values: how much of the Particles cloud is fed back into the
// resonator (bloom), and the level and tracking mode of the engine's second resonator voice, which
// the card calls the viz resonator. Each write goes state, engine, patch; `reseed` only reads.
#include <array>
#include <cstdint>
#include <string>

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

class BloomBusModel {
public:
    struct LayerMode {
        const char* name;
        std::int64_t value;
    };
    // Display order of every tracking selector of the card.
    static const std::array<LayerMode, 4>& layerModes();
    // The first mode's name with that value; "OFF" when the value names none (a stored 7, say).
    static std::string modeName(std::int64_t value);
    // Whole percent of a 0..1 level: 0.46 reads "46%".
    static std::string percent(float value);

    static constexpr float kBloomDefault = 0.46f;
    static constexpr float kDroneDefault = 1.0f;
    static constexpr float kKnobSize = 50;

    BloomBusModel(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch)
        : engine_(engine), patch_(patch) {}
    void setTargets(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch) {
        engine_ = engine;
        patch_ = patch;
    }

    float bloom = kBloomDefault;
    float drone = kDroneDefault;
    std::int64_t layerMode = 1;

    void setBloom(float v);
    void setDrone(float v);
    void setLayerMode(std::int64_t mode);
    // The three values from the patch; nothing reaches the engine or the patch.
    void reseed();

private:
    OrvaneKit::OrvaneEngine* engine_;
    OrvaneKit::OrvanePatch* patch_;
};

} // namespace MirelumeApp
