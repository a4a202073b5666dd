#pragma once
// The telemetry take file: a 10-byte header (format version, fixed skin hint, start wall time as a
// little-endian double), then one record per drawn frame: a little-endian unsigned 32-bit payload
// length and the payload, one encoded VizWireFrame. No count, index or checksum: a file ends on a
// record boundary, and a file cut anywhere (a crash, a full disk) stays readable up to its last
// whole record.
//
// Take files are kept and shared, so the reader treats every byte as untrusted: a length is
// checked against what the file holds before anything is read or allocated for it.
//
// A writer and a reader each belong to one thread (or serial queue) at a time. Files: never on
// the audio thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "OrvaneKit/viz/VizWireFrame.h"
#include "OrvaneKit/viz/WireSkinCode.h"

namespace OrvaneKit {

struct VizRecordingFileError {
    enum class Case {
        cannotOpenForWriting,     // url
        cannotOpenForReading,     // url
        unsupportedFormatVersion, // found
        writerAlreadyClosed,
        headerWriteFailed,
        truncatedHeader,
        corruptHeader,
    };
    Case kind = Case::corruptHeader;
    std::filesystem::path url; // only for the two open cases
    std::uint8_t found = 0;    // only for unsupportedFormatVersion

    static VizRecordingFileError cannotOpenForWriting(std::filesystem::path url) {
        return {Case::cannotOpenForWriting, std::move(url), 0};
    }
    static VizRecordingFileError cannotOpenForReading(std::filesystem::path url) {
        return {Case::cannotOpenForReading, std::move(url), 0};
    }
    static VizRecordingFileError unsupportedFormatVersion(std::uint8_t found) {
        return {Case::unsupportedFormatVersion, {}, found};
    }
    static VizRecordingFileError of(Case kind) { return {kind, {}, 0}; }

    bool operator==(const VizRecordingFileError&) const = default;

    // The case and its payload: "cannotOpenForWriting (/path)", "unsupportedFormatVersion (found 5)",
    // "truncatedHeader".
    std::string description() const;
};

// What a failed append or close reports: `writerAlreadyClosed`, or the system's error.
struct VizRecordingWriteError {
    std::optional<VizRecordingFileError> fileError;
    int systemError = 0; // errno
    bool operator==(const VizRecordingWriteError&) const = default;
    std::string description() const;
};

// A value or the error that stopped it.
template <class T, class E> class TakeResult {
public:
    TakeResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    TakeResult(E error) : state_(std::in_place_index<1>, std::move(error)) {}
    explicit operator bool() const noexcept { return state_.index() == 0; }
    T& value() { return *std::get_if<0>(&state_); }
    const T& value() const { return *std::get_if<0>(&state_); }
    const E& error() const { return *std::get_if<1>(&state_); }

private:
    std::variant<T, E> state_;
};

struct VizRecordingFile {
    static constexpr std::int64_t headerSize = 10;
    static constexpr std::uint8_t noFixedSkinRawValue = 255;
    static constexpr std::uint8_t oldestFormatVersion = 1;
    static constexpr std::uint8_t newestFormatVersion = 4;

    class Writer;
    class Reader;
};

class VizRecordingFile::Writer {
public:
    // Creates the file (replacing one that is there) and writes its header.
    static TakeResult<std::unique_ptr<Writer>, VizRecordingFileError>
    open(const std::filesystem::path& url, double startWallTime, std::uint8_t formatVersion,
         std::optional<WireSkinCode> fixedSkinHint);
    // Closes an open file; a failure to close is ignored here.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // One record, written with one write. When the write fails or comes up short the file is cut
    // back to the end of the last whole record, so every later record stays readable; the frame is
    // lost and the failure returned. Fails with `writerAlreadyClosed` after `close`, writing nothing.
    std::optional<VizRecordingWriteError> append(std::span<const std::uint8_t> payload);
    // Does nothing once closed.
    std::optional<VizRecordingWriteError> close();

    bool isClosed() const { return fd_ < 0; }
    const std::filesystem::path& url() const { return url_; }

private:
    Writer() = default;
    int fd_ = -1;
    std::filesystem::path url_;
    std::uint64_t committedEnd_ = 0; // end of the last whole record
};

class VizRecordingFile::Reader {
public:
    // Opens the file, checks its header (version before skin hint) and scans its records once.
    static TakeResult<std::unique_ptr<Reader>, VizRecordingFileError> open(const std::filesystem::path& url);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::uint8_t formatVersion() const { return formatVersion_; }
    double startWallTime() const { return startWallTime_; }
    std::optional<WireSkinCode> fixedSkinHint() const { return fixedSkinHint_; }
    // Whole records in the file when it was opened.
    std::int64_t frameCount() const { return frameCount_; }
    // Last minus first finite stamp, in double; none with fewer than two records or no stamp.
    std::optional<double> capturedSpanSeconds() const { return capturedSpanSeconds_; }

    // The next record's frame, from the first on; none at the end, at a cut or unreadable record,
    // or for a payload that does not decode (the walk then lies behind it).
    std::optional<VizWireFrame> next();

    // The span when positive, else frameCount / rate for a positive rate, else 0.
    double durationSeconds(double fallbackFrameRate) const;

private:
    Reader() = default;
    int fd_ = -1;
    std::uint64_t size_ = 0;     // the file's size when opened; nothing beyond it is read
    std::uint64_t position_ = 0; // the walk of `next`
    std::uint8_t formatVersion_ = 0;
    double startWallTime_ = 0.0;
    std::optional<WireSkinCode> fixedSkinHint_;
    std::int64_t frameCount_ = 0;
    std::optional<double> capturedSpanSeconds_;
};

} // namespace OrvaneKit
