/*
 * Drives a movie writer through create, startWriting, appends to its video and audio inputs, and
 * then finishWriting or cancelWriting. Finished files are judged from outside, with ffprobe, a
 * decoder and a search of the raw bytes for the encoder's settings. Pictures are placed by slot at
 * 30 per second and sound by sample position, so a position above zero means silence first. One
 * test lets two serial queues feed the inputs and measures how far either track runs ahead; others
 * cover refused input, cancelling and the log handler.
 */
#include "media/MovieWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <unistd.h>

#include "CloudPictures.h"
#include "Ffprobe.h"
#include "MovieDecoder.h"
#include "foundation/SerialQueue.h"
#include "media/MediaLog.h"

namespace fs = std::filesystem;
using media::MovieContainer;
using media::MovieSettings;
using media::MovieWriter;

namespace {

class MovieWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "movie-test-XXXXXX").string();
        // mkdtemp writes the final name into the string itself, which is why folder is assigned
        // only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // Errors during removal are dropped, so a leftover file cannot make a passing test throw.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

MovieSettings settingsFor(MovieContainer container, int width, int height, int channels,
                          double rate = 48000.0) {
    MovieSettings settings;
    settings.container = container;
    settings.width = width;
    settings.height = height;
    // 0.2 bits per pixel at 30 pictures a second: 1920 x 1080 gives 12,441,600, which the tests
    // look for as "bitrate=12441 " in thousands.
    settings.videoBitRate = static_cast<std::int64_t>(static_cast<double>(width) * height * 30.0 * 0.2);
    settings.audioSampleRate = rate;
    settings.audioChannels = channels;
    return settings;
}

// The length comes from the first channel alone, so there must be at least one channel and all of
// them must be equally long. The position counts samples from the start of the movie.
bool appendAudio(MovieWriter& writer, const std::vector<std::vector<float>>& channels,
                 std::int64_t position) {
    std::vector<const float*> pointers;
    for (const auto& channel : channels) pointers.push_back(channel.data());
    return writer.audioInput().append(pointers, static_cast<std::int64_t>(channels[0].size()), position);
}

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An absent key gives an empty string, so the comparison fails with a readable message instead of
// an exception.
std::string text(const nlohmann::json& stream, const char* key) { return stream.value(key, std::string()); }

// Gives the first stream of that type, or null if there is none. The pointer leads into the
// caller's JSON, which must outlive it.
const nlohmann::json* streamOf(const nlohmann::json& streams, const char* type) {
    for (const auto& stream : streams)
        if (stream.value("codec_type", "") == type) return &stream;
    return nullptr;
}

