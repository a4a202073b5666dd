/*
 * Hands take tests a scratch directory whose lifetime is tied to one object, and moves whole files
 * between disk and byte vectors. Copying is disabled because a second owner would delete the
 * directory under the first.
 */
#pragma once
// A fresh folder per test under the kit tests' temporary root, removed afterwards, and small file
// helpers for take tests.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace take_testing {

class TakeTestFolder {
public:
    TakeTestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "take-test-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place with the chosen name, so it needs the
        // string's own writable buffer, and path_ is taken only afterwards.
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TakeTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TakeTestFolder(const TakeTestFolder&) = delete;
    TakeTestFolder& operator=(const TakeTestFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened yields an empty vector, not an error.
inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace take_testing
