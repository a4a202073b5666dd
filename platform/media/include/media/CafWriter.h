#pragma once
// Writes a Core Audio Format file of 32-bit float linear PCM (1 or 2 channels) block by block.
//
// A take's audio must survive a crash of the program that writes it: libsndfile stores a CAF's
// data size in the header only when the file is closed, so the writer brings the header up to
// date after every block. At any moment the file is readable up to the last whole block.
//
// The first write failure is kept with the system's text; later blocks are refused, so the file
// always ends on the last frame that reached the disk. Files, allocation: never on the audio thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct sf_private_tag;

namespace media {

class CafWriter {
public:
    // Creates (or replaces) the file, at the rate rounded to whole hertz. Nullptr with `error`
    // filled when it cannot, or when the channel count is not 1 or 2 or the rate is not in 1 Hz to 2^31 Hz.
    static std::unique_ptr<CafWriter> create(const std::filesystem::path& path, double sampleRate,
                                             int channels, std::string* error = nullptr);
    ~CafWriter();
    CafWriter(const CafWriter&) = delete;
    CafWriter& operator=(const CafWriter&) = delete;

    // Appends `frames` frames given as one array per channel (exactly `channels()` arrays of at
    // least `frames` floats). False when the block did not reach the disk whole: the failure is
    // kept (see `firstError`) and the frames that did reach it are counted. False without a new
    // error after a failure, after `close`, or for a wrong number of channel arrays.
    bool append(std::span<const float* const> channelData, std::int64_t frames);

    // The system's text of the first write failure ("System error : File too large."), empty when
    // none.
    const std::string& firstError() const { return firstError_; }
    // Frames on disk so far.
    std::int64_t framesWritten() const { return framesWritten_; }
    int channels() const { return channels_; }
    double sampleRate() const { return sampleRate_; }
    const std::filesystem::path& path() const { return path_; }

    // Closes the file (once; later calls do nothing) and returns its path.
    std::filesystem::path close();

private:
    CafWriter() = default;
    sf_private_tag* file_ = nullptr;
    std::filesystem::path path_;
    int channels_ = 0;
    double sampleRate_ = 0.0;
    std::int64_t framesWritten_ = 0;
    std::string firstError_;
    std::vector<float> interleaved_;
};

} // namespace media
