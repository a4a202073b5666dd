#pragma once
// Writes a movie file: H.264 High video (libx264, `veryfast`) from BGRA pictures on a fixed grid of
// 30 slots a second, and the take's audio, AAC at 256 kbit/s in MP4 or 24-bit PCM in MOV, over
// FFmpeg. Two inputs, one per kind of media, are fed from two threads; the writer interleaves
// their packets into the file under one lock.
//
// Pictures are converted on one thread of the writer's own and encoded on another, a few pictures
// behind the caller, so whoever draws them can draw the next one meanwhile and the encoder never
// waits for a conversion; the video input is not ready while the queue of pictures to convert is
// full, and an append to a full queue waits for room.
//
// An input is not ready while it is more than one second of presentation time ahead of the other
// (unless the other has finished), so the muxer's queue stays small for a movie of any length.
// After a failure every input reads ready and refuses appends, so a feeding pass sees the failure.
// Nothing here is for the audio thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

struct AVFrame;
struct AVPacket;

namespace foundation {
class SerialQueue;
}

namespace media {

class MovieVideoEncoder;
class MovieAudioEncoder;
struct MovieMuxer;

enum class MovieContainer { mov, mp4 };

// A picture as the writer takes it: 32-bit BGRA (bytes B, G, R, A), top row first, rows packed.
struct BgraPicture {
    // The picture format's four-character tag, 'BGRA' (32-bit, B, G, R, A bytes).
    static constexpr std::uint32_t pixelFormat = 0x42475241u;

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes

    static std::shared_ptr<BgraPicture> make(int width, int height);
};

struct MovieSettings {
    MovieContainer container = MovieContainer::mp4;
    int width = 0;
    int height = 0;
    std::int64_t videoBitRate = 0; // bits per second, average
    // The take's audio; 0 channels writes a movie without sound.
    double audioSampleRate = 48000.0;
    int audioChannels = 2;
};

class MovieWriter;

// Shared shape of the two inputs.
class MovieInput {
public:
    virtual ~MovieInput() = default;
    bool isReadyForMoreMediaData() const;
    // No more media from this input. Further appends are refused.
    void markAsFinished();
    // Runs `block` on `queue` whenever this input is ready, until it is finished (or the writing
    // is cancelled). The writer must outlive the requests: finish or cancel it after both inputs
    // have finished.
    void requestMediaDataWhenReady(foundation::SerialQueue& queue, std::function<void()> block);

protected:
    MovieInput(MovieWriter& writer, int index) : writer_(writer), index_(index) {}
    MovieWriter& writer_;
    int index_;
};

class MovieVideoInput : public MovieInput {
public:
    // Shows `picture` at slot `slot` (for one slot). Slots must grow. The same picture object
    // appended for several slots in a row is converted once. The writer holds the picture until
    // it has been converted and does not change it. False when refused (a failure, a picture of
    // another size, a slot not after the last, after finishing); a failure of the encoding of an
    // earlier picture refuses the next append.
    bool append(const std::shared_ptr<const BgraPicture>& picture, std::int64_t slot);

private:
    friend class MovieWriter;
    using MovieInput::MovieInput;
};

class MovieAudioInput : public MovieInput {
public:
    // `frames` frames as one array per channel of the take (its channel count), placed at sample
    // `position` at the take's rate. A gap before the block becomes silence; samples before the
    // end of what was already written are dropped. False when refused.
    bool append(std::span<const float* const> channelData, std::int64_t frames, std::int64_t position);

private:
    friend class MovieWriter;
    using MovieInput::MovieInput;
};

struct MovieFinishResult {
    bool completed = false;
    std::string error; // FFmpeg's text, when not completed
};

class MovieWriter {
public:
    // Opens the encoders and creates the file. Nullptr with `error` filled when it cannot.
    static std::unique_ptr<MovieWriter> create(const std::filesystem::path& path,
                                               const MovieSettings& settings, std::string* error = nullptr);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    const MovieSettings& settings() const { return settings_; }
    MovieVideoInput& videoInput() { return videoInput_; }
    MovieAudioInput& audioInput() { return audioInput_; }

    // Writes the file's header; false with `error()` filled when it cannot.
    bool startWriting();
    // Marks both inputs finished, encodes the pictures still queued, drains the encoders and
    // closes the file. A movie without a single picture fails: the muxers would drop the empty
    // video track and leave a sound file.
    MovieFinishResult finishWriting();
    // Stops: no further request blocks run, appends are refused, queued pictures are dropped, the
    // file is closed as it is (the caller removes it).
    void cancelWriting();

    // The first failure's text, empty when none.
    std::string error() const;
    // Slots encoded so far (appended slots still queued are not counted).
    std::int64_t slotsWritten() const;

private:
    friend class MovieInput;
    friend class MovieVideoInput;
    friend class MovieAudioInput;

    struct VideoJob {
        std::shared_ptr<const BgraPicture> picture;
        std::int64_t slot = 0;
    };
    struct ConvertedJob {
        AVFrame* frame = nullptr; // owned; null when the picture was dropped
        std::int64_t slot = 0;
    };

    struct Request {
        foundation::SerialQueue* queue = nullptr;
        std::function<void()> block;
        bool scheduled = false;
    };

    explicit MovieWriter(const MovieSettings& settings);
    bool readyLocked(int index) const;
    void fail(const std::string& text);
    // Posts each waiting request whose input became ready. Called with `stateMutex_` held.
    void pokeLocked();
    void runRequest(int index);
    bool writePackets(int stream, std::vector<AVPacket*>& packets);
    // The converting thread: turns queued pictures into frames for the encoding thread, in order.
    void convertQueuedPictures();
    // The encoding thread: encodes and muxes converted frames in order.
    void encodeConvertedFrames();
    // Ends both video threads once their queues are empty; `dropQueued` empties them first.
    void stopVideoThreads(bool dropQueued);
    void dropConvertedLocked();

    MovieSettings settings_;
    MovieVideoInput videoInput_;
    MovieAudioInput audioInput_;
    std::unique_ptr<MovieMuxer> muxer_;
    std::unique_ptr<MovieVideoEncoder> video_;
    std::unique_ptr<MovieAudioEncoder> audio_;

    // Readiness, finished flags, requests and the failure: shared by both feeding threads.
    mutable std::mutex stateMutex_;
    bool started_ = false;
    bool cancelled_ = false;
    bool closed_ = false;
    bool finished_[2] = {false, false};
    double presentedSeconds_[2] = {0.0, 0.0};
    Request requests_[2];
    std::string error_;
    std::int64_t slotsWritten_ = 0;
    // Pictures accepted and not yet taken by the converting thread, and frames converted and not yet
    // taken by the encoding thread; guarded by `stateMutex_`.
    std::deque<VideoJob> videoJobs_;
    std::deque<ConvertedJob> convertedJobs_;
    bool stopVideo_ = false;
    bool dropVideo_ = false;
    bool converterDone_ = false;
    std::condition_variable videoJobsChanged_;
    std::thread converterThread_;
    std::thread encoderThread_;
    // Each input encodes on its own thread; only one may touch the muxer at a time.
    std::mutex muxMutex_;
    std::mutex encodeMutex_[2];
};

} // namespace media
