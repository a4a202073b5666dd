#pragma once
// A whole file's bytes as text, for the tests that check what was written.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace foundation_test {

inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace foundation_test
