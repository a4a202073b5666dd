/*
 * Tests the take file from both ends: what the Writer produces is read back through the Reader,
 * and files assembled byte by byte feed the Reader odd headers and records. A take here is a
 * ten-byte header followed by records, each a four-byte little-endian length and its payload. The
 * fixture gives each test its own folder. Writer calls hand back an optional failure, so
 * EXPECT_FALSE on append or close means success.
 */
#include "OrvaneKit/recording/VizRecordingFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AllocationCounter.h"
#include "TakeTestFolder.h"

using namespace OrvaneKit;
using take_testing::readBytes;
using take_testing::TakeTestFolder;
using take_testing::writeBytes;
using Case = VizRecordingFileError::Case;

namespace {

// Ten bytes: version, skin hint, then the bits of the wall time, lowest byte first. With the
// defaults that is 04 FF followed by 00 00 20 40 FC 54 D9 41, the same bytes the first test
// expects from the Writer.
std::vector<std::uint8_t> header(std::uint8_t version = 4, std::uint8_t hint = 255,
                                 double wall = 1700000000.5) {
    std::vector<std::uint8_t> bytes{version, hint};
    const auto bits = std::bit_cast<std::uint64_t>(wall);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return bytes;
}

void appendU32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A raw record: length, then a payload whose bytes 6..9 hold the stamp (as the wire frame has it).
void appendStampRecord(std::vector<std::uint8_t>& bytes, float stamp, std::uint32_t length = 16) {
    appendU32(bytes, length);
    std::vector<std::uint8_t> payload(length, 0);
    const auto bits = std::bit_cast<std::uint32_t>(stamp);
    // Payloads too short for the whole stamp take only the bytes that fit: length 9 receives three
    // of the four, at 6, 7 and 8, and length 0 none.
    for (int i = 0; i < 4 && 6 + i < static_cast<int>(length); ++i)
        payload[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
}

// Only the sequence number and stamp vary, so frames come out equally long; the failed-append test
// depends on that when it computes file sizes from one frame.
std::vector<std::uint8_t> frameBytes(std::uint32_t seq, float stamp) {
    const WirePatchState patch = WirePatchState::neutral;
    return VizWireFrame::encode(seq, stamp, WireSkinCode::cloud, {}, {}, {}, {}, patch, WireTouchState::idle,
                                std::nullopt, 0);
}

std::unique_ptr<VizRecordingFile::Reader> openReader(const std::filesystem::path& path) {
    auto opened = VizRecordingFile::Reader::open(path);
    if (!opened) {
        // ADD_FAILURE is used because the fatal ASSERT macros cannot sit in a function that
        // returns a value. Callers must therefore check the pointer before using it.
        ADD_FAILURE() << opened.error().description();
        return nullptr;
    }
    return std::move(opened.value());
}

class VizRecordingFileTest : public ::testing::Test {
protected:
    TakeTestFolder folder;
    // Built from folder, so it has to stay declared after it: members are initialised in
    // declaration order.
    std::filesystem::path take = folder / "take.vizrec";
};

TEST_F(VizRecordingFileTest, TheHeaderIsTheVersionTheHintAndTheWallTimeLittleEndian) {
    auto writer = VizRecordingFile::Writer::open(take, 1700000000.5, 4, std::nullopt);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer.value()->close());
    EXPECT_EQ(readBytes(take),
              (std::vector<std::uint8_t>{0x04, 0xFF, 0x00, 0x00, 0x20, 0x40, 0xFC, 0x54, 0xD9, 0x41}));

    auto reader = openReader(take);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->formatVersion(), 4);
    EXPECT_EQ(reader->startWallTime(), 1700000000.5);
    EXPECT_FALSE(reader->fixedSkinHint());
    EXPECT_EQ(reader->frameCount(), 0);
    EXPECT_FALSE(reader->capturedSpanSeconds());
    // With no records the duration is 0 at all three rates, and the comparison would also fail on
    // a NaN, such as 0 / 0 would give.
    for (double rate : {30.0, 0.0, std::nan("")}) EXPECT_EQ(reader->durationSeconds(rate), 0.0) << rate;
    EXPECT_FALSE(reader->next());
}

