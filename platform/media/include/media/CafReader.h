#pragma once
// Reads the Core Audio Format files the take writer makes: 32-bit float linear PCM, 1 or 2
// channels, 8000 to 192000 Hz. Anything else (another sample format, more channels, another
// container, garbage) is refused with a clear error. The file's bytes are untrusted: libsndfile
// parses them, and this reader never sizes a buffer by what the header claims.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct sf_private_tag;

namespace media {

class CafReader {
public:
    static std::unique_ptr<CafReader> open(const std::filesystem::path& path, std::string* error = nullptr);
    ~CafReader();
    CafReader(const CafReader&) = delete;
    CafReader& operator=(const CafReader&) = delete;

    double sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    // Frames the header announces; the data may end sooner (a damaged file), so read until
    // `read` returns 0.
    std::int64_t frames() const { return frames_; }

    // Reads up to `maxFrames` frames into one array per channel (exactly `channels()` arrays of at
    // least `maxFrames` floats) and returns how many it read; 0 at the end or on a read error.
    std::int64_t read(std::span<float* const> channelData, std::int64_t maxFrames);

private:
    CafReader() = default;
    sf_private_tag* file_ = nullptr;
    double sampleRate_ = 0.0;
    int channels_ = 0;
    std::int64_t frames_ = 0;
    std::vector<float> interleaved_;
};

} // namespace media
