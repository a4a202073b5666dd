#include "OrvaneKit/OrvanePresetStore.h"

#include "UnicodeText.h"

#include <foundation/Folders.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvaneKit {

namespace fs = std::filesystem;

namespace {

Failure systemFailure(const std::string& what, int error) {
    return kitFailure(KitError::Layer::systemCall, what + ": " + std::strerror(error), error);
}

Expected<fs::path> ensureFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return systemFailure("cannot create " + folder.string(), ec.value());
    }
    return folder;
}

bool writeAll(int fd, const std::string& bytes, int& error) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a temporary file beside the target (its name never ends in ".json", so a listing never
// shows it), flushes it and renames it over the target; on any failure the temporary file goes.
Expected<std::monostate> writeAtomically(const fs::path& target, const std::string& bytes) {
    // A short fixed name, so a preset name near the file system's length limit still saves.
    std::string pattern = (target.parent_path() / ".preset-save-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return systemFailure("cannot create a temporary file for " + target.string(), errno);
    }
    int error = 0;
    bool ok = writeAll(fd, bytes, error);
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ::rename(pattern.c_str(), target.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(pattern.c_str());
        return systemFailure("cannot write " + target.string(), error);
    }
    return std::monostate{};
}

Expected<std::string> readAll(const fs::path& file, bool& missing) {
    missing = false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return systemFailure("cannot open " + file.string(), errno);
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            return systemFailure("cannot read " + file.string(), error);
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

} // namespace

OrvanePresetStore::OrvanePresetStore(DirectoryProvider directoryProvider)
    : directoryOverride_(std::move(directoryProvider)) {}

Expected<fs::path> OrvanePresetStore::presetsDirectory() const {
    if (directoryOverride_) {
        auto provided = directoryOverride_();
        if (!provided) {
            return provided;
        }
        return ensureFolder(*provided);
    }
    const foundation::FolderPath documents = foundation::Folders::documents();
    if (!documents) {
        return kitFailure(KitError::Layer::directoryProvider, documents.error);
    }
    return ensureFolder(documents.path / "OrvanePresets");
}

Expected<std::string> OrvanePresetStore::encode(const OrvanePresetParams& params) {
    return params.encode(OrvanePresetParams::Form::indented);
}

Expected<OrvanePresetParams> OrvanePresetStore::decode(std::string_view bytes) {
    return OrvanePresetParams::decode(bytes);
}

std::string OrvanePresetStore::sanitize(std::string_view name) {
    std::string replaced(name);
    for (char& c : replaced) {
        switch (c) {
            case '/':
            case '\\':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
            case '\0': // would cut the path short at the system call
                c = '_';
                break;
            default:
                break;
        }
    }
    const std::string_view trimmed = unicode_text::trimWhiteSpace(replaced);
    return trimmed.empty() ? std::string("Untitled") : std::string(trimmed);
}

Expected<fs::path> OrvanePresetStore::fileFor(std::string_view name) const {
    auto folder = presetsDirectory();
    if (!folder) {
        return folder;
    }
    return *folder / (sanitize(name) + ".json");
}

Expected<fs::path> OrvanePresetStore::save(const OrvanePresetParams& params, std::string_view name) const {
    auto file = fileFor(name);
    if (!file) {
        return file;
    }
    auto bytes = encode(params);
    if (!bytes) {
        return Failure{bytes.error()};
    }
    auto written = writeAtomically(*file, *bytes);
    if (!written) {
        return Failure{written.error()};
    }
    return file;
}

Expected<OrvanePresetParams> OrvanePresetStore::load(std::string_view name) const {
    auto file = fileFor(name);
    if (!file) {
        return Failure{file.error()};
    }
    bool missing = false;
    auto bytes = readAll(*file, missing);
    if (!bytes) {
        if (missing) {
            return Failure{KitError{KitError::Layer::presetStore, "no preset named " + sanitize(name), 0,
                                    OrvanePresetError::notFound}};
        }
        return Failure{bytes.error()};
    }
    return decode(*bytes);
}

Expected<std::vector<std::string>> OrvanePresetStore::listChecked() const {
    auto folder = presetsDirectory();
    if (!folder) {
        return Failure{folder.error()};
    }
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(*folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& entry = it->path();
        if (entry.extension() == ".json") {
            names.push_back(entry.stem().string());
        }
    }
    if (ec) {
        return systemFailure("cannot list " + folder->string(), ec.value());
    }
    unicode_text::sortForDisplay(names);
    return names;
}

std::vector<std::string> OrvanePresetStore::list() const {
    auto names = listChecked();
    return names ? std::move(*names) : std::vector<std::string>{};
}

Expected<std::monostate> OrvanePresetStore::remove(std::string_view name) const {
    auto file = fileFor(name);
    if (!file) {
        return Failure{file.error()};
    }
    std::error_code ec;
    fs::remove(*file, ec);
    if (ec) {
        return systemFailure("cannot delete " + file->string(), ec.value());
    }
    return std::monostate{};
}

} // namespace OrvaneKit
