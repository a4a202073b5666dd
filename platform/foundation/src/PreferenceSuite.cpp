/*
 * Keeps suites of JSON preferences in memory and, where a suite has a file, saves changes by
 * merging them into what the file holds at that moment. Suites opened by path are shared through
 * one process-wide registry, so equal paths give the same object and the same mutex. A change goes
 * to values_ for readers and to unsaved_ for the writer; unsaved_ is emptied only after the file
 * has been replaced. Methods ending in Locked expect the caller to hold mutex_, and code that
 * needs both locks takes the registry's first.
 */
#include "foundation/PreferenceSuite.h"

#include "foundation/Folders.h"
#include "foundation/MainQueue.h"
#include "foundation/UserFile.h"
#include "FileDescriptor.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Preference files are small; anything larger is not ours and is treated as unreadable.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
// Deeper nesting than any preference needs is treated as unreadable, so a hostile file cannot make
// later writes recurse without bound.
constexpr int kMaxDepth = 64;

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

using detail::FileDescriptor;

// The last two differ in what a write may do: unreadable contents can be copied aside and then
// replaced, while failed must stop the write.
enum class FileState { missing, object, unreadable, failed };

struct FileContents {
    FileState state = FileState::missing;
    json object;
    std::string error;
};

FileContents readSuiteFile(const fs::path& file) {
    FileContents result;
    UserFileRead stored = UserFile::read(file, kMaxFileBytes);
    switch (stored.state) {
        case UserFileRead::State::missing:
            return result;
        case UserFileRead::State::tooLarge:
            result.state = FileState::unreadable;
            return result;
        case UserFileRead::State::notRegular:
        case UserFileRead::State::unreadable:
            // Nothing can be kept aside of what cannot be read, so nothing may replace it either.
            result.state = FileState::failed;
            result.error = "cannot use " + file.string() + ": " + stored.problem;
            return result;
        case UserFileRead::State::read:
            break;
    }
    if (stored.bytes.empty())
        return result; // an empty file holds no preferences and nothing worth keeping aside
    bool tooDeep = false;
    // (A number beyond the range of a double is a parse error too, so no infinity is ever read.)
    const json::parser_callback_t watchDepth = [&tooDeep](int depth, json::parse_event_t, json&) {
        // The flag stays set once raised, so the rest of the input is discarded instead of being
        // built.
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    json parsed = json::parse(stored.bytes, watchDepth, /*allow_exceptions=*/false);
    // Valid JSON without keys at the top, such as [1, 2], counts as unreadable too.
    if (tooDeep || parsed.is_discarded() || !parsed.is_object()) {
        result.state = FileState::unreadable;
        return result;
    }
    result.state = FileState::object;
    result.object = std::move(parsed);
    return result;
}

// JSON has no form for NaN or infinity, and the library would write them as null, so a stored
// number would come back as something else. Looks into arrays and objects at every level.
bool allNumbersFinite(const json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value)
            if (!allNumbersFinite(element)) return false;
    }
    return true;
}

// Unsigned is tested first because is_number_integer is also true for unsigned values, and a large
// one would turn negative in the cast. 9223372036854775807 passes, 9223372036854775808 gives
// nullopt, and so does a float such as 3.0.
std::optional<std::int64_t> asInteger(const json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Holds strong references, so a registered suite lives until the process ends. Touch it only with
// registryMutex held.
std::map<std::string, std::shared_ptr<PreferenceSuite>>& registry() {
    static std::map<std::string, std::shared_ptr<PreferenceSuite>> suites;
    return suites;
}

} // namespace

