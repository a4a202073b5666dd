/*
 * Opens a CAF file through libsndfile, checks its format, and delivers the samples as separate
 * channel arrays. open refuses unsuitable files before a reader exists; read then continues from
 * where the previous call stopped, passing the interleaved data through a small fixed buffer.
 */
#include "media/CafReader.h"

#include <sndfile.h>

#include <algorithm>

namespace media {

namespace {
constexpr std::int64_t kReadChunkFrames = 4096;
}

std::unique_ptr<CafReader> CafReader::open(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](std::string text) -> std::unique_ptr<CafReader> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    // With an error code the check does not throw; a path that cannot be examined is reported as
    // having no file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return fail("there is no audio file at " + path.string());
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // There is no handle after a failed open, so the error text is asked for with a null one.
    if (!file) return fail(std::string("the audio file cannot be read: ") + sf_strerror(nullptr));
    // Until the reader takes the handle over, nothing else closes it, so each refusal after this
    // point must go through here.
    auto refuse = [&](std::string text) {
        sf_close(file);
        return fail(std::move(text));
    };
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_CAF)
        return refuse("the audio file is not a CAF file");
    if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT)
        return refuse("the audio file does not hold 32-bit float samples");
    if (info.channels != 1 && info.channels != 2)
        return refuse("the audio file has " + std::to_string(info.channels) + " channels, not 1 or 2");
    if (info.samplerate < 8000 || info.samplerate > 192000)
        return refuse("the audio file's sample rate " + std::to_string(info.samplerate) +
                      " Hz is outside 8000 to 192000 Hz");
    std::unique_ptr<CafReader> reader(new CafReader());
    reader->file_ = file;
    reader->sampleRate_ = info.samplerate;
    reader->channels_ = info.channels;
    reader->frames_ = std::max<sf_count_t>(info.frames, 0);
    // The size depends only on the chunk length and the checked channel count: at most 4096 * 2 =
    // 8192 floats.
    reader->interleaved_.resize(static_cast<std::size_t>(kReadChunkFrames * info.channels));
    return reader;
}

CafReader::~CafReader() {
    if (file_) sf_close(file_);
}

std::int64_t CafReader::read(std::span<float* const> channelData, std::int64_t maxFrames) {
    if (!file_ || static_cast<int>(channelData.size()) != channels_ || maxFrames <= 0) return 0;
    for (float* channel : channelData)
        if (!channel) return 0;
    std::int64_t done = 0;
    while (done < maxFrames) {
        // A request for 10000 frames is read as 4096, 4096 and 1808.
        const std::int64_t want = std::min(kReadChunkFrames, maxFrames - done);
        const sf_count_t got = sf_readf_float(file_, interleaved_.data(), want);
        if (got <= 0) break;
        // Frame i of channel c sits at i * channels_ + c, so in stereo frame 3 of the second
        // channel is element 7.
        for (sf_count_t i = 0; i < got; ++i)
            for (int c = 0; c < channels_; ++c)
                channelData[static_cast<std::size_t>(c)][done + i] =
                    interleaved_[static_cast<std::size_t>(i * channels_ + c)];
        done += got;
        // A short read means the data ended or failed; the frames already copied are still
        // returned.
        if (got < want) break;
    }
    return done;
}

} // namespace media
