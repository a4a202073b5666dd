/*
 * Names new recording takes, deletes a take's files and purges old ones from a folder. A take is
 * an audio file and a telemetry file with the same base name, plus the clock anchor whose path is
 * derived from the audio path. Purging lists the folder through a TakeFileSystem, picks the
 * entries that are too old and removes them through the same object, so another implementation can
 * stand in for the disk.
 */
#include "OrvaneKit/recording/RecordingStore.h"

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

#include "OrvaneKit/recording/PerformanceClockAnchor.h"
#include "foundation/Folders.h"
#include "foundation/Uuid.h"

namespace OrvaneKit {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

class RealTakeFileSystem final : public TakeFileSystem {
public:
    std::optional<std::vector<Entry>> list(const fs::path& folder) override {
        // The deleter closes the directory on each way out of the function. A folder that cannot
        // be opened gives nullopt, which differs from the empty list of an empty folder.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir) return std::nullopt;
        std::vector<Entry> entries;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            Entry e{folder / name, std::nullopt};
            // The entry itself: a link is judged by its own time, never by what it points to.
            struct stat info {};
            // If lstat fails, the entry is still listed but has no time, and purgeStaleTakes then
            // leaves it alone.
            if (::lstat(e.url.c_str(), &info) == 0) {
                const auto since = std::chrono::seconds(info.st_mtim.tv_sec) +
                                   std::chrono::nanoseconds(info.st_mtim.tv_nsec);
                e.modified = Clock::time_point(std::chrono::duration_cast<Clock::duration>(since));
            }
            entries.push_back(std::move(e));
        }
        return entries;
    }
    bool remove(const fs::path& url) override {
        std::error_code ec;
        // remove_all removes a link as a link and never descends through one.
        fs::remove_all(url, ec);
        return !ec;
    }
};

Expected<fs::path> productSubfolder(const foundation::FolderPath& product, const char* name) {
    if (!product) return kitFailure(KitError::Layer::directoryProvider, product.error);
    return product.path / name;
}

} // namespace

TakeFileSystem& TakeFileSystem::standard() {
    static RealTakeFileSystem fileSystem;
    return fileSystem;
}

Expected<fs::path> RecordingStore::stagingDirectoryURL() {
    return productSubfolder(foundation::Folders::cache(), "PerformanceRecordings");
}

Expected<fs::path> RecordingStore::editorTakeDirectoryURL() {
    return productSubfolder(foundation::Folders::data(), "Recordings");
}

Expected<RecordingStore::TakeURLs> RecordingStore::makeNewTakeURLs() {
    auto folder = stagingDirectoryURL();
    if (!folder) return Failure{folder.error()};
    return makeTakeURLs(*folder);
}

Expected<RecordingStore::TakeURLs> RecordingStore::makeTakeURLs(const fs::path& folder) {
    std::string error;
    // The folder must exist before the caller opens either file; the files themselves are not
    // created here.
    if (!foundation::Folders::create(folder, &error)) return kitFailure(KitError::Layer::systemCall, error);
    const std::string base = "take-" + foundation::Uuid::random().text();
    return TakeURLs{folder / (base + ".caf"), folder / (base + ".vizrec")};
}

// Each removal is tried whatever happened to the one before, and errors are dropped. A file that
// does not exist is not an error for fs::remove.
void RecordingStore::cleanupTake(const fs::path& audioFileURL, const fs::path& telemetryFileURL) {
    std::error_code ec;
    fs::remove(audioFileURL, ec);
    fs::remove(telemetryFileURL, ec);
    fs::remove(PerformanceClockAnchor::sidecarURL(audioFileURL), ec);
}

std::vector<fs::path>
RecordingStore::staleURLs(std::span<const std::pair<fs::path, Clock::time_point>> entries,
                          Clock::time_point now, double maxAgeSeconds) {
    std::vector<fs::path> stale;
    for (const auto& [url, modified] : entries) {
        const double age = std::chrono::duration<double>(now - modified).count();
        // The comparison is strict, so an entry exactly at the limit stays. A time in the future
        // gives a negative age and stays too, as long as the limit is not negative.
        if (age > maxAgeSeconds) stale.push_back(url);
    }
    return stale;
}

std::vector<fs::path> RecordingStore::purgeStaleTakes(Clock::time_point now, double maxAgeSeconds,
                                                      TakeFileSystem& fileSystem,
                                                      const fs::path& directoryURL) {
    const auto entries = fileSystem.list(directoryURL);
    if (!entries) return {};
    std::vector<std::pair<fs::path, Clock::time_point>> dated;
    for (const auto& entry : *entries)
        if (entry.modified) dated.emplace_back(entry.url, *entry.modified);
    std::vector<fs::path> removed;
    // Only entries that were really removed are reported; one that fails does not stop the rest.
    for (const fs::path& url : staleURLs(dated, now, maxAgeSeconds))
        if (fileSystem.remove(url)) removed.push_back(url);
    return removed;
}

} // namespace OrvaneKit
