/*
 * Checks how a take's audio is moved in time and fed into an exported movie. Two tests go end to
 * end: a take is written as a CAF, pushed through the pump into a real movie, and the movie is
 * decoded again to see where the samples landed. The others give the pump a scripted source and a
 * recording sink, so block sizes, positions and failures can be compared exactly. In both set-ups
 * control starts at feedWhileReady, which reads blocks from the source and appends them until the
 * source ends, the sink is not ready, or one of the two fails.
 */
#include "OrvaneKit/export/ExportAudioPump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>

#include "MovieDecoder.h"
#include "media/CafWriter.h"
#include "media/MovieWriter.h"

namespace fs = std::filesystem;
using OrvaneKit::ExportAudioPump;

namespace {

// Gives each test a folder of its own, so that takes and movies with the same names cannot meet
// between tests or between parallel runs.
class ExportAudioPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pump-test-XXXXXX").string();
        // mkdtemp writes the unique name over the six X characters in place, so it needs the
        // string's own writable buffer, and folder is only set once that has happened.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload is used because the throwing one would let a failed clean-up
        // escape from TearDown.
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

// Take sample i of channel c: distinct values the 24-bit PCM keeps to within one step.
float takeSample(std::int64_t i, int c) {
    // The ramp alone repeats after 4800 samples, so audio misplaced by exactly that much would
    // look right. The small i % 7 term tells such places apart, since 4800 % 7 is 5. For example
    // sample 2400 is 0.25 + 0.00006 on channel 0 and -0.25 + 0.00006 on channel 1.
    return (c == 0 ? 0.5f : -0.5f) * static_cast<float>(i % 4800) / 4800.0f +
           1e-5f * static_cast<float>(i % 7);
}

// A take's CAF written as the recorder writes it, in 960-frame blocks; `click` puts a single
// full-scale sample there instead of the ramp (silence elsewhere).
fs::path writeTake(const fs::path& path, std::int64_t frames, int channels, std::int64_t click = -1) {
    auto writer = media::CafWriter::create(path, 48000.0, channels);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(writer);
    std::vector<std::vector<float>> block(static_cast<std::size_t>(channels), std::vector<float>(960));
    std::vector<const float*> pointers;
    // The pointers are collected once and reused for each block; that holds because the channel
    // vectors are overwritten but not resized afterwards.
    for (auto& channel : block) pointers.push_back(channel.data());
    for (std::int64_t start = 0; start < frames; start += 960) {
        // The last block may be short: 1000 frames would go out as 960 and then 40. The 48,000
        // frames used by the tests make exactly 50 full blocks.
        const std::int64_t n = std::min<std::int64_t>(960, frames - start);
        for (int c = 0; c < channels; ++c)
            for (std::int64_t i = 0; i < n; ++i)
                block[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                    click < 0 ? takeSample(start + i, c) : (start + i == click ? 0.9f : 0.0f);
        EXPECT_TRUE(writer->append(pointers, n));
    }
    // The take is closed before its path is handed back, because the caller opens it for reading
    // straight away.
    writer->close();
    return path;
}

// Feeds a movie of 320 × 180 with 45 slots of one picture and the pump's audio, as the export's
// two passes would, but on one thread.
void writeMovie(const fs::path& movie, media::MovieContainer container, const fs::path& take, int channels,
                double shift, ExportAudioPump** pumpOut = nullptr,
                std::unique_ptr<ExportAudioPump>* keep = nullptr) {
    // The assertions in this helper leave only the helper, not the test that called it, so a
    // caller that needs a result has to check it itself.
    media::MovieSettings settings;
    settings.container = container;
    settings.width = 320;
    settings.height = 180;
    settings.videoBitRate = 345600;
    settings.audioChannels = channels; // the take's
    auto writer = media::MovieWriter::create(movie, settings);
    ASSERT_TRUE(writer && writer->startWriting());
    std::string error;
    auto sink = OrvaneKit::movieAudioSink(writer->audioInput());
    // The pump takes ownership of the source but gets the sink by reference, so the sink has to
    // live for as long as the pump is being fed.
    auto pump = ExportAudioPump::make(OrvaneKit::openCafAudioSource(take, &error), *sink, shift, &error);
    ASSERT_TRUE(pump) << error;
    auto picture = media::BgraPicture::make(320, 180);
    for (int slot = 0; slot < 45; ++slot) ASSERT_TRUE(writer->videoInput().append(picture, slot));
    // The picture input is closed before the audio starts, and the audio input before
    // finishWriting. On one thread nothing else could supply the missing input later.
    writer->videoInput().markAsFinished();
    const auto fed = pump->feedWhileReady();
    EXPECT_TRUE(fed.finished);
    EXPECT_FALSE(fed.failure);
    writer->audioInput().markAsFinished();
    ASSERT_TRUE(writer->finishWriting().completed);
    // The pump is handed out only when both pointers are given: keep owns it and pumpOut merely
    // points at it. The sink and the writer end with this function, so a caller may read the
    // pump's counters but must not feed it again.
    if (pumpOut && keep) {
        *pumpOut = pump.get();
        *keep = std::move(pump);
    }
}

// Sources and sinks for the pump's own rules.
class FakeSource : public OrvaneKit::ExportAudioSource {
public:
    // A negative failAfter means the source does not fail.
    FakeSource(int channels, double rate, std::int64_t frames, std::int64_t failAfter = -1)
        : channels_(channels), rate_(rate), frames_(frames), failAfter_(failAfter) {}
    double sampleRate() const override { return rate_; }
    int channels() const override { return channels_; }
    std::int64_t read(std::span<float* const> channelData, std::int64_t maxFrames) override {
        // The limit is tested before a block is read, not inside it. With failAfter at 3 * 4096
        // and reads of 4096 frames, three reads succeed and the fourth fails.
        if (failAfter_ >= 0 && position_ >= failAfter_) {
            failed_ = true;
            // Zero is returned here and at the normal end alike; only failure() tells the two
            // apart, so a reader has to ask it after an empty read.
            return 0;
        }
        const std::int64_t n = std::min(maxFrames, frames_ - position_);
        // Each sample holds its own frame index, the same on all channels. A block's first sample
        // therefore shows which source frame it began with, and floats hold these small whole
        // numbers exactly.
        for (auto* channel : channelData)
            for (std::int64_t i = 0; i < n; ++i) channel[i] = static_cast<float>(position_ + i);
        position_ += n;
        return n;
    }
    std::optional<std::string> failure() const override {
        return failed_ ? std::optional<std::string>("disk went away") : std::nullopt;
    }

private:
    int channels_;
    double rate_;
    std::int64_t frames_, failAfter_, position_ = 0;
    bool failed_ = false;
};

// Keeps a record of each accepted block in place of the audio itself. The tests switch ready and
// refuse by hand to play an input that is busy or one that rejects data.
class FakeSink : public OrvaneKit::ExportAudioSink {
public:
    struct Block {
        std::int64_t frames, position;
        float first;
    };
    bool ready = true;
    bool refuse = false;
    std::vector<Block> blocks;
    bool isReadyForMoreMediaData() const override { return ready; }
    bool append(std::span<const float* const> channelData, std::int64_t frames,
                std::int64_t position) override {
        // A refused block leaves no record, so blocks lists only what was accepted.
        if (refuse) return false;
        blocks.push_back({frames, position, channelData[0][0]});
        return true;
    }
};

TEST_F(ExportAudioPumpTest, ANegativeShiftCutsTheTakesHeadOutOfTheMovie) {
    const fs::path take = writeTake(folder / "take.caf", 48000, 2);
    ExportAudioPump* pump = nullptr;
    std::unique_ptr<ExportAudioPump> keep;
    writeMovie(folder / "cut.mov", media::MovieContainer::mov, take, 2, -0.25, &pump, &keep);
    ASSERT_TRUE(pump);
    // -0.25 s times 90,000 ticks is -22,500, and at 48 kHz that is -12,000 samples.
    EXPECT_EQ(pump->shiftTicks(), -22500);
    EXPECT_EQ(pump->shiftSamples(), -12000);
    // Blocks of 4096: the first two lie wholly before the start, the third crosses it.
    EXPECT_EQ(pump->appendedCount(), 10);
    // 48,000 frames make 12 blocks, of which 10 are appended. The last one, index 11, starts at
    // sample 45,056 and so lands at 33,056.
    EXPECT_EQ(pump->lastAppendedPTS(), 11 * 4096 - 12000);

    const auto decoded = media_testing::decodeMovie(folder / "cut.mov");
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.channels, 2);
    ASSERT_EQ(decoded.audio[0].size(), 36000u) << "the first 12,000 samples never reach the file";
    // The movie's sample i must be the take's sample i + 12,000. The tolerance of 1/8388608 is one
    // step of 24-bit PCM, so an error of a single sample position would show.
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < 36000; ++i)
            ASSERT_NEAR(decoded.audio[static_cast<std::size_t>(c)][i],
                        takeSample(static_cast<std::int64_t>(i) + 12000, c), 1.0 / 8388608.0)
                << "channel " << c << " sample " << i;
}

