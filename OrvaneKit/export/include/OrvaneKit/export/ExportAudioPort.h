#pragma once
// The two ends the export's audio pump moves sound between: the take's audio as it is read (in
// blocks, in the file's own format: 32-bit float, one array per channel) and the movie writer's
// audio input. Small interfaces, so the pump's rules can be checked against a failing reader or
// a refusing input; the real ends are the CAF reader and `media::MovieAudioInput`.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace media {
class CafReader;
class MovieAudioInput;
} // namespace media

namespace OrvaneKit {

class ExportAudioSource {
public:
    virtual ~ExportAudioSource() = default;
    virtual double sampleRate() const = 0;
    virtual int channels() const = 0;
    // Up to `maxFrames` frames into `channels()` arrays; 0 at the end or when reading failed.
    virtual std::int64_t read(std::span<float* const> channelData, std::int64_t maxFrames) = 0;
    // Set once reading has failed.
    virtual std::optional<std::string> failure() const = 0;
};

class ExportAudioSink {
public:
    virtual ~ExportAudioSink() = default;
    virtual bool isReadyForMoreMediaData() const = 0;
    // A block at sample `position` of the take's rate; false when refused.
    virtual bool append(std::span<const float* const> channelData, std::int64_t frames,
                        std::int64_t position) = 0;
};

// The take's CAF audio. Opening fails with the reader's (the system's) text. Reading that ends
// before the frames the header announces counts as a failure: the file was cut short.
std::unique_ptr<ExportAudioSource> openCafAudioSource(const std::filesystem::path& path, std::string* error);

// The movie writer's audio input as the pump's sink.
std::unique_ptr<ExportAudioSink> movieAudioSink(media::MovieAudioInput& input);

} // namespace OrvaneKit
