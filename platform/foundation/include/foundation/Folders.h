#pragma once
// The per-user folders of the product on Linux, after the XDG base-directory rules. The getters only
// build paths; `create` makes a folder with its parents. Without any home folder (no usable `HOME`
// and none in the password database) the getters report an error rather than build a path from
// nothing.
#include <filesystem>
#include <string>

namespace foundation {

struct FolderPath {
    std::filesystem::path path; // absolute; empty on failure
    std::string error;          // empty on success
    explicit operator bool() const noexcept { return error.empty(); }
};

class Folders {
public:
    static constexpr const char* kProductFolder = "Mirelume";

    // The user's home folder: `HOME` when absolute, else the password database's entry.
    static FolderPath home();
    // Settings and preference suites: `$XDG_CONFIG_HOME/Mirelume`, else `~/.config/Mirelume`.
    static FolderPath config();
    // Presets and recordings: `$XDG_DATA_HOME/Mirelume`, else `~/.local/share/Mirelume`.
    static FolderPath data();
    // `$XDG_CACHE_HOME/Mirelume`, else `~/.cache/Mirelume`.
    static FolderPath cache();
    // The user's documents folder: `XDG_DOCUMENTS_DIR` from the environment, else from
    // `user-dirs.dirs` in the config home, else `~/Documents`.
    static FolderPath documents();
    // `TMPDIR` (when absolute) or "/tmp", always ending in exactly one "/", so callers may append a
    // file name directly.
    static std::string temporary();

    // Creates `folder` and every missing parent; false with `error` filled when it cannot.
    static bool create(const std::filesystem::path& folder, std::string* error = nullptr);
};

} // namespace foundation