TEST_F(ExportAudioPumpTest, AClickLandsWhereTheShiftPutsItInAnMp4) {
    const fs::path take = writeTake(folder / "click.caf", 48000, 1, 24000); // take time 0.5 s
    // AAC does not give back exact samples, so only the time of the loudest one is compared. The
    // click at 0.5 s should be heard at 0.75 s or 0.25 s.
    for (const auto& [shift, expected] : {std::pair{0.25, 0.750}, std::pair{-0.25, 0.250}}) {
        SCOPED_TRACE(shift);
        const fs::path movie = folder / ("click" + std::to_string(shift) + ".mp4");
        writeMovie(movie, media::MovieContainer::mp4, take, 1, shift);
        const auto decoded = media_testing::decodeMovie(movie);
        ASSERT_TRUE(decoded.ok);
        ASSERT_EQ(decoded.channels, 2) << "a mono take becomes stereo AAC";
        // The second channel is searched, which also shows that the mono take was copied to it.
        std::size_t loudest = 0;
        for (std::size_t i = 0; i < decoded.audio[1].size(); ++i)
            if (std::fabs(decoded.audio[1][i]) > std::fabs(decoded.audio[1][loudest])) loudest = i;
        // The decoded audio need not begin at movie time 0, so its start is added. The allowed
        // 0.001 s is 48 samples.
        EXPECT_NEAR(decoded.audioStartSeconds + static_cast<double>(loudest) / 48000.0, expected, 0.001);
    }
}

