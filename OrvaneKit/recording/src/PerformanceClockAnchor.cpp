/*
 * Ties the start times of an audio take and its telemetry to one time line and keeps the two
 * offsets in a small JSON file beside the audio. Its lookups turn a telemetry frame number into an
 * audio sample index. Saving goes from json to write, which replaces the file; loading goes from
 * read, which caps the size, to fromJson. Both directions share the same two keys, so renaming a
 * key makes older files fail to load.
 */
#include "OrvaneKit/recording/PerformanceClockAnchor.h"

#include <cerrno>
#include <cmath>
#include <nlohmann/json.hpp>

#include "foundation/UserFile.h"

namespace OrvaneKit {

namespace {
constexpr const char* kAudioKey = "audioStartOffsetSeconds";
constexpr const char* kTelemetryKey = "telemetryStartOffsetSeconds";
// An anchor is two numbers; anything much larger is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
} // namespace

// A negative lead gives 0, and so does NaN, because the comparison is false for it.
double PerformanceClockAnchor::audioLeadingTrimSeconds() const {
    const double lead = audioLeadSeconds();
    return lead >= 0.0 ? lead : 0.0;
}

std::optional<std::int64_t> PerformanceClockAnchor::audioSampleIndex(std::uint32_t telemetryFrame,
                                                                     double frameRate,
                                                                     double sampleRate) const {
    // With telemetry starting at 1.5 s, audio at 1.0 s, frame 30, 60 frames per second and 48000
    // samples per second, this is 0.5 + 0.5 = 1.0 s and the index is 48000. A negative index is a
    // valid result for a frame before the first audio sample. A frame rate of 0 gives infinity or
    // NaN, which ends as nullopt below.
    const double seconds = telemetryStartOffsetSeconds - audioStartOffsetSeconds +
                           static_cast<double>(telemetryFrame) / frameRate;
    const double index = std::round(seconds * sampleRate);
    // 2^63 is exact in double; every double below it in magnitude converts without overflow.
    if (!std::isfinite(index) || index >= 9223372036854775808.0 || index < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(index);
}

std::filesystem::path PerformanceClockAnchor::sidecarURL(const std::filesystem::path& takeAudioURL) {
    std::filesystem::path url = takeAudioURL;
    url.replace_extension(fileExtension);
    return url;
}

Expected<std::string> PerformanceClockAnchor::json() const {
    // JSON has no form for NaN or infinity. The library would write null, which fromJson then
    // rejects as not a number.
    if (!std::isfinite(audioStartOffsetSeconds) || !std::isfinite(telemetryStartOffsetSeconds))
        return kitFailure(KitError::Layer::encoder, "the clock anchor's offsets are not finite numbers");
    nlohmann::ordered_json document;
    document[kAudioKey] = audioStartOffsetSeconds;
    document[kTelemetryKey] = telemetryStartOffsetSeconds;
    return document.dump();
}

std::optional<KitError> PerformanceClockAnchor::write(const std::filesystem::path& url) const {
    auto text = json();
    if (!text) return text.error();
    std::string error;
    if (!foundation::UserFile::replace(url, *text, &error))
        return KitError{KitError::Layer::systemCall, error, 0, {}};
    return std::nullopt;
}

Expected<PerformanceClockAnchor> PerformanceClockAnchor::fromJson(std::string_view text) {
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return kitFailure(KitError::Layer::jsonReader, "the clock anchor is not a JSON object");
    const auto audio = document.find(kAudioKey);
    const auto telemetry = document.find(kTelemetryKey);
    if (audio == document.end() || !audio->is_number())
        return kitFailure(KitError::Layer::jsonReader,
                          std::string("the clock anchor has no number \"") + kAudioKey + "\"");
    if (telemetry == document.end() || !telemetry->is_number())
        return kitFailure(KitError::Layer::jsonReader,
                          std::string("the clock anchor has no number \"") + kTelemetryKey + "\"");
    return PerformanceClockAnchor{audio->get<double>(), telemetry->get<double>()};
}

Expected<PerformanceClockAnchor> PerformanceClockAnchor::read(const std::filesystem::path& url) {
    const foundation::UserFileRead file = foundation::UserFile::read(url, kMaxFileBytes);
    switch (file.state) {
        case foundation::UserFileRead::State::read:
            return fromJson(file.bytes);
        case foundation::UserFileRead::State::missing:
            // ENOENT lets a caller tell an absent file from an unreadable one.
            return kitFailure(KitError::Layer::systemCall, "there is no clock anchor at " + url.string(),
                              ENOENT);
        default:
            return kitFailure(KitError::Layer::systemCall,
                              "the clock anchor cannot be read: " + file.problem);
    }
}

} // namespace OrvaneKit