TEST_F(MovieWriterTest, Mp4At1080pCarriesTheAgreedStreamsAndDecodesBackToThePictures) {
    const fs::path file = folder / "take.mp4";
    std::string error;
    auto writer = MovieWriter::create(file, settingsFor(MovieContainer::mp4, 1920, 1080, 2), &error);
    ASSERT_TRUE(writer) << error;
    ASSERT_TRUE(writer->startWriting()) << writer->error();
    constexpr int slots = 30;
    // Kept until the end, because the decoded frames are compared with these originals.
    std::vector<std::shared_ptr<media::BgraPicture>> pictures;
    for (int slot = 0; slot < slots; ++slot) {
        pictures.push_back(media_testing::cloudPicture(1920, 1080, slot));
        ASSERT_TRUE(writer->videoInput().append(pictures.back(), slot));
    }
    // Ten seconds of broadband sound, so the AAC stream's bit rate means something.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    // 500 blocks of 960 samples are 480,000, or ten seconds at 48 kHz. The pictures cover only one
    // second, and the video duration checked below must stay at that.
    for (int block = 0; block < 500; ++block) {
        std::vector<std::vector<float>> channels(2, std::vector<float>(960));
        for (auto& channel : channels)
            for (float& sample : channel) sample = noise(random);
        ASSERT_TRUE(appendAudio(*writer, channels, block * 960));
    }
    const auto result = writer->finishWriting();
    ASSERT_TRUE(result.completed) << result.error;

    const auto streams = media_testing::ffprobeStreams(file);
    ASSERT_FALSE(streams.is_null());
    const auto* video = streamOf(streams, "video");
    const auto* audio = streamOf(streams, "audio");
    // Both pointers are dereferenced from here on, so a missing track has to end the test now.
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(text(*video, "codec_name"), "h264");
    EXPECT_EQ(text(*video, "profile"), "High");
    // ffprobe gives the H.264 level times ten: 40 is level 4.0.
    EXPECT_EQ(video->value("level", 0), 40);
    EXPECT_EQ(text(*video, "pix_fmt"), "yuv420p");
    EXPECT_EQ(text(*video, "codec_tag_string"), "avc1");
    EXPECT_EQ(text(*video, "r_frame_rate"), "30/1");
    EXPECT_EQ(text(*video, "color_space"), "bt709");
    EXPECT_EQ(text(*video, "color_primaries"), "bt709");
    EXPECT_EQ(text(*video, "color_transfer"), "bt709");
    EXPECT_EQ(text(*video, "color_range"), "tv");
    EXPECT_EQ(video->value("width", 0), 1920);
    EXPECT_EQ(video->value("height", 0), 1080);
    EXPECT_EQ(text(*video, "nb_frames"), "30");
    EXPECT_EQ(text(*video, "duration"), "1.000000");
    EXPECT_EQ(text(*audio, "codec_name"), "aac");
    EXPECT_EQ(text(*audio, "profile"), "LC");
    EXPECT_EQ(text(*audio, "sample_rate"), "48000");
    EXPECT_EQ(audio->value("channels", 0), 2);
    const long audioBitRate = std::stol(text(*audio, "bit_rate"));
    EXPECT_GE(audioBitRate, 230000);
    EXPECT_LE(audioBitRate, 270000);
    // libx264 keeps its settings in the stream.
    const std::string bytes = fileBytes(file);
    // The space at the end of each option belongs to the search: without it "keyint=30" would also
    // match "keyint=300".
    for (const char* option : {"keyint=30 ", "rc=abr ", "bitrate=12441 "})
        EXPECT_NE(bytes.find(option), std::string::npos) << option;

    const auto decoded = media_testing::decodeMovie(file);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames.size(), static_cast<std::size_t>(slots));
    for (int slot = 0; slot < slots; ++slot) {
        // The decoder reports which slot each picture shows, so a dropped, repeated or reordered
        // picture is caught even when the number of frames is right.
        EXPECT_EQ(decoded.frames[static_cast<std::size_t>(slot)].slot, slot);
        // The encoding is lossy, so brightness is compared by signal-to-noise ratio with a floor
        // of 36 dB and not for equality.
        EXPECT_GE(media_testing::psnr(media_testing::expectedLuma(*pictures[static_cast<std::size_t>(slot)]),
                                      decoded.frames[static_cast<std::size_t>(slot)].luma),
                  36.0)
            << "slot " << slot;
    }
}

