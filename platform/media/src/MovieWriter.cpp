/*
 * Writes a movie from two inputs that are fed independently. Pictures pass through two bounded
 * queues, from `append` to a converting thread and on to an encoding thread, while audio is
 * encoded on the thread that appends it; both end in `writePackets`. `stateMutex_` guards the
 * queues, flags, times and first error, `encodeMutex_` has one lock per encoder, and `muxMutex_`
 * guards the muxer. Each state change goes through `pokeLocked` or `videoJobsChanged_`, which wake
 * waiting threads. Appends are refused before `startWriting` and after `finishWriting` or
 * `cancelWriting`.
 */
#include "media/MovieWriter.h"

#include <cmath>
#include <system_error>

#include "FfmpegText.h"
#include "MovieAudioEncoder.h"
#include "MovieMuxer.h"
#include "MovieVideoEncoder.h"
#include "foundation/SerialQueue.h"
#include "media/MediaLog.h"

namespace media {

namespace {

// These index the per-input arrays, and `readyLocked` finds the other input as `1 - index`, so
// they must stay 0 and 1.
constexpr int videoIndex = 0;
constexpr int audioIndex = 1;
// How far one input may run ahead of the other, in seconds of presentation time.
constexpr double maxLeadSeconds = 1.0;
// Pictures waiting for the converting thread: enough to keep it busy while the next one is drawn,
// few enough that a 4K movie holds little memory in them.
constexpr std::size_t maxQueuedPictures = 2;
// Converted frames waiting for the encoding thread, so the encoder finds the next frame ready
// whenever it takes one.
constexpr std::size_t maxConvertedFrames = 2;

void freePackets(std::vector<AVPacket*>& packets) {
    for (AVPacket*& packet : packets) av_packet_free(&packet);
    packets.clear();
}

} // namespace

std::shared_ptr<BgraPicture> BgraPicture::make(int width, int height) {
    auto picture = std::make_shared<BgraPicture>();
    // An impossible size gives an empty picture, not a null pointer; `append` refuses it because
    // its size does not match the movie's.
    if (width <= 0 || height <= 0) return picture;
    picture->width = width;
    picture->height = height;
    // Four bytes a pixel. The casts come before the multiplication because an `int` product could
    // overflow: 30000 × 30000 × 4 is 3.6 billion.
    picture->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, 0);
    return picture;
}

// ---- inputs ----

bool MovieInput::isReadyForMoreMediaData() const {
    std::lock_guard lock(writer_.stateMutex_);
    return writer_.readyLocked(index_);
}

void MovieInput::markAsFinished() {
    std::lock_guard lock(writer_.stateMutex_);
    writer_.finished_[index_] = true;
    writer_.requests_[index_].block = nullptr;
    // The other input may have been held back by the lead limit, which no longer applies once this
    // one is finished.
    writer_.pokeLocked();
}

void MovieInput::requestMediaDataWhenReady(foundation::SerialQueue& queue, std::function<void()> block) {
    std::lock_guard lock(writer_.stateMutex_);
    if (writer_.finished_[index_] || writer_.cancelled_) return;
    // Only the address is kept, so the queue must outlive the request.
    writer_.requests_[index_].queue = &queue;
    writer_.requests_[index_].block = std::move(block);
    writer_.pokeLocked();
}

bool MovieVideoInput::append(const std::shared_ptr<const BgraPicture>& picture, std::int64_t slot) {
    MovieWriter& w = writer_;
    const MovieSettings& settings = w.settings_;
    if (!picture || picture->width != settings.width || picture->height != settings.height ||
        picture->pixels.size() !=
            static_cast<std::size_t>(settings.width) * static_cast<std::size_t>(settings.height) * 4u)
        return false;
    std::unique_lock lock(w.stateMutex_);
    auto refused = [&w] {
        return !w.started_ || w.cancelled_ || !w.error_.empty() || w.finished_[videoIndex] || w.closed_;
    };
    if (refused()) return false;
    // The stored time is the end of the last accepted slot, so this gives its number back: slot 9
    // stored 10/30 s, which yields 9, and the next slot must be 10 or later. Slots may be skipped.
    const double lastSlot = w.presentedSeconds_[videoIndex] * MovieVideoEncoder::slotsPerSecond - 1.0;
    if (slot < 0 || static_cast<double>(slot) <= lastSlot) return false;
    // A caller that does not wait for readiness waits here, so the queue stays bounded.
    w.videoJobsChanged_.wait(lock, [&] { return w.videoJobs_.size() < maxQueuedPictures || refused(); });
    // The wait also ends on a failure, a cancel or the end, and the state may have changed while
    // the lock was released.
    if (refused()) return false;
    w.videoJobs_.push_back({picture, slot});
    // Counted when queued, not when encoded, so the lead limit compares what the inputs have
    // accepted.
    w.presentedSeconds_[videoIndex] = static_cast<double>(slot + 1) / MovieVideoEncoder::slotsPerSecond;
    w.pokeLocked();
    return true;
}

