#pragma once
// The user's own sounds: one indented patch document per file, "<sanitised name>.json", in one
// folder. Every operation asks for the folder again (nothing is cached) and creates it when it is
// missing. Synchronous, on the caller's thread, no locks.
#include "OrvaneKit/KitError.h"
#include "OrvaneKit/OrvanePresetParams.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace OrvaneKit {

class OrvanePresetStore {
public:
    using DirectoryProvider = std::function<Expected<std::filesystem::path>()>;

    // Without a provider the folder is "OrvanePresets" in the user's documents folder.
    explicit OrvanePresetStore(DirectoryProvider directoryProvider = {});

    const DirectoryProvider& directoryOverride() const { return directoryOverride_; }

    Expected<std::filesystem::path> presetsDirectory() const;

    // The indented document with sorted keys, as the files hold it.
    static Expected<std::string> encode(const OrvanePresetParams& params);
    static Expected<OrvanePresetParams> decode(std::string_view bytes);

    // Written atomically: an earlier file of that name stays whole when the write fails. A link is
    // written through to its target and stays a link; an existing file keeps its permissions.
    Expected<std::filesystem::path> save(const OrvanePresetParams& params, std::string_view name) const;
    // The largest preset file read: far above any sound (a long custom Scala text included), far
    // below what could strain memory.
    static constexpr std::size_t kMaxFileBytes = 1'048'576;

    // notFound (layer presetStore) when no file has that name. A file that cannot be used fails
    // with the reason as the end of a sentence ("it is a named pipe", "it is larger than …",
    // "it is not a sound document (…)"): systemCall for the file, jsonReader for its contents.
    // Never opens anything but a regular file (links to one are followed) and never waits.
    // `ignoredKeys`, when given, receives the keys the document held in a form that could not be
    // taken (OrvanePresetParams::decode).
    Expected<OrvanePresetParams> load(std::string_view name,
                                      std::vector<std::string>* ignoredKeys = nullptr) const;
    // The stored names, ordered without regard to case; every failure gives an empty list.
    std::vector<std::string> list() const;
    // The same names, or the failure that kept the folder from being listed. Give only a
    // successful listing to OrvaneFavoritesStore::pruneStaleUserSounds: an empty list from a
    // folder that could not be read would forget every user favourite.
    Expected<std::vector<std::string>> listChecked() const;
    // Deletes the preset's file; a missing file is no error.
    Expected<std::monostate> remove(std::string_view name) const;

    // The file name stem of a preset name: the nine characters / \ : * ? " < > | and NUL each
    // become "_", white space is trimmed from both ends, and an empty result is "Untitled".
    static std::string sanitize(std::string_view name);

private:
    Expected<std::filesystem::path> fileFor(std::string_view name) const;

    DirectoryProvider directoryOverride_;
};

} // namespace OrvaneKit