TEST_F(MovieWriterTest, LevelAndBitRateFollowThePictureSize) {
    struct Case {
        int width, height, level;
        const char* bitrate;
    };
    // The bit rates are width x height x 6 in thousands, rounded down: 1080 x 1080 gives 6,998,400
    // and so 6998. Swapping width and height changes neither level nor bit rate.
    const Case cases[] = {{1080, 1920, 40, "bitrate=12441 "},
                          {1080, 1080, 32, "bitrate=6998 "},
                          {3840, 2160, 51, "bitrate=49766 "},
                          {2160, 3840, 51, "bitrate=49766 "},
                          {2160, 2160, 50, "bitrate=27993 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const fs::path file =
            folder / ("level-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".mp4");
        // Zero channels asks for a movie without sound, so finishing needs no audio data.
        auto writer = MovieWriter::create(file, settingsFor(MovieContainer::mp4, c.width, c.height, 0));
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->startWriting());
        // One picture serves both slots; two slots at 30 per second make the 0.066667 s checked
        // below.
        auto picture = media::BgraPicture::make(c.width, c.height);
        ASSERT_TRUE(writer->videoInput().append(picture, 0));
        ASSERT_TRUE(writer->videoInput().append(picture, 1));
        ASSERT_TRUE(writer->finishWriting().completed);
        const auto streams = media_testing::ffprobeStreams(file);
        ASSERT_FALSE(streams.is_null());
        const auto* video = streamOf(streams, "video");
        ASSERT_TRUE(video);
        EXPECT_EQ(video->value("level", 0), c.level);
        EXPECT_EQ(text(*video, "duration"), "0.066667");
        EXPECT_NE(fileBytes(file).find(c.bitrate), std::string::npos);
    }
}

TEST_F(MovieWriterTest, MovKeepsTheTakesChannelsAs24BitPcmAndLeadingSilenceBeforeTheShiftedSound) {
    // A mono take whose sound starts 0.25 s into the movie: every sample comes back within one
    // step of 24 bits, after exactly 12,000 samples of silence.
    std::vector<std::vector<float>> take(1, std::vector<float>(24000));
    // A sine that fades from 0.9 towards zero, so a shift or a change of gain shows up in the
    // comparison.
    for (std::size_t i = 0; i < take[0].size(); ++i)
        take[0][i] =
            0.9f * std::sin(static_cast<float>(i) * 0.01f) * (1.0f - static_cast<float>(i) / 24000.0f);
    // The same mono take goes into both containers, because they treat it differently: MOV keeps
    // one PCM channel, while MP4 carries two AAC channels.
    for (const auto container : {MovieContainer::mov, MovieContainer::mp4}) {
        const bool mov = container == MovieContainer::mov;
        SCOPED_TRACE(mov ? "mov" : "mp4");
        const fs::path file = folder / (mov ? "mono.mov" : "mono.mp4");
        auto writer = MovieWriter::create(file, settingsFor(container, 320, 180, 1));
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->startWriting());
        for (int slot = 0; slot < 30; ++slot)
            ASSERT_TRUE(writer->videoInput().append(media_testing::cloudPicture(320, 180, slot), slot));
        ASSERT_TRUE(appendAudio(*writer, take, 12000));
        ASSERT_TRUE(writer->finishWriting().completed);

        const auto streams = media_testing::ffprobeStreams(file);
        ASSERT_FALSE(streams.is_null());
        const auto* audio = streamOf(streams, "audio");
        ASSERT_TRUE(audio);
        EXPECT_EQ(text(*audio, "sample_rate"), "48000");
        if (!mov) {
            EXPECT_EQ(text(*audio, "codec_name"), "aac");
            EXPECT_EQ(audio->value("channels", 0), 2);
            // The sample by sample checks below hold only for PCM; AAC does not return the exact
            // values.
            continue;
        }
        EXPECT_EQ(text(*audio, "codec_name"), "pcm_s24le");
        EXPECT_EQ(text(*audio, "codec_tag_string"), "in24");
        EXPECT_EQ(audio->value("bits_per_sample", 0), 24);
        EXPECT_EQ(audio->value("channels", 0), 1);
        const auto* video = streamOf(streams, "video");
        ASSERT_TRUE(video);
        EXPECT_EQ(text(*video, "profile"), "High");
        EXPECT_EQ(text(*video, "duration"), "1.000000");

        const auto decoded = media_testing::decodeMovie(file);
        ASSERT_TRUE(decoded.ok);
        ASSERT_EQ(decoded.channels, 1);
        // The sound track itself starts at zero, so the quarter second of silence has to be
        // present as samples and not as a delayed start.
        EXPECT_EQ(decoded.audioStartSeconds, 0.0);
        // 12,000 samples of silence and 24,000 of the take.
        ASSERT_EQ(decoded.audio[0].size(), 36000u);
        for (std::size_t i = 0; i < 12000; ++i) ASSERT_EQ(decoded.audio[0][i], 0.0f) << i;
        // 8388608 is 2 to the power 23, the number of 24-bit steps between 0 and full scale.
        for (std::size_t i = 0; i < take[0].size(); ++i)
            ASSERT_NEAR(decoded.audio[0][12000 + i], take[0][i], 1.0 / 8388608.0) << i;
    }
}