bool MovieAudioInput::append(std::span<const float* const> channelData, std::int64_t frames,
                             std::int64_t position) {
    MovieWriter& w = writer_;
    if (!w.audio_ || frames < 0 || position < 0) return false;
    for (const float* channel : channelData)
        if (!channel && frames > 0) return false;
    {
        // The state lock is released before encoding, so slow audio work does not hold up the
        // video threads or readiness checks.
        std::lock_guard lock(w.stateMutex_);
        if (!w.started_ || w.cancelled_ || !w.error_.empty() || w.finished_[audioIndex] || w.closed_)
            return false;
    }
    std::vector<AVPacket*> packets;
    int status;
    std::int64_t end;
    {
        // Also keeps the flush in `finishWriting` from running in the middle of this call.
        std::lock_guard encodeLock(w.encodeMutex_[audioIndex]);
        status = w.audio_->append(channelData, frames, position, packets);
        end = w.audio_->endPosition();
    }
    if (status < 0) {
        freePackets(packets);
        w.fail(ffmpegText(status));
        return false;
    }
    if (!w.writePackets(audioIndex, packets)) return false;
    std::lock_guard lock(w.stateMutex_);
    // Taken from the encoder's end position, so filled gaps count and overlapping samples are not
    // counted twice.
    w.presentedSeconds_[audioIndex] = static_cast<double>(end) / w.settings_.audioSampleRate;
    w.pokeLocked();
    return true;
}

// ---- writer ----

MovieWriter::MovieWriter(const MovieSettings& settings)
    : settings_(settings), videoInput_(*this, videoIndex), audioInput_(*this, audioIndex) {}

MovieWriter::~MovieWriter() {
    // The video threads use the encoder and the muxer; they end before those go.
    stopVideoThreads(true);
}

std::unique_ptr<MovieWriter> MovieWriter::create(const std::filesystem::path& path,
                                                 const MovieSettings& settings, std::string* error) {
    // Comes before the muxer and encoders are made, so what FFmpeg logs while opening them reaches
    // the handler.
    installMediaLog();
    std::unique_ptr<MovieWriter> writer(new MovieWriter(settings));
    writer->muxer_ = MovieMuxer::create(path, settings.container, error);
    if (!writer->muxer_) return nullptr;
    // The encoders need the muxer's context: they read its format flags and add their streams to
    // it, which must happen before `startWriting` writes the header.
    writer->video_ = MovieVideoEncoder::create(settings, writer->muxer_->context, error);
    if (!writer->video_) return nullptr;
    if (settings.audioChannels != 0) {
        writer->audio_ = MovieAudioEncoder::create(settings, writer->muxer_->context, error);
        if (!writer->audio_) return nullptr;
    } else {
        // Without sound the audio input counts as finished; otherwise the video would stop being
        // ready about a second in, waiting for audio that never comes.
        writer->finished_[audioIndex] = true;
    }
    return writer;
}

bool MovieWriter::startWriting() {
    {
        std::lock_guard lock(stateMutex_);
        if (started_ || cancelled_ || !error_.empty()) return false;
    }
    int status;
    {
        std::lock_guard muxLock(muxMutex_);
        status = muxer_->start();
    }
    if (status < 0) {
        fail(ffmpegText(status));
        return false;
    }
    // If the second thread cannot be started, the first is already running and waits for work;
    // `stopVideoThreads` joins it later. `started_` stays false, so no append gets through.
    try {
        converterThread_ = std::thread([this] { convertQueuedPictures(); });
        encoderThread_ = std::thread([this] { encodeConvertedFrames(); });
    } catch (const std::system_error& e) {
        fail(e.what());
        return false;
    }
    std::lock_guard lock(stateMutex_);
    started_ = true;
    pokeLocked();
    return true;
}

