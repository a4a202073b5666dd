/*
 * Checks where takes are stored, how their files are named, and how single takes and old leftovers
 * are deleted. The purge tests build real folders, set back the entries' times with age, and
 * compare what purgeStaleTakes returns with what is left on disk. File system errors that are hard
 * to cause for real come from Faulty, which is passed in place of the standard file system. One
 * fixed now serves both the ageing and the purge, so the limits hold to the second.
 */
#include "OrvaneKit/recording/RecordingStore.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

#include "OrvaneKit/recording/PerformanceClockAnchor.h"
#include "TakeTestFolder.h"

using namespace OrvaneKit;
using take_testing::TakeTestFolder;
using take_testing::writeBytes;
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// Seven days in seconds: 7 * 86400.
constexpr double kWeek = 604800.0;

// Sets an entry's own modification time (a link's, not its target's) to `secondsAgo` before `now`.
void age(const fs::path& path, Clock::time_point now, double secondsAgo) {
    const auto when =
        now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secondsAgo));
    // timespec wants whole seconds and the remaining nanoseconds apart, so the seconds are taken
    // out before the rest is converted.
    const auto since = when.time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
    // The first element is the access time and the second the modification time; both get the same
    // value.
    const timespec times[2] = {{secs.count(), nanos.count()}, {secs.count(), nanos.count()}};
    // A fatal failure here leaves only this helper, and the calling test runs on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The real file system, except that chosen entries have no readable date or cannot be removed.
class Faulty final : public TakeFileSystem {
public:
    std::set<fs::path> undated;
    std::set<fs::path> stuck;
    std::optional<std::vector<Entry>> list(const fs::path& folder) override {
        auto entries = TakeFileSystem::standard().list(folder);
        // A failed listing is passed on as it is. Otherwise the entries stay in the list and lose
        // only their date.
        if (entries)
            for (auto& e : *entries)
                if (undated.count(e.url)) e.modified.reset();
        return entries;
    }
    bool remove(const fs::path& url) override {
        // For a stuck path the real removal is never tried, so the file stays on disk and the
        // caller sees a failure.
        return !stuck.count(url) && TakeFileSystem::standard().remove(url);
    }
};

} // namespace