TEST_F(MovieWriterTest, AClickPlacedAfterLeadingSilenceLandsAtItsTimeInAPlainAacDecode) {
    // Take time 0.5 s, placed 0.25 s later by the clock anchor.
    std::vector<std::vector<float>> take(2, std::vector<float>(48000));
    // Sample 24000 is 0.5 s into the take. Appended at position 12000, it belongs at 36000 / 48000
    // = 0.75 s of the movie.
    take[0][24000] = take[1][24000] = 0.9f;
    const fs::path file = folder / "click.mp4";
    auto writer = MovieWriter::create(file, settingsFor(MovieContainer::mp4, 320, 180, 2));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->startWriting());
    auto picture = media_testing::cloudPicture(320, 180, 0);
    // 45 slots are 1.5 s of pictures, longer than the sound, which ends at 1.25 s.
    for (int slot = 0; slot < 45; ++slot) ASSERT_TRUE(writer->videoInput().append(picture, slot));
    ASSERT_TRUE(appendAudio(*writer, take, 12000));
    ASSERT_TRUE(writer->finishWriting().completed);

    const auto decoded = media_testing::decodeMovie(file);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.channels, 2);
    // A lossy codec spreads a click over its neighbours, so its place is taken from the loudest
    // sample and not from the first that is not zero.
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < decoded.audio[0].size(); ++i)
        if (std::fabs(decoded.audio[0][i]) > std::fabs(decoded.audio[0][loudest])) loudest = i;
    // The start time of the decoded track is added because the sample index counts from there. The
    // tolerance of 1 ms is 48 samples.
    EXPECT_NEAR(decoded.audioStartSeconds + static_cast<double>(loudest) / 48000.0, 0.750, 0.001);
}

TEST_F(MovieWriterTest, TwoFeedingQueuesStayWithinOneSecondOfEachOther) {
    const fs::path file = folder / "fed.mov";
    auto writer = MovieWriter::create(file, settingsFor(MovieContainer::mov, 160, 90, 2));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->startWriting());
    constexpr int slots = 300;
    constexpr int blockFrames = 960;
    constexpr int blocks = 500; // 10 s
    auto picture = media_testing::cloudPicture(160, 90, 0);
    std::vector<std::vector<float>> block(2, std::vector<float>(blockFrames, 0.25f));
    // Atomic because each queue's callback reads the counter that the other one advances.
    std::atomic<int> slotsDone{0}, blocksDone{0};
    std::atomic<double> largestLead{0.0};
    std::mutex mutex;
    std::condition_variable changed;
    int passesEnded = 0;
    // Each callback calls this once its whole track has been appended, so a count of two means
    // that both inputs are marked as finished.
    auto endPass = [&] {
        std::lock_guard lock(mutex);
        ++passesEnded;
        changed.notify_all();
    };
    // Declared after the writer, counters, mutex and condition variable, so the queues are
    // destroyed before the things their callbacks refer to.
    foundation::SerialQueue videoQueue("test.movie.video"), audioQueue("test.movie.audio");
    auto& video = writer->videoInput();
    auto& audio = writer->audioInput();
    // Appends for as long as the input is ready, then returns. The progress is kept in slotsDone
    // outside the callback, so a later run goes on from the next slot.
    video.requestMediaDataWhenReady(videoQueue, [&] {
        while (video.isReadyForMoreMediaData() && slotsDone < slots) {
            // Seconds of pictures minus seconds of sound: 45 slots against 25 blocks is 1.5 - 0.5
            // = 1.0 s. It is taken before the append, so it shows the lead at which the writer
            // still accepted more.
            const double lead = slotsDone / 30.0 - blocksDone * blockFrames / 48000.0;
            if (lead > largestLead) largestLead = lead;
            ASSERT_TRUE(video.append(picture, slotsDone));
            ++slotsDone;
        }
        if (slotsDone == slots) {
            video.markAsFinished();
            endPass();
        }
    });
    // The mirror image of the video callback, with the lead measured the other way round.
    audio.requestMediaDataWhenReady(audioQueue, [&] {
        while (audio.isReadyForMoreMediaData() && blocksDone < blocks) {
            const double lead = blocksDone * blockFrames / 48000.0 - slotsDone / 30.0;
            if (lead > largestLead) largestLead = lead;
            ASSERT_TRUE(appendAudio(*writer, block, static_cast<std::int64_t>(blocksDone) * blockFrames));
            ++blocksDone;
        }
        if (blocksDone == blocks) {
            audio.markAsFinished();
            endPass();
        }
    });
    {
        std::unique_lock lock(mutex);
        // The predicate covers wake-ups without cause and the case where both passes ended before
        // this thread began to wait.
        changed.wait(lock, [&] { return passesEnded == 2; });
    }
    // The bound is one second, plus one picture (1/30 s), one sound block (960 / 48000 = 0.02 s)
    // and a little for rounding.
    EXPECT_LE(largestLead.load(), 1.0 + 1.0 / 30.0 + 0.02 + 1e-9);
    const auto result = writer->finishWriting();
    ASSERT_TRUE(result.completed) << result.error;
    const auto streams = media_testing::ffprobeStreams(file);
    const auto* probed = streamOf(streams, "video");
    ASSERT_TRUE(probed);
    EXPECT_EQ(text(*probed, "nb_frames"), "300");
    EXPECT_EQ(text(*probed, "duration"), "10.000000");
}

