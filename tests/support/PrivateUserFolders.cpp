// Points the per-user folders of a test program at a fresh temporary folder before any test runs,
// so no test reads or writes the real home, configuration or data folder (an editor under test
// stores presets and preferences as a user's would). Programs that draw keep the user's cache
// folder (MIRELUME_TEST_KEEP_CACHE): the GPU driver's shader cache there spares every process a
// cold compile, and nothing of ours is stored in it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {
struct PrivateUserFolders {
    PrivateUserFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirelume-tests-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root = pattern;
#ifdef MIRELUME_TEST_KEEP_CACHE
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* userHome = std::getenv("HOME");
        if ((cache == nullptr || *cache == '\0') && userHome != nullptr && *userHome != '\0') {
            setenv("XDG_CACHE_HOME", (std::filesystem::path(userHome) / ".cache").c_str(), 1);
        }
#else
        redirect("XDG_CACHE_HOME");
#endif
        redirect("XDG_CONFIG_HOME");
        redirect("XDG_DATA_HOME");
        const std::filesystem::path home = root / "home";
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
    }
    ~PrivateUserFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void redirect(const char* var) const {
        const std::filesystem::path dir = root / var;
        std::filesystem::create_directories(dir);
        setenv(var, dir.c_str(), 1);
    }
    std::filesystem::path root;
};
const PrivateUserFolders folders;
} // namespace