TEST_F(VizRecordingFileTest, WrittenFramesComeBackInOrderAndTheSpanFollowsTheirStamps) {
    {
        auto writer = VizRecordingFile::Writer::open(take, 1.0, 4, std::nullopt);
        ASSERT_TRUE(writer);
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_FALSE(writer.value()->append(frameBytes(i, 0.25f * (i + 1))));
        // Released while open: the file is closed and complete.
    }
    auto reader = openReader(take);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->frameCount(), 3);
    // Stamps are 0.25, 0.5 and 0.75, all exact in binary, so 0.75 - 0.25 can be compared with
    // plain equality.
    EXPECT_EQ(reader->capturedSpanSeconds(), 0.5);
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto frame = reader->next();
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame->frameSeq, i);
        EXPECT_EQ(frame->senderTimestamp, 0.25f * (i + 1));
        EXPECT_EQ(frame->skinCode, WireSkinCode::cloud);
    }
    EXPECT_FALSE(reader->next());
}

TEST_F(VizRecordingFileTest, OneRecordHasNoSpanAndLastsOneFrameAtTheFallbackRate) {
    auto bytes = header();
    appendStampRecord(bytes, 0.5f);
    writeBytes(take, bytes);
    auto reader = openReader(take);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->frameCount(), 1);
    EXPECT_FALSE(reader->capturedSpanSeconds());
    EXPECT_EQ(reader->durationSeconds(30.0), 1.0 / 30.0);
}

TEST_F(VizRecordingFileTest, TheSpanIsLastMinusFirstFiniteStampInDouble) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        std::vector<float> stamps;
        double span;
    };
    // The expected values are the floats widened and then subtracted in double: 1.10f - 0.10f
    // gives 1.0000000223517418, where a float subtraction would round to 1.0. NaN and infinite
    // stamps are passed over, so a trailing -inf leaves 1.10f as the last one.
    const std::vector<Row> rows{
        {{0.10f, 0.20f, 1.10f}, 1.0000000223517418},      {{0.10f, nan, 0.20f, 1.10f}, 1.0000000223517418},
        {{0.10f, 0.20f, inf, 1.10f}, 1.0000000223517418}, {{0.10f, 0.20f, 1.10f, -inf}, 1.0000000223517418},
        {{0.10f, 0.20f, 0.5f}, 0.3999999985098839},
    };
    for (const Row& row : rows) {
        auto bytes = header();
        for (float stamp : row.stamps) appendStampRecord(bytes, stamp);
        writeBytes(take, bytes);
        auto reader = openReader(take);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->frameCount(), static_cast<std::int64_t>(row.stamps.size()));
        ASSERT_TRUE(reader->capturedSpanSeconds());
        EXPECT_EQ(*reader->capturedSpanSeconds(), row.span) << row.stamps.size();
        EXPECT_EQ(reader->durationSeconds(30.0), row.span);
    }
}

TEST_F(VizRecordingFileTest, ShortRecordsCountWithoutAStampAndDoNotDecode) {
    // A stamp needs payload bytes 6 to 9, hence at least ten bytes. Length 9 is the largest that
    // misses it, and length 0 is a record of nothing but its prefix.
    for (std::uint32_t length : {0u, 9u}) {
        auto bytes = header();
        appendStampRecord(bytes, 7.0f, length);
        appendStampRecord(bytes, 7.0f, length);
        writeBytes(take, bytes);
        auto reader = openReader(take);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->frameCount(), 2) << length;
        EXPECT_FALSE(reader->capturedSpanSeconds()) << length;
        EXPECT_FALSE(reader->next()) << length;
    }
}

