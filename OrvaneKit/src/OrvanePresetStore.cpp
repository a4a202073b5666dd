/*
 * Keeps sounds as JSON files in one folder, with one file per preset name. Saving, loading and
 * removing go through fileFor, which finds the folder and turns the name into a file name, so the
 * three agree on the path. The text itself is produced and read by OrvanePresetParams. Nothing is
 * cached: each call looks at the disk again, and problems come back as failure values with the
 * layer they came from.
 */
#include "OrvaneKit/OrvanePresetStore.h"

#include "UnicodeText.h"

#include <foundation/Folders.h>
#include <foundation/UserFile.h>

#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace OrvaneKit {

namespace fs = std::filesystem;

namespace {

// Takes the error number as an argument, so errno may change while the message is put together.
// The number is also stored beside the text.
Failure systemFailure(const std::string& what, int error) {
    return kitFailure(KitError::Layer::systemCall, what + ": " + std::strerror(error), error);
}

// Creates missing parent folders as well. A folder that already exists is not an error, so this
// can run before each access.
Expected<fs::path> ensureFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return systemFailure("cannot create " + folder.string(), ec.value());
    }
    return folder;
}

} // namespace

OrvanePresetStore::OrvanePresetStore(DirectoryProvider directoryProvider)
    : directoryOverride_(std::move(directoryProvider)) {}

// A provider given to the constructor takes precedence over the documents folder, and its failure
// is passed on without trying another place. The folder is created on demand, so even listing or
// loading makes it exist.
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

// Turns a name into a usable file name. Different names can lead to the same file: "a/b" and "a:b"
// both become "a_b".
std::string OrvanePresetStore::sanitize(std::string_view name) {
    std::string replaced(name);
    // Working byte by byte does not damage UTF-8 text, because the bytes of a multi-byte character
    // are all above the ASCII range.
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
    // The view refers into replaced, so the result is copied into a new string before returning. A
    // name made only of white space becomes "Untitled".
    const std::string_view trimmed = unicode_text::trimWhiteSpace(replaced);
    return trimmed.empty() ? std::string("Untitled") : std::string(trimmed);
}

Expected<fs::path> OrvanePresetStore::fileFor(std::string_view name) const {
    auto folder = presetsDirectory();
    if (!folder) {
        return folder;
    }
    // The ending is appended as text, because replace_extension would cut a name such as "v1.2" to
    // "v1.json".
    return *folder / (sanitize(name) + ".json");
}

Expected<fs::path> OrvanePresetStore::save(const OrvanePresetParams& params, std::string_view name) const {
    auto file = fileFor(name);
    if (!file) {
        return file;
    }
    // Encoding comes before any write, so a patch that cannot be encoded leaves an existing file
    // of that name as it was.
    auto bytes = encode(params);
    if (!bytes) {
        return Failure{bytes.error()};
    }
    // Through a link to its target, keeping the file's permissions (a new file gets the user's
    // umask): a preset kept in a dotfiles folder stays linked and as shared as the user made it.
    std::string error;
    if (!foundation::UserFile::replace(*file, *bytes, &error)) {
        return kitFailure(KitError::Layer::systemCall, error);
    }
    return file;
}

Expected<OrvanePresetParams> OrvanePresetStore::load(std::string_view name,
                                                     std::vector<std::string>* ignoredKeys) const {
    // Cleared here as well as in decode, since a failure before decoding would otherwise leave the
    // keys of an earlier call.
    if (ignoredKeys) {
        ignoredKeys->clear();
    }
    auto file = fileFor(name);
    if (!file) {
        return Failure{file.error()};
    }
    // Only a regular file of a size a sound can have, opened without waiting: a named pipe, a link
    // to a device or a huge file among the presets must not hang or exhaust the browser.
    foundation::UserFileRead read = foundation::UserFile::read(*file, kMaxFileBytes);
    // Only the read state continues below. A missing file gets its own code, notFound, so callers
    // can tell it from a file that exists but cannot be used.
    switch (read.state) {
        case foundation::UserFileRead::State::read:
            break;
        case foundation::UserFileRead::State::missing:
            return Failure{KitError{KitError::Layer::presetStore, "no preset named " + sanitize(name), 0,
                                    OrvanePresetError::notFound}};
        case foundation::UserFileRead::State::tooLarge:
        case foundation::UserFileRead::State::notRegular:
        case foundation::UserFileRead::State::unreadable:
            return kitFailure(KitError::Layer::systemCall, read.problem);
    }
    auto params = OrvanePresetParams::decode(read.bytes, ignoredKeys);
    if (!params) {
        return kitFailure(KitError::Layer::jsonReader,
                          "it is not a sound document (" + params.error().message + ")");
    }
    return params;
}

Expected<std::vector<std::string>> OrvanePresetStore::listChecked() const {
    auto folder = presetsDirectory();
    if (!folder) {
        return Failure{folder.error()};
    }
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(*folder, ec);
    // The loop uses increment with an error code, because ++ would throw. An error ends the loop
    // early, so ec is checked again afterwards and a partial list is not returned.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& entry = it->path();
        // The comparison is exact, so a file ending in ".JSON" is not listed. Only the last ending
        // is removed: "Pad.v2.json" appears as "Pad.v2".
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

// A failure looks the same as an empty folder here; callers that must tell them apart use
// listChecked.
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
    // Removing a preset that does not exist sets no error and therefore counts as success. If the
    // entry is a symbolic link, the link is deleted and its target stays.
    fs::remove(*file, ec);
    if (ec) {
        return systemFailure("cannot delete " + file->string(), ec.value());
    }
    return std::monostate{};
}

} // namespace OrvaneKit
