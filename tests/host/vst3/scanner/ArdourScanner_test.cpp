// Ardour's VST3 scanner is a real Linux host's first look at a bundle: it loads the module,
// reads the factory, creates the component, asks for 32-bit processing and the buses, and
// writes what it found into its cache. Runs with HOME and XDG_CACHE_HOME in a fresh folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* kArdourLibs = "/usr/lib/ardour7";
const char* kScanner = "/usr/lib/ardour7/ardour-vst3-scanner";

// The exit code stays -1 when the scratch folder or the pipe cannot be made. The cache text is
// filled only when exactly one cache file was found, so an empty text can mean none or several.
struct ScanResult {
    int exitCode = -1;
    std::string output;
    std::vector<fs::path> cacheFiles;
    std::string cache;
};

// The shell that popen starts takes everything between single quotes literally, so spaces or a $
// in a path without single quotes reach the scanner unchanged.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

ScanResult scan(const fs::path& bundle) {
    ScanResult r;
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/mirelume-v3scan-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        return r;
    }
    const fs::path home(made);
    const fs::path cacheHome = home / "cache";
    fs::create_directories(cacheHome);
    // The variables are set through env for the scanner alone, leaving the test process untouched.
    // Joining stderr to stdout lets the failure messages below show everything the scanner
    // printed.
    const std::string command =
        "env HOME=" + quoted(home.string()) + " XDG_CACHE_HOME=" + quoted(cacheHome.string()) +
        " LD_LIBRARY_PATH=" + kArdourLibs + " " + kScanner + " -v -f " + quoted(bundle.string()) + " 2>&1";
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n = 0;
        // Reading to the end before pclose keeps the scanner from blocking on a full pipe or
        // losing its reader halfway.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
            r.output.append(buf, n);
        }
        const int status = pclose(p);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const fs::path vstCache = cacheHome / "ardour7" / "vst";
    // Iterating a missing directory would throw. A scanner that stopped before writing a cache
    // instead leaves the list empty, and the caller reports that along with the output.
    if (fs::exists(vstCache)) {
        for (const auto& e : fs::recursive_directory_iterator(vstCache)) {
            if (e.is_regular_file() && e.path().extension() == ".v3i") {
                r.cacheFiles.push_back(e.path());
            }
        }
    }
    if (r.cacheFiles.size() == 1) {
        std::ifstream in(r.cacheFiles[0]);
        std::ostringstream text;
        text << in.rdbuf();
        r.cache = text.str();
    }
    // The cache has to be read before this point. Afterwards the paths in cacheFiles name deleted
    // files, and only their count is of use.
    fs::remove_all(home);
    return r;
}

// The attributes of the first element with the given name.
std::map<std::string, std::string> attributes(const std::string& xml, const std::string& element) {
    std::map<std::string, std::string> out;
    // The trailing space keeps a longer element name that begins the same way from matching.
    const std::size_t start = xml.find("<" + element + " ");
    if (start == std::string::npos) {
        return out;
    }
    const std::size_t end = xml.find('>', start);
    // The 2 covers the opening bracket and the space after the name: for VST3Info, i starts 10
    // characters past the bracket, on the first attribute name.
    std::size_t i = start + element.size() + 2;
    while (i < end) {
        const std::size_t eq = xml.find("=\"", i);
        // An equals sign beyond the closing bracket belongs to a later element, so the walk ends
        // there.
        if (eq == std::string::npos || eq > end) {
            break;
        }
        std::size_t nameStart = xml.rfind(' ', eq);
        const std::string name = xml.substr(nameStart + 1, eq - nameStart - 1);
        const std::size_t close = xml.find('"', eq + 2);
        // With n_inputs="2" starting at position 0, eq is 8 and close is 11, so the value is 11 -
        // 8 - 2 = 1 character long. Entities in the value are left as written.
        out[name] = xml.substr(eq + 2, close - eq - 2);
        i = close + 1;
    }
    return out;
}