TEST_F(VizRecordingFileTest, AFileCutInsideItsLastRecordKeepsTheWholeOnes) {
    std::vector<std::uint8_t> bytes = header();
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto frame = frameBytes(i, 0.1f * static_cast<float>(i));
        appendU32(bytes, static_cast<std::uint32_t>(frame.size()));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    // Five bytes are fewer than one frame, so the cut falls inside the third payload and its
    // length prefix now promises more than the file holds.
    bytes.resize(bytes.size() - 5);
    writeBytes(take, bytes);
    auto reader = openReader(take);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->frameCount(), 2);
    EXPECT_TRUE(reader->next());
    EXPECT_TRUE(reader->next());
    EXPECT_FALSE(reader->next());
}

TEST_F(VizRecordingFileTest, AnAbsurdLengthIsACutRecordAndAllocatesNothingOfItsSize) {
    auto bytes = header();
    appendStampRecord(bytes, 0.25f, 4096); // the file is larger than any path or small bookkeeping
    // This record claims 4294967295 bytes but only 20 follow. The file is 10 + 4100 + 24 = 4134
    // bytes, and the checks below hold the largest allocation to that, so the length must be
    // compared with what remains before a buffer is sized from it.
    appendU32(bytes, 0xFFFFFFFFu);
    bytes.insert(bytes.end(), 20, 0xAB);
    writeBytes(take, bytes);
    testing_support::AllocationScope scope;
    auto reader = openReader(take);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->frameCount(), 1);
    EXPECT_LE(scope.Largest(), static_cast<std::int64_t>(bytes.size()));
    reader->next(); // the first record (not a decodable frame)
    EXPECT_FALSE(reader->next());
    EXPECT_LE(scope.Largest(), static_cast<std::int64_t>(bytes.size()));
}

TEST_F(VizRecordingFileTest, OpeningChecksTheHeaderVersionBeforeTheSkinHint) {
    struct Row {
        std::vector<std::uint8_t> bytes;
        std::optional<VizRecordingFileError> error;
        std::optional<WireSkinCode> hint;
    };
    auto nineBytes = header();
    nineBytes.pop_back();
    // Hint 45 is no skin code, so it makes a version 4 header corrupt; with version 5 the same
    // hint yields the version error, which pins the order of the checks. Hint 255 means no fixed
    // skin, and versions 1 and 3 still open.
    const std::vector<Row> rows{
        {nineBytes, VizRecordingFileError::of(Case::truncatedHeader), std::nullopt},
        {header(5), VizRecordingFileError::unsupportedFormatVersion(5), std::nullopt},
        {header(0), VizRecordingFileError::unsupportedFormatVersion(0), std::nullopt},
        {header(4, 45), VizRecordingFileError::of(Case::corruptHeader), std::nullopt},
        {header(5, 45), VizRecordingFileError::unsupportedFormatVersion(5), std::nullopt},
        {header(4, 255), std::nullopt, std::nullopt},
        {header(3, 24), std::nullopt, WireSkinCode::fireflies},
        {header(1, 0), std::nullopt, WireSkinCode::cloud},
    };
    for (const Row& row : rows) {
        writeBytes(take, row.bytes);
        auto opened = VizRecordingFile::Reader::open(take);
        if (row.error) {
            ASSERT_FALSE(opened) << row.error->description();
            EXPECT_EQ(opened.error(), *row.error) << opened.error().description();
        } else {
            ASSERT_TRUE(opened) << opened.error().description();
            EXPECT_EQ(opened.value()->fixedSkinHint(), row.hint);
        }
    }
}

