#include "foundation/UserFile.h"
#include "FileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace foundation {

namespace fs = std::filesystem;

namespace {

// Deeper chains of links than this are treated as a loop, as the kernel does.
constexpr int kMaxLinkHops = 40;
constexpr int kMaxCopies = 99;

using detail::FileDescriptor;

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string errnoText() { return std::strerror(errno); }

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a regular file";
}

// Opening never blocks (a pipe or device swapped in after the type check would otherwise wait for
// a writer) and never makes a terminal ours.
int openForReading(const fs::path& path) {
    int fd;
    while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) < 0 && errno == EINTR) {
    }
    return fd;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A new file beside `near`, created exclusively with `mode` less the umask. Its path goes to
// `created`.
int createTemporary(const fs::path& near, fs::path& created, mode_t mode) {
    static std::atomic<unsigned> serial{0};
    // A name at the file system's length limit leaves no room for a suffix: then a short hidden
    // name in the same folder (never with the target's extension, so listings skip it).
    constexpr std::size_t kMaxNameBytes = 255;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix =
            ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
        fs::path candidate = near;
        if (near.filename().native().size() + suffix.size() > kMaxNameBytes)
            candidate.replace_filename(suffix);
        else
            candidate += suffix;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            created = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST && errno != EINTR) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Moves `from` to `to` unless `to` exists; false with errno EEXIST when it does.
bool renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: check, then rename (a race with another writer of the same
    // name is then possible, and harmless next to losing the copy).
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

UserFileRead UserFile::read(const fs::path& path, std::size_t maxBytes) {
    UserFileRead result;
    const auto fail = [&result](UserFileRead::State state, std::string problem) {
        result.state = state;
        result.bytes.clear();
        result.problem = std::move(problem);
        return std::move(result);
    };

    // The type first: a named pipe or a device is never opened.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return result;
        return fail(UserFileRead::State::unreadable, "it cannot be opened: " + errnoText());
    }
    if (!S_ISREG(info.st_mode)) return fail(UserFileRead::State::notRegular, kindOf(info.st_mode));
    const std::string tooLarge = "it is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return fail(UserFileRead::State::tooLarge, tooLarge);

    FileDescriptor fd(openForReading(path));
    if (fd.get() < 0) {
        if (errno == ENOENT) return result;
        return fail(UserFileRead::State::unreadable, "it cannot be opened: " + errnoText());
    }
    // Again on what was opened: the path may have been replaced since the first look.
    if (::fstat(fd.get(), &info) != 0)
        return fail(UserFileRead::State::unreadable, "it cannot be read: " + errnoText());
    if (!S_ISREG(info.st_mode)) return fail(UserFileRead::State::notRegular, kindOf(info.st_mode));

    // Up to one byte past the limit, so a file that grew since the look is still caught.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(UserFileRead::State::unreadable, "it cannot be read: " + errnoText());
        if (n == 0) break;
        result.bytes.append(buffer.data(), static_cast<std::size_t>(n));
        if (result.bytes.size() > maxBytes) return fail(UserFileRead::State::tooLarge, tooLarge);
    }
    result.state = UserFileRead::State::read;
    return result;
}

std::optional<fs::path> UserFile::keepCopy(const fs::path& path, std::string* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        setError(error, "cannot copy " + path.string() + ": " + errnoText());
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        setError(error, "cannot copy " + path.string() + ": " + kindOf(info.st_mode));
        return std::nullopt;
    }
    FileDescriptor source(openForReading(path));
    if (source.get() < 0 || ::fstat(source.get(), &info) != 0) {
        setError(error, "cannot copy " + path.string() + ": " + errnoText());
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        setError(error, "cannot copy " + path.string() + ": " + kindOf(info.st_mode));
        return std::nullopt;
    }

    fs::path temporary;
    FileDescriptor copy(createTemporary(path, temporary, 0600));
    if (copy.get() < 0) {
        setError(error, "cannot create a file beside " + path.string() + ": " + errnoText());
        return std::nullopt;
    }
    const auto abandon = [&](const std::string& what) {
        setError(error, what + ": " + errnoText());
        ::close(copy.release());
        ::unlink(temporary.c_str());
        return std::nullopt;
    };
    // Streamed, so a file of any size is copied in a fixed amount of memory.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(source.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return abandon("cannot read " + path.string());
        if (n == 0) break;
        if (!writeAll(copy.get(), buffer.data(), static_cast<std::size_t>(n)))
            return abandon("cannot write " + temporary.string());
    }
    // The copy is as private as the file it keeps.
    if (::fchmod(copy.get(), info.st_mode & 0777) != 0 || ::fsync(copy.get()) != 0)
        return abandon("cannot write " + temporary.string());
    if (::close(copy.release()) != 0) {
        setError(error, "cannot write " + temporary.string() + ": " + errnoText());
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    for (int n = 1; n <= kMaxCopies; ++n) {
        fs::path name = path;
        name += n == 1 ? std::string(".bad") : ".bad." + std::to_string(n);
        if (renameWithoutReplacing(temporary, name)) return name;
        if (errno != EEXIST) {
            setError(error,
                     "cannot keep a copy of " + path.string() + " as " + name.string() + ": " + errnoText());
            ::unlink(temporary.c_str());
            return std::nullopt;
        }
    }
    setError(error, "cannot keep a copy of " + path.string() + ": " + std::to_string(kMaxCopies) +
                        " earlier copies are in the way");
    ::unlink(temporary.c_str());
    return std::nullopt;
}

std::optional<fs::path> UserFile::target(const fs::path& path, std::string* error) {
    fs::path current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) return current; // a new file, or the missing end of a link
            setError(error, "cannot look at " + current.string() + ": " + errnoText());
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) return current;
        std::string text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
            if (n < 0) {
                setError(error, "cannot read the link " + current.string() + ": " + errnoText());
                return std::nullopt;
            }
            if (static_cast<std::size_t>(n) < text.size()) {
                text.resize(static_cast<std::size_t>(n));
                break;
            }
            text.resize(text.size() * 2); // the link changed since the look
        }
        const fs::path next(text);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    setError(error, "cannot follow " + path.string() + ": " + std::strerror(ELOOP));
    return std::nullopt;
}

bool UserFile::replace(const fs::path& path, std::string_view contents, std::string* error,
                       unsigned newFileMode) {
    const std::optional<fs::path> destination = target(path, error);
    if (!destination) return false;

    struct stat existing {};
    std::optional<mode_t> keepMode;
    if (::lstat(destination->c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            setError(error, "cannot replace " + destination->string() + ": " + kindOf(existing.st_mode));
            return false;
        }
        keepMode = existing.st_mode & 07777;
    }

    fs::path temporary;
    FileDescriptor fd(createTemporary(*destination, temporary, static_cast<mode_t>(newFileMode & 0777)));
    if (fd.get() < 0) {
        setError(error, "cannot create a file beside " + destination->string() + ": " + errnoText());
        return false;
    }
    const bool written = writeAll(fd.get(), contents.data(), contents.size()) &&
                         (!keepMode || ::fchmod(fd.get(), *keepMode) == 0) && ::fsync(fd.get()) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd.release()) == 0;
    if (!written || !closed) {
        if (!written) errno = writeErrno;
        setError(error, "cannot write " + temporary.string() + ": " + errnoText());
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), destination->c_str()) != 0) {
        setError(error, "cannot replace " + destination->string() + ": " + errnoText());
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace foundation