TEST_F(MovieWriterTest, FailuresAreReportedWithFfmpegsTextAndCancelStopsTheRequests) {
    {
        auto writer = MovieWriter::create(folder / "no-such-folder" / "x.mp4",
                                          settingsFor(MovieContainer::mp4, 64, 64, 2));
        ASSERT_TRUE(writer);
        // create accepts the path and the missing folder shows only here, so callers must check
        // both results.
        EXPECT_FALSE(writer->startWriting());
        EXPECT_EQ(writer->error(), "No such file or directory");
    }
    {
        // The muxers would drop a video track without packets and leave a sound file.
        auto writer = MovieWriter::create(folder / "silent.mp4", settingsFor(MovieContainer::mp4, 64, 64, 2));
        ASSERT_TRUE(writer && writer->startWriting());
        std::vector<std::vector<float>> take(2, std::vector<float>(4800));
        ASSERT_TRUE(appendAudio(*writer, take, 0));
        // Sound alone is not enough: finishing has to fail although each append succeeded.
        const auto result = writer->finishWriting();
        EXPECT_FALSE(result.completed);
        EXPECT_EQ(result.error, "the movie has no pictures");
    }
    {
        auto writer = MovieWriter::create(folder / "wrong.mov", settingsFor(MovieContainer::mov, 64, 64, 2));
        ASSERT_TRUE(writer && writer->startWriting());
        EXPECT_FALSE(writer->videoInput().append(media::BgraPicture::make(32, 64), 0));
        // The first slot may lie above zero; what matters is that each later one is greater, so a
        // second 3 is refused.
        ASSERT_TRUE(writer->videoInput().append(media::BgraPicture::make(64, 64), 3));
        EXPECT_FALSE(writer->videoInput().append(media::BgraPicture::make(64, 64), 3)) << "slots must grow";
        std::vector<std::vector<float>> mono(1, std::vector<float>(10));
        EXPECT_FALSE(appendAudio(*writer, mono, 0)) << "a stereo take's input takes two arrays";
        std::string error;
        // Odd widths, more than two channels and a rate of 384,000 are refused by create itself,
        // before any file is started.
        EXPECT_FALSE(
            MovieWriter::create(folder / "odd.mov", settingsFor(MovieContainer::mov, 63, 64, 2), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(
            MovieWriter::create(folder / "many.mov", settingsFor(MovieContainer::mov, 64, 64, 3), &error));
        EXPECT_FALSE(
            MovieWriter::create(folder / "fast.mov", settingsFor(MovieContainer::mov, 64, 64, 2, 384000.0)));
    }
    {
        auto writer =
            MovieWriter::create(folder / "cancelled.mov", settingsFor(MovieContainer::mov, 64, 64, 2));
        ASSERT_TRUE(writer && writer->startWriting());
        // Cancelled before any request is made, so the callback registered below must not run even
        // once.
        writer->cancelWriting();
        std::atomic<int> runs{0};
        {
            // The inner scope destroys the queue before the count is read, and while the counter
            // its callback refers to still exists.
            foundation::SerialQueue queue("test.movie.cancelled");
            writer->videoInput().requestMediaDataWhenReady(queue, [&] { ++runs; });
        }
        EXPECT_EQ(runs.load(), 0);
        // After a cancel the input is never ready, refuses pictures, and finishing reports an
        // incomplete movie.
        EXPECT_FALSE(writer->videoInput().isReadyForMoreMediaData());
        EXPECT_FALSE(writer->videoInput().append(media::BgraPicture::make(64, 64), 0));
        EXPECT_FALSE(writer->finishWriting().completed);
    }
}

// Pictures wait in two queues (to be converted, to be encoded) and in the encoder; a cancel or the
// writer going away must drop them all and stop both threads, not wait for them to be encoded.
TEST_F(MovieWriterTest, PicturesStillQueuedAreDroppedWhenTheWritingIsCancelledOrTheWriterGoes) {
    std::vector<std::shared_ptr<media::BgraPicture>> pictures;
    for (int i = 0; i < 3; ++i) pictures.push_back(media_testing::cloudPicture(1920, 1080, i));
    // Slot / 2 % 3 picks the pictures in the order 0, 0, 1, 1, 2, 2 and then again, so each
    // picture is held by four slots.
    constexpr int slots = 12;
    // The second round skips the cancel, so the writer's destructor alone has to drop whatever is
    // still queued.
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "destroyed");
        const fs::path file = folder / (cancel ? "cancelled.mp4" : "destroyed.mp4");
        auto writer = MovieWriter::create(file, settingsFor(MovieContainer::mp4, 1920, 1080, 0));
        ASSERT_TRUE(writer && writer->startWriting());
        // Each picture twice: a converted frame shared by two slots is dropped twice too.
        for (int slot = 0; slot < slots; ++slot)
            ASSERT_TRUE(writer->videoInput().append(pictures[static_cast<std::size_t>(slot / 2 % 3)], slot));
        if (cancel) {
            writer->cancelWriting();
            EXPECT_FALSE(writer->videoInput().append(pictures[0], slots));
            EXPECT_FALSE(writer->finishWriting().completed);
        }
        // Must come before the count is checked: the writer may hold references until it is gone.
        // A count of 1 is then the vector's own reference.
        writer.reset();
        // Nothing holds the pictures any more: every queued copy of them was let go.
        for (const auto& picture : pictures) EXPECT_EQ(picture.use_count(), 1);
    }
}

TEST_F(MovieWriterTest, FfmpegSpeaksOnlyThroughTheGivenLogHandler) {
    // The handler may be called from the writer's own threads, so the lines are collected under a
    // lock.
    std::mutex mutex;
    std::vector<std::string> lines;
    media::setMediaLogHandler([&](int, const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    {
        auto writer = MovieWriter::create(folder / "log.mp4", settingsFor(MovieContainer::mp4, 64, 64, 0));
        ASSERT_TRUE(writer && writer->startWriting());
        ASSERT_TRUE(writer->videoInput().append(media::BgraPicture::make(64, 64), 0));
        ASSERT_TRUE(writer->finishWriting().completed);
    }
    // The handler refers to the local mutex and lines, so it is removed before they go out of
    // scope, and after the writer above has been destroyed.
    media::setMediaLogHandler(nullptr);
    std::lock_guard lock(mutex);
    bool x264 = false;
    // One line naming libx264 is enough; the exact text and the number of lines are left open.
    for (const auto& line : lines) x264 = x264 || line.find("libx264") != std::string::npos;
    EXPECT_TRUE(x264) << "libx264 reports its settings at the info level";
}

} // namespace
