// Points the per-user folders of every kit test at a fresh temporary folder before any test runs,
// so no test reads or writes the real home or configuration folder.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {
struct KitTestFolders {
    KitTestFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kit-tests-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const std::filesystem::path dir = std::filesystem::path(pattern) / var;
            std::filesystem::create_directories(dir);
            setenv(var, dir.c_str(), 1);
        }
        const std::filesystem::path home = std::filesystem::path(pattern) / "home";
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
        root = pattern;
    }
    ~KitTestFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string root;
};
const KitTestFolders folders;
} // namespace
