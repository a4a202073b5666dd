// The telemetry take file through plain POSIX calls: the writer needs to cut the file back after a
// failed record, and the reader needs the file's size before it trusts any length.
#include "OrvaneKit/recording/VizRecordingFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace OrvaneKit {

namespace {

// The return after the switch covers a value outside the enumerators.
const char* caseName(VizRecordingFileError::Case kind) {
    switch (kind) {
        case VizRecordingFileError::Case::cannotOpenForWriting:
            return "cannotOpenForWriting";
        case VizRecordingFileError::Case::cannotOpenForReading:
            return "cannotOpenForReading";
        case VizRecordingFileError::Case::unsupportedFormatVersion:
            return "unsupportedFormatVersion";
        case VizRecordingFileError::Case::writerAlreadyClosed:
            return "writerAlreadyClosed";
        case VizRecordingFileError::Case::headerWriteFailed:
            return "headerWriteFailed";
        case VizRecordingFileError::Case::truncatedHeader:
            return "truncatedHeader";
        case VizRecordingFileError::Case::corruptHeader:
            return "corruptHeader";
    }
    return "corruptHeader";
}

// Least significant byte first, whatever the host's byte order: the bytes 10 01 00 00 in hex give
// 272. The casts come before the shifts so that the top byte is not shifted into a sign bit.
std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads exactly `size` bytes at `offset` unless the file ends or fails first; returns the count.
std::size_t readAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        // pread takes its own offset and leaves the descriptor's position alone, so the scan in
        // open and the reads in next do not disturb each other. It may return less than asked,
        // hence the loop.
        const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

std::string VizRecordingFileError::description() const {
    std::string text = caseName(kind);
    switch (kind) {
        case Case::cannotOpenForWriting:
        case Case::cannotOpenForReading:
            text += " (" + url.string() + ")";
            break;
        case Case::unsupportedFormatVersion:
            text += " (found " + std::to_string(found) + ")";
            break;
        default:
            break;
    }
    return text;
}

// A file error takes precedence; systemError is read as an errno value only when there is none.
std::string VizRecordingWriteError::description() const {
    if (fileError) return fileError->description();
    return std::strerror(systemError);
}

// ---- writer ----

TakeResult<std::unique_ptr<VizRecordingFile::Writer>, VizRecordingFileError>
VizRecordingFile::Writer::open(const std::filesystem::path& url, double startWallTime,
                               std::uint8_t formatVersion, std::optional<WireSkinCode> fixedSkinHint) {
    int fd = -1;
    do {
        // O_TRUNC empties an existing file at this path before the header is written.
        fd = ::open(url.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return VizRecordingFileError::cannotOpenForWriting(url);
    std::unique_ptr<Writer> writer(new Writer());
    // From here the writer owns the descriptor, so an early return closes it through the
    // destructor.
    writer->fd_ = fd;
    writer->url_ = url;

    std::uint8_t header[headerSize];
    // Header layout: byte 0 is the version, byte 1 the skin or the marker for none, bytes 2 to 9
    // the bits of the start time, lowest byte first. Reader::open decodes the same positions, so
    // both must change together.
    header[0] = formatVersion;
    header[1] = fixedSkinHint ? static_cast<std::uint8_t>(*fixedSkinHint) : noFixedSkinRawValue;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(startWallTime);
    for (int i = 0; i < 8; ++i) header[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    std::size_t done = 0;
    while (done < sizeof header) {
        const ssize_t n = ::write(fd, header + done, sizeof header - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The (possibly empty) file stays on disk; the handle goes with the writer.
            return VizRecordingFileError::of(VizRecordingFileError::Case::headerWriteFailed);
        }
        done += static_cast<std::size_t>(n);
    }
    // committedEnd_ is the offset just past the last whole record, or past the header while there
    // are none. append cuts back to it after a failure.
    writer->committedEnd_ = headerSize;
    return writer;
}

VizRecordingFile::Writer::~Writer() {
    if (fd_ >= 0) ::close(fd_);
}

// Writes one record, a 4-byte length followed by the payload. It either commits the whole record
// and moves committedEnd_ on, or returns the error and leaves committedEnd_ where it was.
std::optional<VizRecordingWriteError>
VizRecordingFile::Writer::append(std::span<const std::uint8_t> payload) {
    if (fd_ < 0)
        return VizRecordingWriteError{
            VizRecordingFileError::of(VizRecordingFileError::Case::writerAlreadyClosed), 0};
    // The length field has 32 bits, so a larger payload is refused before anything is written.
    if (payload.size() > 0xFFFFFFFFu) return VizRecordingWriteError{std::nullopt, EFBIG};
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::uint8_t prefix[4] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                              static_cast<std::uint8_t>(length >> 16),
                              static_cast<std::uint8_t>(length >> 24)};
    const std::uint64_t total = 4 + static_cast<std::uint64_t>(payload.size());
    std::uint64_t done = 0;
    int failure = 0;
    while (done < total) {
        iovec parts[2];
        int count = 0;
        // Each round passes only what is still unwritten. For a 100-byte payload, total is 104: if
        // the first call writes 2 bytes, the next sends the last 2 prefix bytes and the payload;
        // once done is 54, only the last 50 payload bytes go out.
        if (done < 4) parts[count++] = {prefix + done, static_cast<std::size_t>(4 - done)};
        const std::uint64_t payloadDone = done < 4 ? 0 : done - 4;
        if (payloadDone < payload.size())
            parts[count++] = {const_cast<std::uint8_t*>(payload.data() + payloadDone),
                              static_cast<std::size_t>(payload.size() - payloadDone)};
        const ssize_t n = ::writev(fd_, parts, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = errno;
            break;
        }
        // With no progress and no errno the loop could spin forever, so this counts as an I/O
        // error.
        if (n == 0) {
            failure = EIO;
            break;
        }
        done += static_cast<std::uint64_t>(n);
    }
    if (failure == 0) {
        committedEnd_ += total;
        return std::nullopt;
    }
    // A partial record would shift every later one: cut it off, and write on from the last whole one.
    if (done > 0) {
        while (::ftruncate(fd_, static_cast<off_t>(committedEnd_)) < 0 && errno == EINTR) {
        }
        ::lseek(fd_, static_cast<off_t>(committedEnd_), SEEK_SET);
    }
    return VizRecordingWriteError{std::nullopt, failure};
}

// A second call does nothing and reports success. After a close, append returns
// writerAlreadyClosed.
std::optional<VizRecordingWriteError> VizRecordingFile::Writer::close() {
    if (fd_ < 0) return std::nullopt;
    const int fd = fd_;
    // Cleared before the close call, so neither the destructor nor a second call can close a
    // descriptor number that may since have been reused.
    fd_ = -1;
    // EINTR is not reported or retried, because Linux releases the descriptor even when close is
    // interrupted.
    if (::close(fd) < 0 && errno != EINTR) return VizRecordingWriteError{std::nullopt, errno};
    return std::nullopt;
}

// ---- reader ----

TakeResult<std::unique_ptr<VizRecordingFile::Reader>, VizRecordingFileError>
VizRecordingFile::Reader::open(const std::filesystem::path& url) {
    int fd = -1;
    do {
        // Non-blocking, so a named pipe put in a take's place cannot hang the caller.
        fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return VizRecordingFileError::cannotOpenForReading(url);
    std::unique_ptr<Reader> reader(new Reader());
    reader->fd_ = fd;
    struct stat info {};
    // A folder, pipe or device is refused here, since its size would not bound the records.
    if (::fstat(fd, &info) < 0 || !S_ISREG(info.st_mode))
        return VizRecordingFileError::cannotOpenForReading(url);
    // Taken once. The scan and next both measure lengths against this value, so records added
    // later are not seen by this reader.
    reader->size_ = static_cast<std::uint64_t>(info.st_size);

    std::uint8_t header[headerSize];
    if (readAt(fd, header, sizeof header, 0) < sizeof header)
        return VizRecordingFileError::of(VizRecordingFileError::Case::truncatedHeader);
    reader->formatVersion_ = header[0];
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(header[2 + i]) << (8 * i);
    reader->startWallTime_ = std::bit_cast<double>(bits);
    if (header[0] < oldestFormatVersion || header[0] > newestFormatVersion)
        return VizRecordingFileError::unsupportedFormatVersion(header[0]);
    // The marker leaves the hint empty. Any other byte must match a known skin code, so the cast
    // below never makes a value outside the enum.
    if (header[1] != noFixedSkinRawValue) {
        bool known = false;
        for (WireSkinCode code : EnumCases<WireSkinCode>::values)
            if (static_cast<std::uint8_t>(code) == header[1]) known = true;
        if (!known) return VizRecordingFileError::of(VizRecordingFileError::Case::corruptHeader);
        reader->fixedSkinHint_ = static_cast<WireSkinCode>(header[1]);
    }

    // One pass over the records: for each, its length and the stamp at payload bytes 6..9. A
    // length beyond the bytes left is a cut record and ends the scan; nothing is read for it.
    std::int64_t count = 0;
    std::optional<float> first;
    std::optional<float> last;
    std::uint64_t at = headerSize;
    const std::uint64_t size = reader->size_;
    // A length is accepted only if it fits in the bytes left, so at never passes size and the
    // unsigned subtraction does not wrap.
    while (size - at >= 4) {
        std::uint8_t head[14];
        // 14 bytes cover the 4-byte length and the first 10 payload bytes, so one read gets both
        // length and stamp. Near the end of the file fewer are asked for.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(14, size - at));
        if (readAt(fd, head, want, at) < 4) break;
        const std::uint64_t length = readU32(head);
        // With size 130 and at 110, 16 bytes remain after the prefix, so a length of 20 ends the
        // scan and the record is not counted.
        if (length > size - at - 4) break;
        // A shorter payload has no stamp, but it still counts as a record. The same goes for a
        // stamp that is not finite.
        if (length >= 10) {
            if (want < 14) break; // the file changed under us
            const float stamp = std::bit_cast<float>(readU32(head + 10));
            if (std::isfinite(stamp)) {
                if (!first) first = stamp;
                last = stamp;
            }
        }
        ++count;
        at += 4 + length;
    }
    reader->frameCount_ = count;
    // A span needs two records. It can still come out zero or negative, which durationSeconds
    // handles.
    if (count >= 2 && first && last)
        reader->capturedSpanSeconds_ = static_cast<double>(*last) - static_cast<double>(*first);
    reader->position_ = headerSize;
    return reader;
}

VizRecordingFile::Reader::~Reader() {
    if (fd_ >= 0) ::close(fd_);
}

// Returns the record at position_ and moves past it. The end of the file, a cut record and a
// failed read all give nullopt with position_ unchanged.
std::optional<VizWireFrame> VizRecordingFile::Reader::next() {
    if (position_ > size_ || size_ - position_ < 4) return std::nullopt;
    std::uint8_t prefix[4];
    if (readAt(fd_, prefix, 4, position_) < 4) return std::nullopt;
    const std::uint64_t length = readU32(prefix);
    // Checked before the buffer is allocated, so a damaged length cannot ask for more memory than
    // the file's size.
    if (length > size_ - position_ - 4) return std::nullopt;
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(length));
    if (readAt(fd_, payload.data(), payload.size(), position_ + 4) != payload.size()) return std::nullopt;
    // Moved before decoding, so the next call goes on with the following record whatever decode
    // returns.
    position_ += 4 + length;
    return VizWireFrame::decode(payload);
}

// The stamps win when they span a positive time; otherwise the frame count is used, so 300 frames
// at 60 per second give 5 s. With neither, the result is 0.
double VizRecordingFile::Reader::durationSeconds(double fallbackFrameRate) const {
    if (capturedSpanSeconds_ && *capturedSpanSeconds_ > 0.0) return *capturedSpanSeconds_;
    if (frameCount_ > 0 && fallbackFrameRate > 0.0)
        return static_cast<double>(frameCount_) / fallbackFrameRate;
    return 0.0;
}

} // namespace OrvaneKit
