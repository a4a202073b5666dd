#pragma once
// A scratch folder the take benchmarks write into, removed with everything in it when done.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

struct TakeScratchFolder {
    TakeScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "take-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~TakeScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};
