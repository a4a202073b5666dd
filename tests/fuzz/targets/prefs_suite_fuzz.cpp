// A preference suite file with any bytes in it, as a damaged disk or another program might leave it:
// open it, read a fixed list of keys with every typed reader, write one key, read again. The write
// must succeed, keep every value that was readable, and keep an unreadable file aside byte for byte.
#include "foundation/PreferenceSuite.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path gRoot;

void removeRoot() {
    std::error_code ec;
    fs::remove_all(gRoot, ec);
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed when available: every iteration replaces a file and flushes it.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    gRoot = base / ("mirelume-prefs-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(gRoot / "Mirelume");
    ::setenv("XDG_CONFIG_HOME", gRoot.c_str(), 1);
    std::atexit(removeRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = gRoot / "Mirelume" / "fuzz.json";
    const fs::path aside = gRoot / "Mirelume" / "fuzz.json.bad";
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << input;
    }
    std::error_code ec;
    fs::remove(aside, ec);

    const auto suite = foundation::PreferenceSuite::open("fuzz");
    check(suite != nullptr);
    suite->reload();

    static const char* const kKeys[] = {"a",
                                        "b",
                                        "c",
                                        "d",
                                        "e",
                                        "f",
                                        "",
                                        "preset.holdKey",
                                        "orvane.desktop.midiCcOverrides",
                                        "orvane.desktop.pluginMidiCc",
                                        "orvane.favorites.sounds.v1",
                                        "scale.custom.1",
                                        "orvane.desktop.tuning.refA4"};
    for (const char* key : kKeys) {
        (void)suite->boolean(key);
        (void)suite->integer(key);
        (void)suite->real(key);
        (void)suite->string(key);
        (void)suite->integers(key);
        (void)suite->strings(key);
        (void)suite->value(key);
    }
    const json before = suite->snapshot();

    check(suite->set("fuzz.written", 42));
    if (fs::exists(aside)) {
        check(before.empty());
        check(readBytes(aside) == input);
    }
    const json stored = json::parse(readBytes(file), nullptr, /*allow_exceptions=*/false);
    check(stored.is_object());
    check(stored.value("fuzz.written", 0) == 42);
    for (const auto& [key, value] : before.items())
        if (key != "fuzz.written") check(stored.contains(key) && stored[key] == value);

    suite->reload();
    check(suite->integer("fuzz.written") == 42);
    return 0;
}