TEST_F(ExportAudioPumpTest, APositiveShiftPlacesEveryBlockLaterWhole) {
    FakeSink sink;
    auto pump = ExportAudioPump::make(std::make_unique<FakeSource>(2, 48000.0, 10000), sink, 0.1);
    ASSERT_TRUE(pump);
    EXPECT_EQ(pump->shiftTicks(), 9000);
    EXPECT_EQ(pump->shiftSamples(), 4800);
    EXPECT_FALSE(pump->lastAppendedPTS());
    const auto fed = pump->feedWhileReady();
    EXPECT_TRUE(fed.finished);
    ASSERT_EQ(sink.blocks.size(), 3u);
    // 10,000 frames split into two full blocks and a rest of 1808. They land at 4800, 8896 and
    // 12,992, with no silence added in front.
    const std::int64_t sizes[] = {4096, 4096, 1808};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.blocks[i].frames, sizes[i]);
        EXPECT_EQ(sink.blocks[i].position, static_cast<std::int64_t>(i) * 4096 + 4800);
        EXPECT_EQ(sink.blocks[i].first, static_cast<float>(i * 4096));
    }
    EXPECT_EQ(pump->lastAppendedPTS(), 8192 + 4800);
    // The shift becomes ticks first, then samples: 1/90000 s is one sample at 48 kHz.
    FakeSink other;
    // One tick is 0.53 of a sample and rounds up to 1, while 0.4 of a tick gives 0. Neither pump
    // is fed, as the shift is known once make returns.
    EXPECT_EQ(ExportAudioPump::make(std::make_unique<FakeSource>(1, 48000.0, 1), other, 1.0 / 90000.0)
                  ->shiftSamples(),
              1);
    EXPECT_EQ(ExportAudioPump::make(std::make_unique<FakeSource>(1, 48000.0, 1), other, 0.4 / 90000.0)
                  ->shiftSamples(),
              0);
}