void expectScan(const char* bundlePath, const std::map<std::string, std::string>& expected,
                const std::string& name) {
#ifdef MIRELUME_VST3_SANITIZED_BUNDLES
    GTEST_SKIP()
        << "the bundles of this build need a sanitizer runtime, which Ardour's scanner does not load";
#endif
    // A missing scanner skips the test, while a missing bundle fails it, because fs::canonical
    // throws for a path that does not exist.
    if (!fs::exists(kScanner)) {
        GTEST_SKIP() << "Ardour's VST3 scanner is not installed (" << kScanner << "; Debian package ardour)";
    }
    const fs::path bundle = fs::canonical(bundlePath);
    const ScanResult r = scan(bundle);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Found Plugin: " + name), std::string::npos) << r.output;
    // This one must stop the function: without a single cache file the text is empty and the
    // checks below would only add noise.
    ASSERT_EQ(r.cacheFiles.size(), 1u) << r.output;
    EXPECT_NE(r.cache.find("<VST3Cache version=\"2\""), std::string::npos) << r.cache;
    const auto info = attributes(r.cache, "VST3Info");
    // Only the listed keys are compared, so further attributes in the cache do not fail the test.
    for (const auto& [key, value] : expected) {
        const auto it = info.find(key);
        ASSERT_NE(it, info.end()) << key << " missing in " << r.cache;
        EXPECT_EQ(it->second, value) << key;
    }
}

TEST(ArdourScanner, FindsTheStubPlugin) {
    // The uid is two adjacent literals that join into 32 hex digits. This bundle is not the one
    // named Mirelume IPlug Stub, which has its own class id.
    expectScan(MIRELUME_VST3_STUB,
               {{"uid", "5354B00100000001546573745374756"
                        "2"},
                {"name", "Mirelume Stub"},
                {"vendor", "Mirelume Tests"},
                {"category", "Fx"},
                {"version", "0.0.1"},
                {"sdk-version", "VST 3.8.1"},
                {"url", "https://example.invalid/stub"},
                {"email", "mailto:stub@example.invalid"},
                {"n_inputs", "2"},
                {"n_outputs", "2"},
                {"n_aux_inputs", "0"},
                {"n_aux_outputs", "0"},
                {"n_midi_inputs", "1"},
                {"n_midi_outputs", "1"}},
               "Mirelume Stub");
}

// Shared by the probe and the product, so both must look the same to the host. The name, vendor,
// version and channel counts agree with probeConfig, where 0x10401 corresponds to 1.4.1 and "2-2"
// to two inputs and two outputs.
const std::map<std::string, std::string> kMirelumeFX = {{"uid", "F2AEE70D00DE4F4E426B576C4D724C46"},
                                                        {"name", "Mirelume FX"},
                                                        {"vendor", "Brackwell"},
                                                        {"category", "Fx|Instrument"},
                                                        {"version", "1.4.1"},
                                                        {"sdk-version", "VST 3.8.1"},
                                                        {"url", "https://www.brackwell.com"},
                                                        {"email", "mailto:support@brackwell.com"},
                                                        {"n_inputs", "2"},
                                                        {"n_outputs", "2"},
                                                        {"n_aux_inputs", "0"},
                                                        {"n_aux_outputs", "0"},
                                                        {"n_midi_inputs", "1"},
                                                        {"n_midi_outputs", "1"}};

// The real MirelumeFX entry and factory around a stand-in plug-in object.
TEST(ArdourScanner, FindsTheMirelumeFXEntry) {
    expectScan(MIRELUME_VST3_FX_PROBE, kMirelumeFX, "Mirelume FX");
}

#ifdef MIRELUME_VST3_MIRELUME_FX_BUNDLE
// Built only when the build defines the product's bundle path; the probe test above runs either
// way.
TEST(ArdourScanner, FindsMirelumeFX) {
    expectScan(MIRELUME_VST3_MIRELUME_FX_BUNDLE, kMirelumeFX, "Mirelume FX");
}
#endif

} // namespace
