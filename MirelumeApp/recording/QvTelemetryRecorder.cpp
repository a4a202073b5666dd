/*
 * Turns drawn frames into records of a telemetry file, splitting the work between the main thread
 * and a serial queue. The main thread looks up the skin's code, numbers and stamps the frame, and
 * queues a private copy; the queue encodes and appends it. Queued jobs hold the writer and the
 * queue counter by shared pointer and do not touch the recorder itself. Because the queue runs in
 * order, closing the file there lands behind the frames already waiting.
 */
#include "recording/QvTelemetryRecorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "recording/HostMediaClock.h"

namespace MirelumeApp {

using namespace OrvaneKit;

namespace {

// Limits before narrowing: 300 becomes 255 and -1 becomes 0, where a bare cast would wrap 256
// round to 0.
std::uint8_t clampedByte(std::int64_t v) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

std::vector<WireStereoSample> stereo(const std::vector<VizFloatPair>& pairs) {
    std::vector<WireStereoSample> samples;
    samples.reserve(pairs.size());
    for (const auto& p : pairs) samples.push_back({p.first, p.second});
    return samples;
}

} // namespace

// Time, sizes, quality and the vocal link are not recorded.
std::vector<std::uint8_t> QvTelemetryRecorder::encodeFrame(const VizFrameInput& frame, std::uint32_t seq,
                                                           double stamp, WireSkinCode code) {
    std::vector<WireNoteOnset> onsets;
    onsets.reserve(frame.noteOnsets.size());
    for (const auto& o : frame.noteOnsets) onsets.push_back({o.slot, o.midiNote, o.velocity, o.count});
    const VizPatchState& p = frame.patch;
    // Values are matched by position, so the order must follow the wire struct; two swapped floats
    // would still compile and be stored as each other.
    const WirePatchState patch{clampedByte(p.resonatorModel),
                               p.structure,
                               p.brightness,
                               p.damping,
                               p.position,
                               p.bloom,
                               p.textureMix,
                               p.cloudSize,
                               p.cloudDensity,
                               p.cloudTexture,
                               p.cloudSpread,
                               p.cloudFeedback,
                               p.reverbMix,
                               p.reverbSize,
                               p.reverbDamping,
                               p.reverbShimmer,
                               clampedByte(p.parallelMode),
                               p.freeze};
    const VizTouchState& t = frame.touch;
    const WireTouchState touch{
        t.active,    {t.uv.first, t.uv.second}, {t.delta.first, t.delta.second}, t.speed, t.strength,
        t.generation};
    const WireScopeBlock scopes{frame.scopeExciter,     frame.scopeResA,    frame.scopeResB,
                                frame.scopeCloud,       frame.scopeReverb,  stereo(frame.scope),
                                stereo(frame.scopeDry), frame.feedbackLevel};
    // The stamp is narrowed to float here, which an hour into a take leaves steps of about 0.00024
    // s.
    return VizWireFrame::encode(seq, static_cast<float>(stamp), code, frame.impulses, frame.heads,
                                frame.voices, onsets, patch, touch, scopes, 0);
}

QvTelemetryRecorder::QvTelemetryRecorder(SkinCodeLookup lookup)
    : lookup_(lookup ? std::move(lookup)
                     : SkinCodeLookup([](VisualizerSkinID skin) { return wireSkinCode(skin); })),
      queue_("com.brackwell.mirelume.recording.telemetry", "rec.telemetry") {}

QvTelemetryRecorder::~QvTelemetryRecorder() = default;

std::optional<VizRecordingFileError> QvTelemetryRecorder::start(const std::filesystem::path& url,
                                                                double armInstant) {
    if (writer_) stop();
    // Wall time goes to the file's writer only; frame stamps count from armInstant, which belongs
    // to a different clock.
    const double startWall =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto opened = VizRecordingFile::Writer::open(url, startWall, formatVersion, std::nullopt);
    if (!opened) return opened.error();
    writer_ = std::shared_ptr<VizRecordingFile::Writer>(std::move(opened.value()));
    currentURL_ = url;
    sequencer_ = {armInstant, 0};
    firstFrameOffsetSeconds_.reset();
    reportedUnmappedSkin_ = false;
    // queued_ is not reset alongside, since each job lowers it by itself when it finishes.
    dropped_ = 0;
    return std::nullopt;
}

void QvTelemetryRecorder::offer(const VizFrameInput& frame, VisualizerSkinID skin) {
    if (!writer_) return;
    const auto code = lookup_(skin);
    // Leaves before a number is taken, so frames with an unmapped skin make no gap in the
    // sequence.
    if (!code) {
        if (!reportedUnmappedSkin_) {
            reportedUnmappedSkin_ = true;
            if (onUnmappedSkin) onUnmappedSkin(skin);
        }
        return;
    }
    const double now = hostMediaClockSeconds();
    const std::uint32_t seq = sequencer_.take();
    double t = now - sequencer_.startWallTime;
    // Written as a negated test so that NaN becomes 0 as well as a negative difference.
    if (!(t >= 0.0)) t = 0.0;
    if (!firstFrameOffsetSeconds_) firstFrameOffsetSeconds_ = t;
    // Checking and then adding in two steps is enough: additions come from the main thread alone
    // and the queue only subtracts, so the count cannot pass 240.
    if (queued_->load() >= maxQueuedFrames) {
        ++dropped_;
        return;
    }
    queued_->fetch_add(1);
    auto copy = std::make_shared<VizFrameInput>(frame);
    copy->vocal.reset(); // not recorded, and not ours to share with another thread
    copy->patch.exciterChain.reset();
    queue_.async([writer = writer_, copy, seq, t, code = *code, queued = queued_] {
        writer->append(encodeFrame(*copy, seq, t, code)); // a failed append loses this frame only
        queued->fetch_sub(1);
    });
}

void QvTelemetryRecorder::flush() {
    // An empty job on a serial queue returns only after the jobs queued before it.
    queue_.sync([] {});
}

QvTelemetryRecorder::StopResult QvTelemetryRecorder::stop() {
    StopResult result;
    if (!writer_ || !currentURL_) return result;
    result.url = currentURL_;
    // Emptying writer_ first makes later offers return at once, while the local pointer keeps the
    // file open until the close below.
    auto writer = std::move(writer_);
    writer_.reset();
    currentURL_.reset();
    queue_.sync([&] { result.closeError = writer->close(); });
    return result;
}

} // namespace MirelumeApp