TEST_F(VizRecordingFileTest, OpenFailuresNameTheirPath) {
    const auto missing = folder / "missing.vizrec";
    auto reader = VizRecordingFile::Reader::open(missing);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error(), VizRecordingFileError::cannotOpenForReading(missing));
    EXPECT_EQ(reader.error().description(), "cannotOpenForReading (" + missing.string() + ")");

    auto aFolder = VizRecordingFile::Reader::open(folder.path());
    ASSERT_FALSE(aFolder);
    EXPECT_EQ(aFolder.error().kind, Case::cannotOpenForReading);

    // Root ignores permission bits, so a path through a regular file is what makes creation fail.
    writeBytes(folder / "plain", {1});
    const auto through = folder / "plain" / "take.vizrec";
    auto writer = VizRecordingFile::Writer::open(through, 0.0, 4, std::nullopt);
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error(), VizRecordingFileError::cannotOpenForWriting(through));
    EXPECT_EQ(VizRecordingFileError::unsupportedFormatVersion(5).description(),
              "unsupportedFormatVersion (found 5)");
    EXPECT_NE(VizRecordingFileError::unsupportedFormatVersion(5),
              VizRecordingFileError::unsupportedFormatVersion(4));
}

TEST_F(VizRecordingFileTest, AppendAfterCloseFailsAndWritesNothing) {
    auto writer = VizRecordingFile::Writer::open(take, 0.0, 4, std::nullopt);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer.value()->append(frameBytes(0, 0.0f)));
    EXPECT_FALSE(writer.value()->close());
    const auto size = std::filesystem::file_size(take);
    const auto failure = writer.value()->append(frameBytes(1, 0.1f));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->fileError, VizRecordingFileError::of(Case::writerAlreadyClosed));
    EXPECT_EQ(std::filesystem::file_size(take), size);
    // Closing again is allowed and reports no failure.
    EXPECT_FALSE(writer.value()->close());
}

// A full disk in the middle of a record: the file is cut back to the last whole record, later
// appends that fit still land, and every record before the failure reads back.
TEST_F(VizRecordingFileTest, AFailedAppendLeavesTheFileOnItsLastWholeRecord) {
    const auto frame = frameBytes(0, 0.0f);
    const auto recordSize = 4 + static_cast<off_t>(frame.size());
    // The file size limit and the signal setting apply to a whole process, and a lowered hard
    // limit cannot normally be raised again, so they are changed in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process; ignored, it lets the write fail with EFBIG, which
        // the third append is expected to report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Room for the header, two records and half of a third.
        const rlim_t limit = static_cast<rlim_t>(10 + 2 * recordSize + recordSize / 2);
        rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        auto writer = VizRecordingFile::Writer::open(take, 0.0, 4, std::nullopt);
        // _exit skips destructors and exit handlers, so the child's copy of the fixture does not
        // delete the folder the parent still needs. The codes 10 to 13 tell the parent which step
        // went wrong.
        if (!writer) ::_exit(10);
        for (std::uint32_t i = 0; i < 2; ++i)
            if (writer.value()->append(frameBytes(i, 0.1f * static_cast<float>(i)))) ::_exit(11);
        // Needs 10 + 3 * recordSize bytes against a limit of about 10 + 2.5 * recordSize, so it
        // runs out partway. If the torn half stayed, the file would sit at the limit and the small
        // append after it would fail too.
        const auto failure = writer.value()->append(frameBytes(2, 0.2f));
        if (!failure || failure->systemError != EFBIG) ::_exit(12);
        // A small record still fits after the cut.
        if (writer.value()->append(std::vector<std::uint8_t>(3, 0))) ::_exit(13);
        writer.value()->close();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The last 7 bytes are the small record: a four-byte length and three payload bytes.
    EXPECT_EQ(std::filesystem::file_size(take), static_cast<std::uintmax_t>(10 + 2 * recordSize + 7));
    auto reader = openReader(take);
    ASSERT_TRUE(reader);
    // The small record counts as the third even though it is too short to decode, so only the
    // first two are read back.
    EXPECT_EQ(reader->frameCount(), 3);
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto read = reader->next();
        ASSERT_TRUE(read) << i;
        EXPECT_EQ(read->frameSeq, i);
    }
}

} // namespace
