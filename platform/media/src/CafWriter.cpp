#include "media/CafWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace media {

namespace {
// Interleaving goes through a buffer of this many frames, so a long block needs no big one.
constexpr std::int64_t kWriteChunkFrames = 4096;
} // namespace

std::unique_ptr<CafWriter> CafWriter::create(const std::filesystem::path& path, double sampleRate,
                                             int channels, std::string* error) {
    auto fail = [&](std::string text) -> std::unique_ptr<CafWriter> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    if (channels != 1 && channels != 2) return fail("a take's audio has 1 or 2 channels");
    // The file stores whole hertz; a host's fractional rate is rounded.
    if (!(sampleRate >= 1.0 && sampleRate < 2147483647.0)) return fail("the sample rate is out of range");
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::lround(sampleRate));
    info.channels = channels;
    info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return fail(sf_strerror(nullptr));
    std::unique_ptr<CafWriter> writer(new CafWriter());
    writer->file_ = file;
    writer->path_ = path;
    writer->channels_ = channels;
    writer->sampleRate_ = sampleRate;
    writer->interleaved_.resize(static_cast<std::size_t>(kWriteChunkFrames * channels));
    // The empty file is already a valid CAF with no frames.
    sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    return writer;
}

CafWriter::~CafWriter() { close(); }

bool CafWriter::append(std::span<const float* const> channelData, std::int64_t frames) {
    if (!file_ || !firstError_.empty()) return false;
    if (static_cast<int>(channelData.size()) != channels_ || frames < 0) return false;
    for (const float* channel : channelData)
        if (!channel && frames > 0) return false;
    std::int64_t done = 0;
    bool whole = true;
    while (done < frames) {
        const std::int64_t n = std::min(kWriteChunkFrames, frames - done);
        for (std::int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels_; ++c)
                interleaved_[static_cast<std::size_t>(i * channels_ + c)] =
                    channelData[static_cast<std::size_t>(c)][done + i];
        const sf_count_t written = sf_writef_float(file_, interleaved_.data(), n);
        if (written > 0) framesWritten_ += written;
        if (written != n) {
            firstError_ = sf_strerror(file_);
            if (firstError_.empty() || firstError_ == "No Error.")
                firstError_ = "the audio file could not be written";
            whole = false;
            break;
        }
        done += n;
    }
    // The header's sizes now cover every frame on disk, so a crash from here on loses nothing.
    sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    return whole;
}

std::filesystem::path CafWriter::close() {
    if (file_) {
        sf_close(file_);
        file_ = nullptr;
    }
    return path_;
}

} // namespace media
