#pragma once
// Where takes live and how they are named and purged. A take is three files sharing the base name
// "take-" + an upper-case UUID: "<base>.caf" (audio), "<base>.vizrec" (telemetry) and
// "<base>.clockanchor". The purge removes whatever in a take folder was last modified more than
// `maxAge` before now, through a small file-system service that tests can replace.
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "OrvaneKit/KitError.h"

namespace OrvaneKit {

// What the purge needs of the file system.
class TakeFileSystem {
public:
    struct Entry {
        std::filesystem::path url;
        // Content modification time of the entry itself (a link's own time); none when unreadable.
        std::optional<std::chrono::system_clock::time_point> modified;
    };
    virtual ~TakeFileSystem() = default;
    // The folder's direct entries, hidden ones included, in listing order; none when it cannot be
    // listed.
    virtual std::optional<std::vector<Entry>> list(const std::filesystem::path& folder) = 0;
    // Removes an entry (a folder with its content, a link as a link); false when it cannot.
    virtual bool remove(const std::filesystem::path& url) = 0;

    // The real file system.
    static TakeFileSystem& standard();
};

class RecordingStore {
public:
    struct TakeURLs {
        std::filesystem::path audioFileURL;
        std::filesystem::path telemetryFileURL;
        bool operator==(const TakeURLs&) const = default;
    };

    static constexpr double defaultMaxAgeSeconds = 604800.0; // 7 days

    // The kit's default take folder: `$XDG_CACHE_HOME/Mirelume/PerformanceRecordings`.
    static Expected<std::filesystem::path> stagingDirectoryURL();
    // The editor's take folder: `$XDG_DATA_HOME/Mirelume/Recordings`.
    static Expected<std::filesystem::path> editorTakeDirectoryURL();

    // Creates the default folder (with its parents) and names a new take in it; no file is made.
    static Expected<TakeURLs> makeNewTakeURLs();
    // The same in a given folder.
    static Expected<TakeURLs> makeTakeURLs(const std::filesystem::path& folder);

    // Removes the audio file, the telemetry file and the audio file's anchor, in this order;
    // failures are ignored.
    static void cleanupTake(const std::filesystem::path& audioFileURL,
                            const std::filesystem::path& telemetryFileURL);

    // Of (url, modification time) pairs, the urls strictly older than maxAge seconds, in order.
    static std::vector<std::filesystem::path> staleURLs(
        std::span<const std::pair<std::filesystem::path, std::chrono::system_clock::time_point>> entries,
        std::chrono::system_clock::time_point now, double maxAgeSeconds);

    // Removes the folder's stale entries and returns those removed, in listing order. Entries
    // without a readable time and removals that fail are skipped; an unlistable folder gives an
    // empty list (and nothing is created).
    static std::vector<std::filesystem::path> purgeStaleTakes(std::chrono::system_clock::time_point now,
                                                              double maxAgeSeconds,
                                                              TakeFileSystem& fileSystem,
                                                              const std::filesystem::path& directoryURL);
};

} // namespace OrvaneKit
