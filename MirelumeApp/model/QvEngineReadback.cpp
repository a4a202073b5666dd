/*
 * Takes readings from the engine and turns them into single lines of text for logging. Work goes
 * in two steps: a static read fills a plain struct through the engine's getters, then line formats
 * that struct without touching the engine again. One struct holds the broad set of settings, the
 * other a short sample of playback figures with all three head positions. The getters are called
 * one after another, so values that change meanwhile may come from slightly different moments.
 */
#include "model/QvEngineReadback.h"

#include "orvane.h"

#include <cinttypes>
#include <cstdio>

namespace MirelumeApp {

namespace {

const char* text(bool value) { return value ? "true" : "false"; }

} // namespace

QvEngineReadback QvEngineReadback::read(OrvaneEngine* engine) {
    QvEngineReadback r;
    // Kept as a number, for display only; line prints it padded to sixteen hex digits, so 0x1000
    // appears as 0x0000000000001000.
    r.handle = reinterpret_cast<std::uintptr_t>(engine);
    r.polyphony = orve_get_polyphony(engine);
    r.parity = orve_get_resonator_parity(engine);
    r.bloom = orve_get_bloom(engine);
    r.textureMode = orve_get_texture_mode(engine);
    r.freeze = orve_get_cloud_freeze(engine);
    r.delayMix = orve_get_delay_mix(engine);
    r.delayFeedback = orve_get_delay_feedback(engine);
    r.delayTime = orve_get_delay_time(engine);
    r.delaySync = orve_get_delay_sync(engine);
    r.delayPingPong = orve_get_delay_pingpong(engine);
    r.delayTone = orve_get_delay_tone(engine);
    r.bufferLengthSeconds = orve_get_buffer_length_seconds(engine);
    // Only the head with index 1 is read here, whereas QvPerfSample::read takes the positions of
    // all three.
    r.headPosition1 = orve_get_cloud_head_position_param(engine, 1);
    for (int head = 0; head < 3; ++head)
        r.headActive[static_cast<std::size_t>(head)] = orve_get_cloud_head_active(engine, head);
    r.activeVoices = orve_get_active_voices(engine);
    return r;
}

std::string QvEngineReadback::line() const {
    char out[512];
    // snprintf stops at the buffer's size and still ends the text with a zero, so an overlong line
    // is cut, not overrun. The arguments must stay in the order and types of the format string.
    std::snprintf(
        out, sizeof out,
        "handle=0x%016" PRIxPTR "  poly=%d  parity=%s  bloom=%.3f  texMode=%d  freeze=%s  delay[mix=%.3f "
        "fb=%.3f time=%.3f sync=%s pp=%s tone=%.3f]  bufLen=%.3f  headPos1=%.3f  headActive=[%s,%s,%s]  "
        "voices=%d",
        handle, polyphony, text(parity), static_cast<double>(bloom), textureMode, text(freeze),
        static_cast<double>(delayMix), static_cast<double>(delayFeedback), static_cast<double>(delayTime),
        text(delaySync), text(delayPingPong), static_cast<double>(delayTone),
        static_cast<double>(bufferLengthSeconds), static_cast<double>(headPosition1), text(headActive[0]),
        text(headActive[1]), text(headActive[2]), activeVoices);
    return out;
}

QvPerfSample QvPerfSample::read(OrvaneEngine* engine) {
    QvPerfSample s;
    for (int head = 0; head < 3; ++head)
        s.headPositions[static_cast<std::size_t>(head)] = orve_get_cloud_head_position_param(engine, head);
    s.activeVoices = orve_get_active_voices(engine);
    s.writeHead = orve_get_cloud_write_head(engine);
    s.bufferLengthSeconds = orve_get_buffer_length_seconds(engine);
    s.freeze = orve_get_cloud_freeze(engine);
    return s;
}

std::string QvPerfSample::line() const {
    char out[192];
    // A float near 3.4e38 prints 39 digits before the point, so extreme readings can fill this
    // smaller buffer; the line then loses its tail.
    std::snprintf(out, sizeof out,
                  "PERF voices=%d headPos=[%.3f,%.3f,%.3f] writeHead=%.3f freeze=%s bufLen=%.3f",
                  activeVoices, static_cast<double>(headPositions[0]), static_cast<double>(headPositions[1]),
                  static_cast<double>(headPositions[2]), static_cast<double>(writeHead), text(freeze),
                  static_cast<double>(bufferLengthSeconds));
    return out;
}

} // namespace MirelumeApp
