// The application's settings file as a user (or a crash mid-write, or a dotfiles tool) may leave it.
//
// The text: any bytes are read, written back, and the written file must read back to the same
// settings. The file: the first byte chooses what stands at the settings path (a regular file of
// the remaining bytes, a link to one, a folder, a named pipe, a link to an endless device, a loop of
// links, a link to nothing, a file over the size limit); the second byte chooses the file's
// permissions and whether an ordinary user or root reads it. Loading must return, say something
// exactly when the file cannot be used, never lose the user's bytes (they stay, or a byte-identical
// copy does), and a file it may write must take the settings and read back to them.
#include "SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path gRoot;
constexpr uid_t kNobody = 65534;

void checkAt(bool condition, const char* what, int line) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
    std::abort();
}
#define check(condition) checkAt((condition), #condition, __LINE__)

void removeRoot() {
    std::error_code ec;
    fs::remove_all(gRoot, ec);
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

void own(const fs::path& path) {
    if (::lchown(path.c_str(), kNobody, kNobody) != 0) std::abort();
}

// This thread's file access becomes an ordinary user's (root only; others are one already).
class AsUser {
public:
    explicit AsUser(bool on) : on_(on && ::geteuid() == 0) {
        if (!on_) return;
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
    }
    ~AsUser() {
        if (!on_) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

private:
    bool on_;
};

enum Kind { kFile, kLinkToFile, kFolder, kPipe, kLinkToDevice, kLoop, kLinkToNothing, kLargeFile, kKinds };
constexpr mode_t kModes[8] = {0644, 0600, 0400, 0200, 0000, 0444, 0666, 0640};

void checkText(std::string_view text) {
    iplug::AppState first;
    iplug::ReadSettingsText(text, first);
    iplug::AppState second;
    second.sampleRate = 1; // proves the read sets every field
    check(iplug::ReadSettingsText(iplug::WriteSettingsText(first), second));
    check(first == second);
}

void checkFile(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const Kind kind = Kind(data[0] % kKinds);
    const mode_t mode = kModes[data[1] & 7];
    const bool asUser = (data[1] & 8) != 0 && ::geteuid() == 0;
    const std::string_view contents(reinterpret_cast<const char*>(data) + 2, size - 2);

    const fs::path folder = gRoot / "Mirelume";
    const fs::path dotfiles = gRoot / "dotfiles";
    const fs::path path = folder / "settings.ini";
    fs::remove_all(folder);
    fs::remove_all(dotfiles);
    fs::create_directories(folder);
    fs::create_directories(dotfiles);
    const fs::path file = kind == kLinkToFile ? dotfiles / "mirelume.ini" : path;
    std::string kept(contents);
    switch (kind) {
        case kFile:
        case kLinkToFile:
            writeBytes(file, contents);
            if (kind == kLinkToFile) fs::create_symlink("../dotfiles/mirelume.ini", path);
            break;
        case kLargeFile:
            writeBytes(file, contents);
            fs::resize_file(file, iplug::kMaxSettingsFileBytes + 1 + contents.size());
            kept = readBytes(file);
            break;
        case kFolder:
            fs::create_directories(path / "inside");
            break;
        case kPipe:
            check(::mkfifo(path.c_str(), 0644) == 0);
            break;
        case kLinkToDevice:
            fs::create_symlink("/dev/zero", path);
            break;
        case kLoop:
            fs::create_symlink("settings.ini", path);
            break;
        case kLinkToNothing:
            fs::create_symlink("../dotfiles/mirelume.ini", path);
            break;
        case kKinds:
            break;
    }
    const bool regular = kind == kFile || kind == kLinkToFile || kind == kLargeFile;
    if (regular) check(::chmod(file.c_str(), mode) == 0);
    if (asUser)
        for (const fs::path& p : {folder, dotfiles, path, file}) own(p);
    const fs::file_type type = fs::symlink_status(path).type();
    const bool readable = !asUser || (mode & 0400) != 0;

    iplug::AppState state;
    iplug::SettingsLoad load;
    bool written = false;
    {
        AsUser user(asUser);
        load = iplug::LoadSettingsFile(path, state);
        if (load.save) written = iplug::ReplaceFileAtomically(path, iplug::WriteSettingsText(state));
    }

    iplug::AppState direct;
    const bool settingsText = iplug::ReadSettingsText(contents, direct);
    const bool usable =
        kind == kLinkToNothing || ((kind == kFile || kind == kLinkToFile) && readable && settingsText);
    check(load.problem.empty() == usable);
    check(state == (usable && kind != kLinkToNothing ? direct : iplug::AppState{}));
    check(fs::exists(path.string() + ".bad") == (regular && readable && !usable));
    if (regular && readable && !usable) check(readBytes(path.string() + ".bad") == kept);
    // What cannot be read or kept aside is never written; everything else is.
    check(load.save == (usable || (regular && readable)));
    check(written == load.save);
    if (!load.save) {
        check(fs::symlink_status(path).type() == type);
        if (regular) check(readBytes(file) == kept);
        return;
    }
    check(fs::symlink_status(path).type() == type || kind == kFile || kind == kLargeFile);
    if (kind == kLinkToFile || kind == kLinkToNothing) check(fs::is_symlink(path));
    iplug::AppState again;
    again.sampleRate = 1;
    check(iplug::ReadSettingsText(readBytes(path), again));
    check(again == state);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed when available: every input makes and replaces files.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    gRoot = base / ("mirelume-settings-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(gRoot);
    // An ordinary user reaches its own folders below the root.
    ::chmod(gRoot.c_str(), 0755);
    std::atexit(removeRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkText(std::string_view(reinterpret_cast<const char*>(data), size));
    checkFile(data, size);
    return 0;
}
