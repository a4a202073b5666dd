#pragma once
// How an export of a take ends: the finished file in the staging folder, or the failure that
// stopped it. Plain values, so that the export session, which turns them into text for the user,
// needs nothing of the exporter that makes them.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "OrvaneKit/export/ExportAudioPump.h"
#include "OrvaneKit/recording/VizRecordingFile.h"

namespace OrvaneKit {

struct ExportError {
    enum class Case {
        writerFailed,
        cannotOpenTelemetry,
        cannotOpenAudio,
        cannotCreateRenderer,
        cannotCreateWriter
    };
    Case kind = Case::writerFailed;
    std::optional<std::string> writerError; // with writerFailed
    bool operator==(const ExportError&) const = default;
};

// The export was cancelled through its cancellation function: no message for the user.
struct ExportCancelled {
    bool operator==(const ExportCancelled&) const = default;
};

// A file-system or system failure with the system's text.
struct ExportSystemError {
    std::string description;
    bool operator==(const ExportSystemError&) const = default;
};

using ExportFailure = std::variant<ExportError, ExportCancelled, ExportSystemError, VizRecordingFileError,
                                   ExportAudioPump::PumpFailure>;

struct ExportResult {
    std::filesystem::path url; // the finished file, when no failure
    std::optional<ExportFailure> failure;
    explicit operator bool() const { return !failure; }
};

} // namespace OrvaneKit
