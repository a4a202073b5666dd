#pragma once
// What the routing self-test and the performance probe read back from the engine, and the lines
// they print of it. Reading goes through the flat interface, so a null handle reads its defaults.
#include <array>
#include <cstdint>
#include <string>

struct OrvaneEngine;

namespace MirelumeApp {

struct QvEngineReadback {
    std::uintptr_t handle = 0;
    int polyphony = 0;
    bool parity = false;
    float bloom = 0.0f;
    int textureMode = 0;
    bool freeze = false;
    float delayMix = 0.0f;
    float delayFeedback = 0.0f;
    float delayTime = 0.0f;
    bool delaySync = false;
    bool delayPingPong = false;
    float delayTone = 0.0f;
    float bufferLengthSeconds = 0.0f;
    float headPosition1 = 0.0f; // the second head's
    std::array<bool, 3> headActive{};
    int activeVoices = 0;

    static QvEngineReadback read(OrvaneEngine* engine);

    // "handle=0x… poly=… … voices=…": the handle as 16 lower-case hex digits, reals with three
    // decimals, Booleans as true/false; pieces two blanks apart.
    std::string line() const;
};

// The performance probe's sample: where the cloud's heads are and how busy the engine is.
struct QvPerfSample {
    int activeVoices = 0;
    std::array<float, 3> headPositions{};
    float writeHead = 0.0f;
    bool freeze = false;
    float bufferLengthSeconds = 0.0f;

    static QvPerfSample read(OrvaneEngine* engine);

    // "PERF voices=n headPos=[p0,p1,p2] writeHead=w freeze=b bufLen=s".
    std::string line() const;
};

} // namespace MirelumeApp
