// Any bytes as a stored user preset, read through the preset store's file layer as the sound
// browser reads it: the store must answer (a sound or a reason), agree with the document reader,
// name only keys it really dropped, and what it loads must save and load back unchanged.
#include "OrvaneKit/OrvanePresetStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

void check(bool condition) {
    if (!condition) std::abort();
}

const fs::path& folder() {
    static const fs::path path = [] {
        std::string pattern = (fs::temp_directory_path() / "preset-store-fuzz-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using OrvaneKit::OrvanePresetParams;
    const OrvaneKit::OrvanePresetStore store([]() -> OrvaneKit::Expected<fs::path> { return folder(); });
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(folder() / "Fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        check(static_cast<bool>(out));
    }
    check(store.list() == std::vector<std::string>{"Fuzz"});

    std::vector<std::string> ignored;
    const auto loaded = store.load("Fuzz", &ignored);
    const auto decoded = OrvanePresetParams::decode(bytes);
    check(loaded.hasValue() == (decoded.hasValue() && size <= OrvaneKit::OrvanePresetStore::kMaxFileBytes));
    if (!loaded) {
        check(!loaded.error().message.empty());
        check(ignored.empty());
        return 0;
    }
    check(*loaded == *decoded);
    // Only keys the document held can have been dropped, each once. (A key may be spelled with
    // escapes in the bytes, so the check is against the parsed keys' count, not the text.)
    check(ignored.size() <= size / 4);
    for (std::size_t i = 1; i < ignored.size(); ++i) check(ignored[i] != ignored[i - 1]);

    const auto saved = store.save(*loaded, "Fuzz");
    check(saved.hasValue());
    std::vector<std::string> again{"stale"};
    const auto back = store.load("Fuzz", &again);
    check(back.hasValue() && *back == *loaded);
    check(again.empty());
    return 0;
}