MovieFinishResult MovieWriter::finishWriting() {
    bool started;
    {
        std::lock_guard lock(stateMutex_);
        if (cancelled_ || closed_) return {false, error_.empty() ? "the writing was cancelled" : error_};
        // Set before the threads are stopped, so no new picture can enter the queue while it
        // drains. The poke below wakes an `append` that is waiting for room, which then returns
        // false.
        finished_[videoIndex] = finished_[audioIndex] = true;
        requests_[videoIndex].block = requests_[audioIndex].block = nullptr;
        closed_ = true;
        started = started_;
        pokeLocked();
    }
    // Every picture accepted is in the movie.
    stopVideoThreads(false);
    std::vector<AVPacket*> packets;
    {
        // The video threads have been joined by now, so no frame can come after the flush, when
        // the encoder would refuse it.
        std::lock_guard videoLock(encodeMutex_[videoIndex]);
        const int status = started ? video_->flush(packets) : 0;
        if (status < 0) fail(ffmpegText(status));
    }
    writePackets(videoIndex, packets);
    if (audio_) {
        // Waits for an audio append that is still encoding.
        std::lock_guard audioLock(encodeMutex_[audioIndex]);
        const int status = started ? audio_->flush(packets) : 0;
        if (status < 0) fail(ffmpegText(status));
    }
    writePackets(audioIndex, packets);
    std::int64_t slots;
    {
        std::lock_guard lock(stateMutex_);
        slots = slotsWritten_;
    }
    // `fail` keeps the first error, so this text appears only when nothing else went wrong before.
    if (slots == 0) fail("the movie has no pictures");
    int status;
    {
        std::lock_guard muxLock(muxMutex_);
        // `error` takes `stateMutex_` while `muxMutex_` is held. The opposite order must not occur
        // anywhere, or two threads could deadlock.
        if (error().empty()) {
            status = muxer_->finish();
        } else {
            muxer_->close();
            status = 0;
        }
    }
    if (status < 0) fail(ffmpegText(status));
    const std::string text = error();
    return {text.empty(), text};
}

void MovieWriter::cancelWriting() {
    {
        std::lock_guard lock(stateMutex_);
        cancelled_ = true;
        requests_[videoIndex].block = requests_[audioIndex].block = nullptr;
        videoJobsChanged_.notify_all();
    }
    stopVideoThreads(true);
    // An audio append may still be encoding; once the muxer is closed, `writePackets` sees that no
    // header is open and only frees its packets.
    std::lock_guard muxLock(muxMutex_);
    muxer_->close();
}

std::string MovieWriter::error() const {
    std::lock_guard lock(stateMutex_);
    return error_;
}

std::int64_t MovieWriter::slotsWritten() const {
    std::lock_guard lock(stateMutex_);
    return slotsWritten_;
}

bool MovieWriter::readyLocked(int index) const {
    if (cancelled_ || finished_[index] || !started_) return false;
    // After a failure a feeding pass must run to see its appends refused.
    if (!error_.empty()) return true;
    // Keeps a feeding pass from being started just to block in `append`.
    if (index == videoIndex && videoJobs_.size() >= maxQueuedPictures) return false;
    const int other = 1 - index;
    if (finished_[other]) return true;
    // With audio at 2.0 s, video is ready up to and including 3.0 s, so its next picture may end a
    // little past the limit. The input that is behind always passes this test, so the two cannot
    // hold each other back.
    return presentedSeconds_[index] <= presentedSeconds_[other] + maxLeadSeconds;
}

// Takes `stateMutex_`, so it must be called without it. Later errors are usually results of the
// first and do not replace it.
void MovieWriter::fail(const std::string& text) {
    std::lock_guard lock(stateMutex_);
    if (error_.empty()) error_ = text.empty() ? "unknown failure" : text;
    pokeLocked();
}

void MovieWriter::pokeLocked() {
    // An append waiting for room also waits for a failure, a cancel or the end.
    videoJobsChanged_.notify_all();
    for (int index : {videoIndex, audioIndex}) {
        Request& request = requests_[index];
        // `scheduled` allows one pass at a time for each input, however often the state changes
        // meanwhile.
        if (!request.block || !request.queue || request.scheduled || !readyLocked(index)) continue;
        request.scheduled = true;
        // The pass holds a plain `this`, so the writer must outlive it. `runRequest` locks
        // `stateMutex_`, which is held here, so the pass must run after this call and not inside
        // it.
        request.queue->async([this, index] { runRequest(index); });
    }
}

void MovieWriter::runRequest(int index) {
    std::function<void()> block;
    {
        std::lock_guard lock(stateMutex_);
        // The copy lets the block run without the lock, which its calls to `append` and
        // `markAsFinished` need, and keeps it alive when `markAsFinished` clears the stored one.
        block = requests_[index].block;
        if (!block || cancelled_) {
            requests_[index].scheduled = false;
            return;
        }
    }
    block();
    std::lock_guard lock(stateMutex_);
    // Cleared only after the block has returned. The poke then queues another pass if the input is
    // still ready, so feeding goes on without a new request.
    requests_[index].scheduled = false;
    pokeLocked();
}

