#pragma once
// Named preference suites: a JSON object per suite in `<config folder>/<suite name>.json`.
//
// Reads are typed and a value of another type reads as absent, so a hand-edited or foreign value
// never reaches a caller in a shape it does not expect. Writes are visible in the process at once
// and reach the file by atomic replace under an advisory lock, after re-reading the file, so two
// processes writing different keys of one suite both keep theirs. A file that is not a JSON object
// (or is too large) reads as empty and is copied byte for byte to "<name>.json.bad" by the first
// write instead of being lost. Something other than a regular file in its place (a folder, a named
// pipe, a link to a device) or a file that cannot be read is never opened or replaced: the suite
// then reads as empty and its writes fail. A symbolic link stays a link: writes reach its target.
//
// Values that change many times a second (a fader drag) go through `setSoon`: visible at once,
// written to the file coalesced, at most `kWriteBehindSeconds` after the first unwritten change,
// so a drag costs a few file replaces instead of one per step. `flush` and `flushAll` write what
// is pending at once (the editor's close, the application's quit); a suite going away writes it too.
//
// Thread-safe. Never for the audio thread (files, locks, allocation).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class PreferenceSuite : public std::enable_shared_from_this<PreferenceSuite> {
public:
    // The longest a value stored with `setSoon` waits for its file.
    static constexpr double kWriteBehindSeconds = 0.5;

    // The editor's own suite.
    static constexpr const char* kEditorSuite = "com.brackwell.mirelume.desktop";
    // The suite shared by the application group.
    static constexpr const char* kGroupSuite = "group.com.brackwell.mirelume";
    // The standard preferences: one suite named after the application's bundle identifier, shared
    // by the application and the plug-in so that a choice made in one holds in the other.
    static constexpr const char* kStandardSuite = "com.Brackwell.app.Mirelume";

    // The suite of that name in the current config folder, the same object for the same file
    // within a process. Null when the name is not a plain file name (empty, ".", "..", or holding
    // "/" or a NUL) or when there is no config folder; callers then fall back to another store.
    static std::shared_ptr<PreferenceSuite> open(std::string_view name);
    // The standard preferences; never null. Without a config folder they live in memory only.
    static std::shared_ptr<PreferenceSuite> standard();
    // A suite over an explicit file (tests, tools); null for a path without a file name.
    static std::shared_ptr<PreferenceSuite> openFile(const std::filesystem::path& file);
    // A suite that is never stored.
    static std::shared_ptr<PreferenceSuite> inMemory(std::string name);

    static bool isValidName(std::string_view name) noexcept;

    const std::string& name() const noexcept { return name_; }
    // The suite file; empty for a suite kept in memory.
    const std::filesystem::path& file() const noexcept { return file_; }

    std::optional<bool> boolean(std::string_view key) const;
    // A JSON integer that fits in 64 bits; a number with a fraction is absent.
    std::optional<std::int64_t> integer(std::string_view key) const;
    // Any JSON number.
    std::optional<double> real(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    // Arrays whose every element has the type; otherwise absent.
    std::optional<std::vector<std::int64_t>> integers(std::string_view key) const;
    std::optional<std::vector<std::string>> strings(std::string_view key) const;
    // The stored value as it is.
    std::optional<nlohmann::json> value(std::string_view key) const;
    bool contains(std::string_view key) const;
    // A copy of the whole suite.
    nlohmann::json snapshot() const;

    // Stores `value` under `key`. A value holding a non-finite number is refused (false, nothing
    // changes). Otherwise the value is visible at once; the result says whether it also reached the
    // file (see `lastError` when not; the next write tries again).
    bool set(std::string_view key, nlohmann::json value);
    // Stores `value` under `key` for readers in this process at once and leaves the file to a write
    // on the main queue within `kWriteBehindSeconds` (together with everything else pending). False
    // only for a value holding a non-finite number (nothing changes); a failed later write shows in
    // `lastError` and is tried again by the next write.
    bool setSoon(std::string_view key, nlohmann::json value);
    // Writes what is pending now; true when nothing is left unwritten.
    bool flush();
    // `flush` of every suite opened by file in this process.
    static void flushAll();
    // Whether values are waiting for the file.
    bool hasPendingWrites() const;
    // Removes `key`; same result as `set`.
    bool remove(std::string_view key);
    // Reads the file again, keeping writes that have not reached it yet.
    void reload();
    std::string lastError() const;

    ~PreferenceSuite();
    PreferenceSuite(const PreferenceSuite&) = delete;
    PreferenceSuite& operator=(const PreferenceSuite&) = delete;

private:
    PreferenceSuite(std::string name, std::filesystem::path file);

    bool change(std::string_view key, std::optional<nlohmann::json> value);
    void scheduleFlushLocked();
    bool persistLocked();
    void loadLocked();

    const std::string name_;
    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
    // Changes made in this process that have not reached the file yet (none: removed).
    std::map<std::string, std::optional<nlohmann::json>, std::less<>> unsaved_;
    std::string lastError_;
    // Alive while the posted write waits in the queue (its job holds it): a job dropped with its
    // queue lets it expire, and the next change posts a new one.
    std::weak_ptr<void> pendingWrite_;
};

} // namespace foundation
