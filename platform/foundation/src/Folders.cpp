/*
 * Finds the folders the program works in and creates folders on request. Each lookup tries an
 * environment variable first and then falls back, mostly to a place under the home folder. The
 * paths come back without being created or checked on disk; when no home can be found, the caller
 * gets a `FolderPath` with an empty path and a message. Nothing is cached, so a changed
 * environment shows on the next call.
 */
#include "foundation/Folders.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace foundation {

namespace fs = std::filesystem;

namespace {

// An environment value that names an absolute path; relative or empty values are ignored, as
// the XDG rules ask.
std::optional<std::string> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::string(value);
}

// `getpwuid_r` answers ERANGE when the buffer is too small for the entry, so the buffer doubles
// and the call repeats until the size reaches 1 MiB; from 16384 bytes that takes at most six
// doublings. A missing entry or a relative home gives none.
std::optional<std::string> homeFromPasswordDatabase() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
    // Copied because `pw_dir` points into `buffer`, which is gone after the return.
    return std::string(found->pw_dir);
}

FolderPath failure(std::string message) { return FolderPath{{}, std::move(message)}; }

// `$<variable>/Mirelume`, else `<home>/<fallback>/Mirelume`.
FolderPath productFolder(const char* variable, const char* fallback) {
    if (auto base = absoluteFromEnvironment(variable))
        return FolderPath{fs::path(*base) / Folders::kProductFolder, {}};
    FolderPath home = Folders::home();
    if (!home) return home;
    return FolderPath{home.path / fallback / Folders::kProductFolder, {}};
}

fs::path configHome(const fs::path& home) {
    if (auto base = absoluteFromEnvironment("XDG_CONFIG_HOME")) return fs::path(*base);
    return home / ".config";
}

// The documents entry of `user-dirs.dirs`: a line `XDG_DOCUMENTS_DIR="$HOME/Documents"` whose value
// is either absolute or relative to the home folder written as "$HOME".
std::optional<fs::path> documentsFromUserDirs(const fs::path& home) {
    std::ifstream in(configHome(home) / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            const std::string rest = value.substr(5);
            if (rest.empty()) return home;
            // The leading slash has to go: joining an absolute path would discard `home` and give
            // "/Documents" instead of "<home>/Documents".
            if (rest.front() == '/') return home / rest.substr(1);
            // Something like "$HOMEWORK/x" names another variable, so the line is passed over and
            // a later one may still match.
            continue;
        }
        if (!value.empty() && value.front() == '/') return fs::path(value);
    }
    return std::nullopt;
}

} // namespace

FolderPath Folders::home() {
    if (auto home = absoluteFromEnvironment("HOME")) return FolderPath{fs::path(*home), {}};
    if (auto home = homeFromPasswordDatabase()) return FolderPath{fs::path(*home), {}};
    return failure("no home folder: HOME is not set and the user has no home in the password database");
}

FolderPath Folders::config() { return productFolder("XDG_CONFIG_HOME", ".config"); }

FolderPath Folders::data() { return productFolder("XDG_DATA_HOME", ".local/share"); }

FolderPath Folders::cache() { return productFolder("XDG_CACHE_HOME", ".cache"); }

FolderPath Folders::documents() {
    if (auto documents = absoluteFromEnvironment("XDG_DOCUMENTS_DIR"))
        return FolderPath{fs::path(*documents), {}};
    FolderPath home = Folders::home();
    if (!home) return home;
    if (auto documents = documentsFromUserDirs(home.path)) return FolderPath{*documents, {}};
    return FolderPath{home.path / "Documents", {}};
}

std::string Folders::temporary() {
    // Trailing slashes are dropped so that exactly one ends the result: "/var/tmp//" becomes
    // "/var/tmp/", and "/" stays "/".
    std::string folder = absoluteFromEnvironment("TMPDIR").value_or("/tmp");
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    folder.push_back('/');
    return folder;
}

bool Folders::create(const fs::path& folder, std::string* error) {
    std::error_code ec;
    if (folder.empty()) {
        if (error) *error = "no folder given";
        return false;
    }
    fs::create_directories(folder, ec);
    // A folder that already exists counts as success; the second test turns down a path where
    // something other than a folder stands.
    if (!ec && fs::is_directory(folder, ec)) return true;
    if (error) *error = "cannot create " + folder.string() + ": " + (ec ? ec.message() : "not a folder");
    return false;
}

} // namespace foundation
