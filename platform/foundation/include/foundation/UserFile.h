#pragma once
// A file in the user's folders that the user (or a dotfiles tool, or a damaged disk) may have
// replaced with anything: a folder, a named pipe, a link to a device, a huge or unreadable file.
//
// Reading looks at the type before opening and opens only a regular file (after following links),
// without blocking, and reads at most a given number of bytes: nothing the user put there can hang
// the caller or exhaust its memory. A file that cannot be used is kept as a byte-identical copy
// beside it before anything replaces it. Writing replaces the contents atomically (a temporary file
// beside the target, then a rename) and goes through a symbolic link to its target, so the link
// stays a link.
//
// Never for the audio thread (files, allocation).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

struct UserFileRead {
    enum class State {
        missing,    // nothing at the path, or a link to nothing
        read,       // a regular file; `bytes` holds all of it
        tooLarge,   // a regular file above the limit; nothing was read
        notRegular, // a folder, named pipe, device or socket; never opened
        unreadable, // it cannot be opened or read (permissions, a loop of links, an I/O error)
    };
    State state = State::missing;
    std::string bytes;
    // Why the file cannot be used, as the end of a sentence for the user ("it is a named pipe");
    // empty for `missing` and `read`.
    std::string problem;
};

class UserFile {
public:
    // The file at `path`, following links, when it is a regular file of at most `maxBytes` bytes.
    static UserFileRead read(const std::filesystem::path& path, std::size_t maxBytes);

    // Copies the regular file at `path` (following links) byte for byte to the first free one of
    // "<path>.bad", "<path>.bad.2", … "<path>.bad.99" beside `path`, so an earlier copy is never
    // overwritten. The copy's path, or nullopt with `error` filled (nothing is left behind then).
    static std::optional<std::filesystem::path> keepCopy(const std::filesystem::path& path,
                                                         std::string* error = nullptr);

    // Where a write of `path` lands: `path` itself, or the last file of its chain of links (which
    // need not exist yet). Nullopt with `error` filled for a loop of links or an unreadable link.
    static std::optional<std::filesystem::path> target(const std::filesystem::path& path,
                                                       std::string* error = nullptr);

    // Replaces the contents of the file at `path` (through links) with `contents`: readers see the
    // old or the new contents, never a part. An existing target keeps its permission bits; a new one
    // gets `newFileMode` less the process's umask. A target that exists but is not a regular file is
    // left alone and the write fails. False with `error` filled when any step fails; the target is
    // then unchanged and no temporary file stays.
    static bool replace(const std::filesystem::path& path, std::string_view contents,
                        std::string* error = nullptr, unsigned newFileMode = 0666);
};

} // namespace foundation