TEST(RecordingStore, NewTakeURLsShareABaseAndCreateNoFile) {
    const auto staging = RecordingStore::stagingDirectoryURL();
    ASSERT_TRUE(staging);
    // Both XDG variables must be set when this test runs, since a path cannot be built from a null
    // pointer.
    EXPECT_EQ(*staging, fs::path(std::getenv("XDG_CACHE_HOME")) / "Mirelume" / "PerformanceRecordings");
    const auto editor = RecordingStore::editorTakeDirectoryURL();
    ASSERT_TRUE(editor);
    EXPECT_EQ(*editor, fs::path(std::getenv("XDG_DATA_HOME")) / "Mirelume" / "Recordings");

    // With the folder gone, the directory check below proves that makeNewTakeURLs creates it.
    fs::remove_all(*staging);
    const auto first = RecordingStore::makeNewTakeURLs();
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_TRUE(fs::is_directory(*staging));
    // The pattern is an upper-case random UUID: the third group starts with the version digit 4,
    // the fourth with 8, 9, A or B.
    const std::regex name("take-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    const auto audio = first->audioFileURL;
    const auto telemetry = first->telemetryFileURL;
    EXPECT_EQ(audio.parent_path(), *staging);
    EXPECT_EQ(telemetry.parent_path(), *staging);
    EXPECT_EQ(audio.extension(), ".caf");
    EXPECT_EQ(telemetry.extension(), ".vizrec");
    EXPECT_TRUE(std::regex_match(audio.stem().string(), name)) << audio;
    // The shared stem is what ties the two files of a take together.
    EXPECT_EQ(audio.stem(), telemetry.stem());
    EXPECT_FALSE(fs::exists(audio));
    EXPECT_FALSE(fs::exists(telemetry));
    const auto second = RecordingStore::makeNewTakeURLs();
    ASSERT_TRUE(second);
    EXPECT_NE(second->audioFileURL.stem(), audio.stem());

    TakeTestFolder folder;
    // A plain file where a parent folder is needed makes creating the directory fail, whatever the
    // user's permissions.
    writeBytes(folder / "plain", {1});
    EXPECT_FALSE(RecordingStore::makeTakeURLs(folder / "plain" / "Recordings"));
}

TEST(RecordingStore, CleanupRemovesTheThreeFilesAndIgnoresMissingOnes) {
    TakeTestFolder folder;
    const auto audio = folder / "take-A.caf";
    const auto telemetry = folder / "take-A.vizrec";
    // The sidecar is not passed to cleanupTake, which has to find it from the audio path. take-B
    // shows that other takes in the folder are left alone.
    for (const auto& p : {audio, telemetry, PerformanceClockAnchor::sidecarURL(audio), folder / "take-B.caf"})
        writeBytes(p, {1});
    RecordingStore::cleanupTake(audio, telemetry);
    EXPECT_FALSE(fs::exists(audio));
    EXPECT_FALSE(fs::exists(telemetry));
    EXPECT_FALSE(fs::exists(folder / "take-A.clockanchor"));
    EXPECT_TRUE(fs::exists(folder / "take-B.caf"));
    RecordingStore::cleanupTake(audio, telemetry); // nothing there: no complaint
}

TEST(RecordingStore, StaleMeansStrictlyOlderThanMaxAge) {
    const auto now = Clock::now();
    const std::vector<std::pair<fs::path, Clock::time_point>> entries{
        {"a", now - std::chrono::seconds(604801)},
        {"b", now - std::chrono::seconds(604800)},
        {"c", now - std::chrono::hours(24 * 8)},
        {"d", now + std::chrono::hours(1)},
    };
    // Entry b is exactly 604800 seconds old and stays, while a is one second older and goes. A
    // date in the future, as in d, is not stale, and the result keeps the input order.
    EXPECT_EQ(RecordingStore::staleURLs(entries, now, kWeek), (std::vector<fs::path>{"a", "c"}));
}

TEST(RecordingStore, ThePurgeRemovesStaleEntriesAndSkipsWhatItCannotJudgeOrRemove) {
    TakeTestFolder folder;
    TakeTestFolder elsewhere;
    const auto dir = folder / "Recordings";
    fs::create_directories(dir / "old-folder" / "inner");
    const auto now = Clock::now();
    struct Row {
        const char* name;
        double ageSeconds;
        bool removed;
    };
    // The first two rows sit on either side of the limit. The undated and stuck entries are 8 days
    // old, so age alone would remove them; only the faults keep them.
    const std::vector<Row> rows{
        {"take-1.caf", 604801.0, true},        {"take-2.caf", 604800.0, false},
        {"take-3.vizrec", 6 * 86400.0, false}, {".hidden", 8 * 86400.0, true},
        {"undated", 8 * 86400.0, false},       {"stuck", 8 * 86400.0, false},
        {"take-4.vizrec", 8 * 86400.0, true},
    };
    for (const Row& row : rows) writeBytes(dir / row.name, {1, 2, 3});
    writeBytes(dir / "old-folder" / "inner" / "file", {1});
    writeBytes(elsewhere / "target", {7});
    fs::create_symlink(elsewhere / "target", dir / "link");
    // Judge a link by its own time: the target is young, the link old.
    for (const Row& row : rows) age(dir / row.name, now, row.ageSeconds);
    // Only the folder's own time is set back. Its contents are still new, yet the whole tree must
    // go. This comes after the folder is filled, because adding an entry renews a folder's time.
    age(dir / "old-folder", now, 8 * 86400.0);
    age(dir / "link", now, 8 * 86400.0);

    Faulty fileSystem;
    fileSystem.undated.insert(dir / "undated");
    fileSystem.stuck.insert(dir / "stuck");
    const auto removed = RecordingStore::purgeStaleTakes(now, kWeek, fileSystem, dir);

    std::set<fs::path> expected{dir / "old-folder", dir / "link"};
    for (const Row& row : rows)
        if (row.removed) expected.insert(dir / row.name);
    // Compared as sets, because the order of a directory listing is not fixed.
    EXPECT_EQ(std::set<fs::path>(removed.begin(), removed.end()), expected);
    // A set would hide a path returned twice, so the count is checked too.
    EXPECT_EQ(removed.size(), expected.size());
    for (const Row& row : rows) EXPECT_EQ(fs::exists(dir / row.name), !row.removed) << row.name;
    EXPECT_FALSE(fs::exists(dir / "old-folder"));
    // symlink_status looks at the link itself, where a plain exists would follow it to the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
    EXPECT_TRUE(fs::exists(elsewhere / "target"));

    const auto missing = folder / "nothing-here";
    // A missing folder is an empty result, and the purge must not create it.
    EXPECT_TRUE(RecordingStore::purgeStaleTakes(now, kWeek, TakeFileSystem::standard(), missing).empty());
    EXPECT_FALSE(fs::exists(missing));
}

TEST(RecordingStore, ThePurgeReturnsRemovedEntriesInListingOrder) {
    TakeTestFolder folder;
    const auto now = Clock::now();
    for (const char* name : {"a", "b", "c", "d"}) {
        writeBytes(folder / name, {1});
        age(folder / name, now, 9 * 86400.0);
    }
    // The order is taken before the purge, since nothing is left to list afterwards, and from the
    // file system itself, which need not list names alphabetically.
    const auto listing = TakeFileSystem::standard().list(folder.path());
    ASSERT_TRUE(listing);
    std::vector<fs::path> order;
    for (const auto& e : *listing) order.push_back(e.url);
    // All four entries are 9 days old, so the result must match the whole listing, element by
    // element.
    EXPECT_EQ(RecordingStore::purgeStaleTakes(now, kWeek, TakeFileSystem::standard(), folder.path()), order);
}
