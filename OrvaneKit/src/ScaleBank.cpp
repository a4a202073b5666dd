/*
 * Finds the folder of scale files that belongs to the running module, and holds the helpers for
 * reading what is in it: a manifest parser, a UTF-8 check and a size-limited file read. The folder
 * search asks the dynamic linker which file this code was loaded from and then tries fixed places
 * around that file. Failures come back as an empty optional, false or a skipped line.
 */
#include "OrvaneKit/ScaleBank.h"

#include <foundation/UserFile.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace OrvaneKit::ScaleBank {

namespace {

// Pieces of `text` between separators, empty pieces dropped.
template <class Visit> void forEachPiece(std::string_view text, char separator, Visit&& visit) {
    std::size_t start = 0;
    // Starting at text.size() is still allowed; it finds an empty last piece, which is dropped,
    // and then ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            visit(text.substr(start, end - start));
        }
        start = end + 1;
    }
}

// The error_code overload makes a missing or unreadable path count as no folder instead of
// throwing.
bool isFolder(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

} // namespace

std::vector<ScaleBankLine> parseManifest(std::string_view text) {
    std::vector<ScaleBankLine> entries;
    forEachPiece(text, '\n', [&](std::string_view line) {
        std::string_view fields[3];
        std::size_t count = 0;
        forEachPiece(line, '|', [&](std::string_view field) {
            if (count < 3) {
                fields[count] = field;
            }
            // Counting goes on past three so that a line with four fields is rejected, not cut
            // short.
            ++count;
        });
        // The count is tested first: three pieces mean fields[0] is not empty, so front() is
        // valid. Since empty pieces are dropped, "a||b|c" also passes as a, b, c.
        if (count != 3 || fields[0].front() == '#') {
            return;
        }
        entries.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
    });
    return entries;
}

bool isUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t more = 0;
        std::uint32_t cp = 0;
        // C0 and C1 could only start overlong forms, so two-byte sequences need no overlong test
        // later.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Written as a subtraction, which cannot wrap because i < n, so a truncated sequence is
        // refused before its bytes are read.
        if (more > n - i - 1) {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const unsigned d = s[i + k];
            if ((d & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (d & 0x3F);
        }
        const bool overlong = (more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

std::optional<std::string> readBounded(const std::filesystem::path& file) {
    foundation::UserFileRead result = foundation::UserFile::read(file, maxFileBytes);
    if (result.state != foundation::UserFileRead::State::read) {
        return std::nullopt;
    }
    return std::move(result.bytes);
}

std::optional<std::filesystem::path> folderForModule(const std::filesystem::path& moduleFile) {
    if (moduleFile.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path dir = moduleFile.parent_path();
    const std::filesystem::path parent = dir.parent_path();
    if (parent.filename() == "Contents") {
        // A bundle: its own resources, nothing beside it.
        const std::filesystem::path inBundle = parent / "Resources" / folderName;
        return isFolder(inBundle) ? std::optional(inBundle) : std::nullopt;
    }
    // The first existing folder wins, so the order of the candidates is their priority.
    for (const std::filesystem::path& candidate :
         {dir / "resources" / folderName, dir / ".." / "resources" / folderName,
          dir / ".." / "share" / "mirelume" / folderName}) {
        if (isFolder(candidate)) {
            // Removes ".." by text alone: /opt/app/bin/../share becomes /opt/app/share.
            return candidate.lexically_normal();
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> thisModuleFile() {
    Dl_info info{};
    // The address of this very function selects the module containing it, which may be a shared
    // library and not the main program.
    if (dladdr(reinterpret_cast<void*>(&thisModuleFile), &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0') {
        return std::nullopt;
    }
    std::filesystem::path file(info.dli_fname);
    std::error_code ec;
    if (file.is_relative()) {
        // The dynamic linker names the main program as it was started (often relative to a
        // working folder that may have changed since); the kernel knows its real file.
        if (std::strcmp(info.dli_fname, program_invocation_name) == 0) {
            file = std::filesystem::read_symlink("/proc/self/exe", ec);
            if (ec) {
                return std::nullopt;
            }
            return file;
        }
        // A relative library name is resolved against the current working folder.
        file = std::filesystem::absolute(file, ec);
        if (ec) {
            return std::nullopt;
        }
    }
    return file;
}

std::optional<std::filesystem::path> folderOfThisModule() {
    const std::optional<std::filesystem::path> module = thisModuleFile();
    return module ? folderForModule(*module) : std::nullopt;
}

} // namespace OrvaneKit::ScaleBank