// The name becomes a single path component in open: a slash would lead into another folder, and a
// NUL would cut the path short at the system call.
bool PreferenceSuite::isValidName(std::string_view name) noexcept {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::shared_ptr<PreferenceSuite> PreferenceSuite::open(std::string_view name) {
    if (!isValidName(name)) return nullptr;
    const FolderPath folder = Folders::config();
    if (!folder) return nullptr;
    return openFile(folder.path / (std::string(name) + ".json"));
}

// Falls back to a shared suite in memory when there is no usable config folder, so callers need no
// null check. The registry lock is taken only after open has returned, because open locks the same
// non-recursive mutex.
std::shared_ptr<PreferenceSuite> PreferenceSuite::standard() {
    if (auto suite = open(kStandardSuite)) return suite;
    std::lock_guard lock(registryMutex());
    auto& slot = registry()[std::string("memory:") + kStandardSuite];
    if (!slot) slot = std::shared_ptr<PreferenceSuite>(new PreferenceSuite(kStandardSuite, fs::path()));
    return slot;
}

std::shared_ptr<PreferenceSuite> PreferenceSuite::openFile(const fs::path& file) {
    if (!file.has_filename()) return nullptr;
    std::error_code ec;
    // Normalizing is purely textual: /a/./b.json and /a/b.json share a suite, but a link and its
    // target get one each.
    const fs::path absolute = fs::absolute(file, ec).lexically_normal();
    if (ec) return nullptr;
    std::lock_guard lock(registryMutex());
    auto& slot = registry()[absolute.string()];
    // Loading happens with the registry still locked, so a second caller for the same path waits
    // and never sees a suite that is not yet filled.
    if (!slot) {
        std::string name = absolute.stem().string();
        slot = std::shared_ptr<PreferenceSuite>(new PreferenceSuite(std::move(name), absolute));
        std::lock_guard suiteLock(slot->mutex_);
        slot->loadLocked();
    }
    return slot;
}

// Not registered: two calls with the same name give two independent suites. The empty path marks a
// suite that is never written.
std::shared_ptr<PreferenceSuite> PreferenceSuite::inMemory(std::string name) {
    return std::shared_ptr<PreferenceSuite>(new PreferenceSuite(std::move(name), fs::path()));
}

PreferenceSuite::PreferenceSuite(std::string name, fs::path file)
    : name_(std::move(name)), file_(std::move(file)) {}

PreferenceSuite::~PreferenceSuite() {
    // Values stored with setSoon still reach the file when the suite goes (the process's end),
    // unless its folder went first: a folder removed meanwhile is not made again at the exit.
    try {
        std::lock_guard lock(mutex_);
        std::error_code ec;
        if (!file_.empty() && !unsaved_.empty() && fs::is_directory(file_.parent_path(), ec)) persistLocked();
    } catch (...) {
    }
}

// Changes not yet written are laid over the file's values, where an empty optional stands for a
// removal. With {"a":1,"b":2} on disk, a set to 5 and b removed, values_ becomes {"a":5}. If the
// file cannot be used, only the unsaved changes remain visible.
void PreferenceSuite::loadLocked() {
    if (file_.empty()) return;
    FileContents contents = readSuiteFile(file_);
    if (contents.state == FileState::failed) lastError_ = contents.error;
    values_ = contents.state == FileState::object ? std::move(contents.object) : json::object();
    for (const auto& [key, value] : unsaved_) {
        if (value)
            values_[key] = *value;
        else
            values_.erase(key);
    }
}

void PreferenceSuite::reload() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

// Needs a non-empty file_. Every return of false leaves values_ and unsaved_ as they were, so a
// later write tries the same changes again.
bool PreferenceSuite::persistLocked() {
    std::string error;
    if (!Folders::create(file_.parent_path(), &error)) {
        lastError_ = error;
        return false;
    }
    // The advisory lock lives on a file of its own: the suite file is replaced by rename, and a lock
    // on a replaced file would guard nothing.
    const std::string lockPath = file_.string() + ".lock";
    FileDescriptor lockFd(
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
    if (lockFd.get() < 0) {
        lastError_ = errnoText("cannot open " + lockPath);
        return false;
    }
    int locked;
    // A signal can interrupt the wait, which is then resumed. mutex_ stays held meanwhile, so
    // readers of this suite wait as well.
    while ((locked = ::flock(lockFd.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        lastError_ = errnoText("cannot lock " + lockPath);
        return false;
    }

    // Re-read under the lock, so another process's keys written since our last look survive.
    FileContents contents = readSuiteFile(file_);
    if (contents.state == FileState::failed) {
        lastError_ = contents.error;
        return false;
    }
    // A copy rather than a move: through a link the copy keeps the target's bytes and the write
    // below still reaches the target, so the link stays.
    if (contents.state == FileState::unreadable && !UserFile::keepCopy(file_, &error)) {
        lastError_ = error;
        return false;
    }
    // The file's present contents are the base, not values_: if another process added c while b is
    // unsaved here, both are written, and a key it removed stays removed.
    json merged = contents.state == FileState::object ? std::move(contents.object) : json::object();
    for (const auto& [key, value] : unsaved_) {
        if (value)
            merged[key] = *value;
        else
            merged.erase(key);
    }
    // The replace handler puts U+FFFD where a string is not valid UTF-8; the default handler would
    // throw. values_ keeps the original bytes until the file is read again.
    const std::string text = merged.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    // Preferences are the user's own business: a new suite file is private.
    if (!UserFile::replace(file_, text, &error, 0600)) {
        lastError_ = error;
        return false;
    }
    values_ = std::move(merged);
    unsaved_.clear();
    lastError_.clear();
    return true;
}

// A number that is not finite is refused before anything changes. A false from the write is
// different: the new value is already visible to readers and stays in unsaved_.
bool PreferenceSuite::change(std::string_view key, std::optional<json> value) {
    if (value && !allNumbersFinite(*value)) return false;
    std::lock_guard lock(mutex_);
    const std::string k(key);
    if (value)
        values_[k] = *value;
    else
        values_.erase(k);
    if (file_.empty()) return true;
    unsaved_[k] = std::move(value);
    return persistLocked();
}

bool PreferenceSuite::set(std::string_view key, json value) { return change(key, std::move(value)); }

// True means the value was accepted, not that it is on disk; a later write failure shows only in
// lastError and hasPendingWrites. Any write of this suite before the delay ends takes the value
// along.
bool PreferenceSuite::setSoon(std::string_view key, json value) {
    if (!allNumbersFinite(value)) return false;
    std::lock_guard lock(mutex_);
    const std::string k(key);
    values_[k] = value;
    if (file_.empty()) return true;
    unsaved_[k] = std::move(value);
    scheduleFlushLocked();
    return true;
}

// The posted closure owns the ticket and pendingWrite_ only watches it, so a burst of changes
// posts one flush, timed from the first of them. The weak pointer keeps a waiting flush from
// prolonging the suite's life.
void PreferenceSuite::scheduleFlushLocked() {
    if (!pendingWrite_.expired()) return;
    auto ticket = std::make_shared<char>(0);
    pendingWrite_ = ticket;
    std::weak_ptr<PreferenceSuite> weak = weak_from_this();
    MainQueue::main().postAfter(kWriteBehindSeconds, [weak, ticket] {
        if (const auto self = weak.lock()) self->flush();
    });
}

bool PreferenceSuite::flush() {
    std::lock_guard lock(mutex_);
    // Reset before writing: the running closure still holds its ticket, and a setSoon arriving
    // just after the unlock would otherwise find a flush pending and post none.
    pendingWrite_.reset();
    if (file_.empty() || unsaved_.empty()) return true;
    return persistLocked();
}

// The pointers are copied first so that slow writes do not hold up callers opening other suites.
void PreferenceSuite::flushAll() {
    std::vector<std::shared_ptr<PreferenceSuite>> suites;
    {
        std::lock_guard lock(registryMutex());
        for (const auto& [path, suite] : registry())
            if (suite) suites.push_back(suite);
    }
    for (const auto& suite : suites) suite->flush();
}

// Also true after a failed write, until one succeeds.
bool PreferenceSuite::hasPendingWrites() const {
    std::lock_guard lock(mutex_);
    return !unsaved_.empty();
}

bool PreferenceSuite::remove(std::string_view key) { return change(key, std::nullopt); }

// A successful write clears the text; a successful reload does not.
std::string PreferenceSuite::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

// Returns a copy, since a reference would be used outside the lock. A stored JSON null comes back
// as a null value, not as nullopt.
std::optional<json> PreferenceSuite::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return *it;
}

bool PreferenceSuite::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(std::string(key));
}

json PreferenceSuite::snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

// No conversion is made: a stored 1 or "true" gives nullopt, just like a missing key.
std::optional<bool> PreferenceSuite::boolean(std::string_view key) const {
    const auto v = value(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::int64_t> PreferenceSuite::integer(std::string_view key) const {
    const auto v = value(key);
    return v ? asInteger(*v) : std::nullopt;
}

// Integers are accepted too, so a stored 3 reads as 3.0.
std::optional<double> PreferenceSuite::real(std::string_view key) const {
    const auto v = value(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::string> PreferenceSuite::string(std::string_view key) const {
    const auto v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// All or nothing: [1, 2.5] gives nullopt instead of a shortened list, while [] gives an empty
// vector.
std::optional<std::vector<std::int64_t>> PreferenceSuite::integers(std::string_view key) const {
    const auto v = value(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::int64_t> out;
    out.reserve(v->size());
    for (const auto& element : *v) {
        const auto i = asInteger(element);
        if (!i) return std::nullopt;
        out.push_back(*i);
    }
    return out;
}

// One element that is not a string makes the whole result nullopt.
std::optional<std::vector<std::string>> PreferenceSuite::strings(std::string_view key) const {
    const auto v = value(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const auto& element : *v) {
        if (!element.is_string()) return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

} // namespace foundation