TEST_F(ExportAudioPumpTest, FailuresStopThePumpAndKeepWhatWasAppended) {
    {
        FakeSink sink;
        auto pump =
            ExportAudioPump::make(std::make_unique<FakeSource>(2, 48000.0, 100000, 3 * 4096), sink, 0.0);
        const auto fed = pump->feedWhileReady();
        EXPECT_FALSE(fed.finished);
        ASSERT_TRUE(fed.failure);
        EXPECT_EQ(fed.failure->error, ExportAudioPump::PumpError::readerFailed);
        EXPECT_EQ(fed.failure->readerError, "disk went away");
        EXPECT_EQ(pump->appendedCount(), 3) << "what was read reached the writer";
    }
    {
        FakeSink sink;
        auto pump = ExportAudioPump::make(std::make_unique<FakeSource>(2, 48000.0, 100000), sink, 0.0);
        sink.ready = false;
        EXPECT_FALSE(pump->feedWhileReady().finished) << "an input that is not ready stops the feed";
        sink.ready = true;
        sink.refuse = true;
        // The refused feed has already taken a block from the source. It must be offered again on
        // the next call, or the movie would lose its first 4096 frames.
        auto fed = pump->feedWhileReady();
        ASSERT_TRUE(fed.failure);
        EXPECT_EQ(fed.failure->error, ExportAudioPump::PumpError::appendFailed);
        EXPECT_EQ(pump->appendedCount(), 0);
        sink.refuse = false;
        sink.ready = true;
        fed = pump->feedWhileReady();
        EXPECT_TRUE(fed.finished);
        ASSERT_FALSE(sink.blocks.empty());
        EXPECT_EQ(sink.blocks[0].position, 0) << "the refused block stayed pending";
        EXPECT_EQ(sink.blocks[0].first, 0.0f);
    }
}

TEST_F(ExportAudioPumpTest, AudioAMovieCannotHoldIsRefusedBeforeAnythingIsSized) {
    FakeSink sink;
    std::string error;
    EXPECT_FALSE(ExportAudioPump::make(std::make_unique<FakeSource>(3, 48000.0, 1), sink, 0.0, &error));
    EXPECT_FALSE(error.empty());
    // Sizing buffers before checking would be ruinous here: 2^30 channels of 4096 floats come to
    // 16 TiB.
    EXPECT_FALSE(ExportAudioPump::make(std::make_unique<FakeSource>(1 << 30, 48000.0, 1), sink, 0.0));
    EXPECT_FALSE(ExportAudioPump::make(std::make_unique<FakeSource>(2, 4000.0, 1), sink, 0.0));
    EXPECT_FALSE(ExportAudioPump::make(std::make_unique<FakeSource>(2, 384000.0, 1), sink, 0.0));
    EXPECT_FALSE(ExportAudioPump::make(nullptr, sink, 0.0));
    // A file that is not a CAF at all: the reader's text.
    const fs::path text = folder / "notes.caf";
    { std::ofstream(text) << "not audio"; }
    // The temporary stream above is destroyed at the end of its statement, so the text is written
    // out before the file is opened here.
    EXPECT_FALSE(OrvaneKit::openCafAudioSource(text, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(OrvaneKit::openCafAudioSource(folder / "missing.caf", &error));
}

} // namespace
