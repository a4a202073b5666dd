/*
 * Checks a CAF writer and reader against each other, with ffprobe as an outside judge and
 * libsndfile as the source of files the reader must refuse. Blocks appended through the writer
 * come from one formula of frame index and channel, so the reading side recomputes each expected
 * value instead of keeping the data. The tests that kill the writer or limit its file size run it
 * in a forked child, which leaves the test process unharmed, and the parent then reads what is on
 * disk.
 */
#include "media/CafReader.h"
#include "media/CafWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Ffprobe.h"

namespace fs = std::filesystem;

namespace {

class CafFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and folder is
        // taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "caf-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

// Sample i of channel c: distinct, not round numbers, and with a sign change between channels.
float sample(std::int64_t i, int c) {
    // The second term tells apart frames one second apart: for frame 48000 the first term wraps to
    // 0, but the second adds 0.0048, so it differs from frame 0.
    return (c == 0 ? 1.0f : -1.0f) *
           (static_cast<float>(i % 48000) / 48000.0f + 1e-7f * static_cast<float>(i));
}

// Here start is the absolute frame index, so consecutive blocks continue the same signal. The
// outer vector has its full size before pointers are taken, and the data outlives the append call.
bool appendBlock(media::CafWriter& writer, std::int64_t start, std::int64_t frames) {
    std::vector<std::vector<float>> data(static_cast<std::size_t>(writer.channels()),
                                         std::vector<float>(static_cast<std::size_t>(frames)));
    std::vector<const float*> pointers;
    for (int c = 0; c < writer.channels(); ++c) {
        for (std::int64_t i = 0; i < frames; ++i)
            data[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = sample(start + i, c);
        pointers.push_back(data[static_cast<std::size_t>(c)].data());
    }
    return writer.append(pointers, frames);
}

// Reads the whole file and checks every frame against `sample`; returns the frames read.
std::int64_t readAndCheck(const fs::path& path, int channels) {
    std::string error;
    auto reader = media::CafReader::open(path, &error);
    EXPECT_TRUE(reader) << error;
    // The -1 tells a file that would not open from an empty one, which gives 0.
    if (!reader) return -1;
    EXPECT_EQ(reader->channels(), channels);
    std::vector<std::vector<float>> data(static_cast<std::size_t>(channels), std::vector<float>(1000));
    std::vector<float*> pointers;
    for (auto& d : data) pointers.push_back(d.data());
    std::int64_t total = 0;
    // A read of 0 ends the loop. Blocks may be shorter than 1000 frames; total turns the index
    // within a block into the absolute frame that the formula needs.
    while (const std::int64_t n = reader->read(pointers, 1000)) {
        for (std::int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                if (data[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] != sample(total + i, c)) {
                    // Stops at the first mismatch, so a damaged file gives one failure instead of
                    // thousands. The frames of the failing block are not counted.
                    ADD_FAILURE() << "frame " << total + i << " channel " << c;
                    return total;
                }
        total += n;
    }
    return total;
}

// Runs `body` in a child process and returns its wait status.
template <class F> int inChild(F body) {
    const pid_t child = ::fork();
    // The child leaves through _exit, so it neither returns into the test runner nor runs the exit
    // handlers it inherited from the parent.
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

void writeRaw(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(CafFileTest, OneSecondInBlocksReadsBackBitForBitAndProbesAsFloatCaf) {
    const auto path = folder / "take.caf";
    std::string error;
    auto writer = media::CafWriter::create(path, 48000.0, 2, &error);
    ASSERT_TRUE(writer) << error;
    // 48000 / 960 gives 50 blocks of 20 ms, one second in all.
    for (std::int64_t start = 0; start < 48000; start += 960) ASSERT_TRUE(appendBlock(*writer, start, 960));
    EXPECT_EQ(writer->framesWritten(), 48000);
    EXPECT_EQ(writer->close(), path);
    EXPECT_EQ(readAndCheck(path, 2), 48000);
    const auto probed = media_testing::ffprobe(path);
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.codecName, "pcm_f32be");
    EXPECT_EQ(probed.sampleRate, 48000);
    EXPECT_EQ(probed.channels, 2);
    EXPECT_EQ(probed.duration, "1.000000");
}

TEST_F(CafFileTest, AMonoFileKeepsItsRateAndAnEmptyOneIsValid) {
    const auto mono = folder / "mono.caf";
    auto writer = media::CafWriter::create(mono, 44100.0, 1);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(appendBlock(*writer, 0, 4410));
    writer->close();
    const auto probed = media_testing::ffprobe(mono);
    EXPECT_EQ(probed.sampleRate, 44100);
    EXPECT_EQ(probed.channels, 1);
    EXPECT_EQ(readAndCheck(mono, 1), 4410);

    const auto empty = folder / "empty.caf";
    // Closed without a single append: the result must still open, with zero frames.
    media::CafWriter::create(empty, 48000.0, 2)->close();
    auto reader = media::CafReader::open(empty);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->frames(), 0);

    std::string error;
    EXPECT_FALSE(media::CafWriter::create(folder / "x.caf", 48000.0, 3, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(media::CafWriter::create(folder / "x.caf", 0.0, 2));
    // A regular file stands where a folder is needed, so the path below it cannot be created.
    std::ofstream(folder / "plain") << "x";
    EXPECT_FALSE(media::CafWriter::create(folder / "plain" / "x.caf", 48000.0, 2, &error));
    EXPECT_FALSE(error.empty());
}

// The header is current after every block: a writer killed without closing leaves every block
// it finished.
TEST_F(CafFileTest, AWriterKilledMidwayLeavesItsBlocksReadable) {
    const auto path = folder / "killed.caf";
    const auto marker = folder / "thirty";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto writer = media::CafWriter::create(path, 48000.0, 2);
        if (!writer) ::_exit(1);
        // The loop has no exit: only the kill ends it, so neither close nor the writer's
        // destructor runs.
        for (std::int64_t b = 0;; ++b) {
            appendBlock(*writer, b * 960, 960);
            // Written after the block with index 29, so the marker means that 30 appends have
            // returned. The check below asks for 29 * 960 = 27840 frames, one block less.
            if (b == 29) std::ofstream(marker) << "x";
        }
    }
    // The deadline bounds the wait if the child exits early and no marker appears. An exited child
    // keeps its process id until waitpid collects it, so the kill cannot hit another process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Asserted only after waitpid, so a failure here leaves no child behind.
    ASSERT_TRUE(fs::exists(marker));
    EXPECT_GE(readAndCheck(path, 2), 29 * 960);
}

TEST_F(CafFileTest, AFullDiskKeepsTheFirstErrorAndEveryFrameThatReachedTheDisk) {
    const auto path = folder / "full.caf";
    const auto report = folder / "report";
    const int status = inChild([&] {
        // By default SIGXFSZ ends the process when a write passes the file size limit. Ignored, it
        // lets the write fail with the "File too large" error that the writer has to report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto writer = media::CafWriter::create(path, 48000.0, 2);
        if (!writer) ::_exit(1);
        int failedAt = -1;
        for (int b = 0; b < 40 && failedAt < 0; ++b)
            if (!appendBlock(*writer, b * 960, 960)) failedAt = b;
        // Tried after the failure, to show that a writer which has failed once refuses further
        // blocks.
        const bool refusedLater = !appendBlock(*writer, 0, 960);
        const auto frames = writer->framesWritten();
        const std::string error = writer->firstError();
        writer->close();
        // The child hands its results over in a file, since its memory is not shared with the
        // parent. The size limit still applies, but the report is only a few short lines.
        std::ofstream(report) << failedAt << "\n" << refusedLater << "\n" << frames << "\n" << error;
    });
    ASSERT_TRUE(WIFEXITED(status));
    std::ifstream in(report);
    int failedAt = 0;
    int refusedLater = 0;
    std::int64_t frames = 0;
    std::string error;
    in >> failedAt >> refusedLater >> frames;
    // Drops the newline left after the last number; otherwise getline would return an empty string
    // instead of the error.
    in.ignore();
    std::getline(in, error);
    // 960 stereo float frames are 7680 bytes: the 100000-byte limit falls inside block 12 or 13.
    EXPECT_GE(failedAt, 11);
    EXPECT_LE(failedAt, 13);
    EXPECT_TRUE(refusedLater);
    EXPECT_EQ(error, "System error : File too large.");
    // Part of the failing block may have reached the disk, so the count can exceed the whole
    // blocks: with failedAt at 12 it is at least 11520.
    EXPECT_GE(frames, failedAt * 960);
    EXPECT_EQ(readAndCheck(path, 2), frames);
}

TEST_F(CafFileTest, TheReaderRefusesOtherFormatsAndGarbage) {
    // A 24-bit and a 3-channel CAF, made by libsndfile itself.
    auto make = [&](const char* name, int format, int channels) {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open((folder / name).c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr);
        std::vector<float> frames(static_cast<std::size_t>(100 * channels), 0.25f);
        sf_writef_float(file, frames.data(), 100);
        sf_close(file);
    };
    make("pcm24.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 2);
    make("three.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 3);
    make("wave.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2);
    make("float.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 2);
    writeRaw(folder / "garbage.caf", std::string(500, '\x5a'));
    // The explicit length 8 is needed because the literal contains zero bytes; without it the
    // string would end after "caff". No chunk follows these bytes.
    writeRaw(folder / "caff-only.caf", std::string("caff\x00\x01\x00\x00", 8));
    for (const char* name :
         {"pcm24.caf", "three.caf", "wave.wav", "garbage.caf", "caff-only.caf", "missing.caf"}) {
        std::string error;
        EXPECT_FALSE(media::CafReader::open(folder / name, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_FALSE(media::CafReader::open(folder));
    // Made by the same helper as the refused files, so the refusals above come from the format and
    // not from how the files were made.
    EXPECT_TRUE(media::CafReader::open(folder / "float.caf"));

    // A header that claims more frames than the file holds: the data simply ends sooner.
    fs::resize_file(folder / "float.caf", fs::file_size(folder / "float.caf") - 400);
    auto cut = media::CafReader::open(folder / "float.caf");
    ASSERT_TRUE(cut);
    std::vector<float> left(200), right(200);
    float* channels[] = {left.data(), right.data()};
    // The 400 bytes cut off equal 50 stereo float frames of 8 bytes, so at most 50 of the 100
    // frames may come back although 200 are asked for.
    EXPECT_LE(cut->read(channels, 200), 50);
}

} // namespace
