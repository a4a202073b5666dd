// Any bytes as a preset name. The file name stem is never empty, holds none of the characters a
// file name must not (nor NUL), has no white space at either end, and sanitising it again changes
// nothing. Every 1000th name is also saved, listed and loaded in a temporary folder.
#include "OrvaneKit/OrvanePresetStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Made on first use and removed at exit; kept on the heap so it outlives the exit handler.
const std::filesystem::path& folder() {
    static const std::filesystem::path* dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-preset-name-XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr);
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder(), ignored);
        });
        return made;
    }();
    return *dir;
}

void saveListLoad(std::string_view name, const std::string& stem) {
    const OrvaneKit::OrvanePresetStore store(
        []() -> OrvaneKit::Expected<std::filesystem::path> { return folder(); });
    const auto saved = store.save(OrvaneKit::OrvanePresetParams{}, name);
    if (!saved) {
        // Only the system may refuse a name (too long for the file system, say).
        check(saved.error().layer == OrvaneKit::KitError::Layer::systemCall);
        return;
    }
    check(saved->filename() == stem + ".json");
    const auto listed = store.listChecked();
    check(listed.hasValue() && listed->size() == 1 && listed->front() == stem);
    const auto loaded = store.load(name);
    check(loaded.hasValue() && *loaded == OrvaneKit::OrvanePresetParams{});
    check(store.remove(name).hasValue());
    check(store.list().empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::string stem = OrvaneKit::OrvanePresetStore::sanitize(name);
    check(!stem.empty());
    check(stem.find_first_of(std::string_view("/\\:*?\"<>|\0", 10)) == std::string::npos);
    check(!isAsciiSpace(stem.front()) && !isAsciiSpace(stem.back()));
    check(OrvaneKit::OrvanePresetStore::sanitize(stem) == stem);

    static std::uint64_t count = 0;
    if (++count % 1000 == 1) saveListLoad(name, stem);
    return 0;
}