bool MovieWriter::writePackets(int stream, std::vector<AVPacket*>& packets) {
    (void)stream;
    int status = 0;
    {
        std::lock_guard muxLock(muxMutex_);
        // False before the header is written and after the muxer is closed; the packets are then
        // freed without an error.
        const bool open = muxer_->headerWritten;
        // After the first failure the remaining packets are skipped. The muxer takes over the data
        // of those it writes, but the packet structures remain to be freed below.
        for (AVPacket* packet : packets)
            if (status >= 0 && open) status = muxer_->write(packet);
    }
    freePackets(packets);
    if (status < 0) {
        fail(ffmpegText(status));
        return false;
    }
    return true;
}

void MovieWriter::convertQueuedPictures() {
    std::unique_lock lock(stateMutex_);
    for (;;) {
        videoJobsChanged_.wait(lock, [this] { return stopVideo_ || !videoJobs_.empty(); });
        // A stop request alone does not end the loop: the queue must be empty too, so pictures
        // accepted before `finishWriting` are still converted.
        if (videoJobs_.empty()) break;
        VideoJob job = std::move(videoJobs_.front());
        videoJobs_.pop_front();
        // After a failure or a cancel the queue only drains.
        const bool convert = !cancelled_ && error_.empty();
        pokeLocked(); // room in the queue
        lock.unlock();
        AVFrame* frame = nullptr;
        if (convert) {
            const int status = video_->convert(job.picture, job.slot, &frame);
            if (status < 0) fail(ffmpegText(status));
        }
        job.picture.reset();
        lock.lock();
        // Holds the converter back when the encoder is slower. That in turn fills the picture
        // queue and makes `append` wait, so memory stays bounded along the whole path.
        videoJobsChanged_.wait(lock,
                               [this] { return convertedJobs_.size() < maxConvertedFrames || dropVideo_; });
        if (dropVideo_) {
            // The frame may be null here, which `av_frame_free` accepts.
            av_frame_free(&frame);
            continue;
        }
        // A dropped picture still passes, so the encoding thread sees every slot go by in order.
        convertedJobs_.push_back({frame, job.slot});
        videoJobsChanged_.notify_all();
    }
    // Set under the lock after the last push, so the encoding thread cannot see it before the last
    // frame is in the queue.
    converterDone_ = true;
    videoJobsChanged_.notify_all();
}

void MovieWriter::encodeConvertedFrames() {
    std::unique_lock lock(stateMutex_);
    for (;;) {
        videoJobsChanged_.wait(lock, [this] { return converterDone_ || !convertedJobs_.empty(); });
        // Frames left in the queue are handled even after the converter is done.
        if (convertedJobs_.empty()) return;
        // The frame now belongs to this loop, which frees it below whether or not it was encoded.
        ConvertedJob job = convertedJobs_.front();
        convertedJobs_.pop_front();
        const bool encode = job.frame && !cancelled_ && error_.empty();
        videoJobsChanged_.notify_all(); // room for the converting thread
        lock.unlock();
        bool written = false;
        if (encode) {
            std::vector<AVPacket*> packets;
            int status;
            {
                std::lock_guard encodeLock(encodeMutex_[videoIndex]);
                status = video_->encode(job.frame, packets);
            }
            if (status < 0) {
                freePackets(packets);
                fail(ffmpegText(status));
            } else {
                written = writePackets(videoIndex, packets);
            }
        }
        av_frame_free(&job.frame);
        lock.lock();
        // Counts frames the encoder took without an error. It may still hold some of them back,
        // and their packets then come out in a later call or in the flush.
        if (written) ++slotsWritten_;
    }
}

void MovieWriter::dropConvertedLocked() {
    for (ConvertedJob& job : convertedJobs_) av_frame_free(&job.frame);
    convertedJobs_.clear();
}

// With `dropQueued` false the threads work through both queues before they end; with true the
// waiting work is freed. The caller must not hold `stateMutex_`, which the threads need in order
// to finish. A repeated call is harmless, since joined threads are no longer joinable.
void MovieWriter::stopVideoThreads(bool dropQueued) {
    {
        std::lock_guard lock(stateMutex_);
        if (dropQueued) {
            videoJobs_.clear();
            dropConvertedLocked();
            // Clearing the queues does not reach a picture being converted at this moment; the
            // flag makes the converting thread free that frame instead of queuing it.
            dropVideo_ = true;
        }
        stopVideo_ = true;
        videoJobsChanged_.notify_all();
    }
    if (converterThread_.joinable()) converterThread_.join();
    if (encoderThread_.joinable()) encoderThread_.join();
    // A thread that never started leaves nothing behind but what was queued for it.
    std::lock_guard lock(stateMutex_);
    dropConvertedLocked();
}

} // namespace media
