// The application as `cmake --install` leaves it under a fresh prefix: the files where a Linux
// desktop looks for them, programs without debug information, the installed program started
// from another folder drawing the same editor as the build tree's, its scale bank found beside
// it, Ardour's scanner loading the installed bundle, and the desktop entry and AppStream file
// accepted by Debian's validators.
#include "AppProcess.h"

#include "OrvaneKit/OrvaneTuning.h"
#include "OrvaneKit/ScaleBank.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// SetUpTestSuite deletes this folder with everything in it, so the build must point it at a folder
// made for this test.
const fs::path kPrefix = MIRELUME_INSTALL_PREFIX;
const std::string kAppId = "com.brackwell.Mirelume";
const fs::path kBundle = kPrefix / "lib" / "vst3" / "MirelumeFX.vst3";

// The exit code stays -1 when the command could not be started or was ended by a signal, so a
// check for 0 fails in those cases too.
struct Command {
    int exitCode = -1;
    std::string output;
};

// Makes one shell word of a path, spaces and dollar signs included. The text must not contain a
// single quote itself, as that would end the word.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// popen hands over standard output alone, so standard error is joined to it for the failure
// messages. The output is read to its end before pclose, which keeps the command from stalling on
// a full pipe.
Command run(const std::string& command) {
    Command result;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) result.output.append(buffer, n);
        const int status = ::pclose(p);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

class InstalledApplication : public ::testing::Test {
protected:
    // One install for the whole program, into a prefix nothing else uses.
    static void SetUpTestSuite() {
        // Clears what an earlier run installed; a file that is no longer installed could otherwise
        // still be found. The error code overload does not throw.
        std::error_code ignored;
        fs::remove_all(kPrefix, ignored);
        install_ = run(quoted(MIRELUME_CMAKE) + " --install " + quoted(MIRELUME_BUILD_DIR) + " --prefix " +
                       quoted(kPrefix.string()));
    }
    // The install runs once, but its result is checked before each test, so a failed install stops
    // them all with its output shown.
    void SetUp() override { ASSERT_EQ(install_.exitCode, 0) << install_.output; }

    static Command install_;
};
Command InstalledApplication::install_;

TEST_F(InstalledApplication, PutsEachFileWhereTheDesktopLooksForIt) {
    const std::vector<fs::path> expected{
        "bin/mirelume",
        "share/mirelume/scales/manifest.txt",
        "share/mirelume/fonts/Inter-Regular.otf",
        "share/mirelume/fonts/JetBrainsMono-Bold.ttf",
        "share/mirelume/fonts/LICENSE-inter.txt",
        "share/applications/" + kAppId + ".desktop",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "share/icons/hicolor/48x48/apps/" + kAppId + ".png",
        "share/icons/hicolor/128x128/apps/" + kAppId + ".png",
        "share/icons/hicolor/256x256/apps/" + kAppId + ".png",
        "lib/vst3/MirelumeFX.vst3/Contents/x86_64-linux/MirelumeFX.so",
        "lib/vst3/MirelumeFX.vst3/Contents/Resources/scales/manifest.txt",
        "lib/vst3/MirelumeFX.vst3/Contents/Resources/fonts/Inter-Regular.otf",
    };
    // Goes on after a miss, so one run names all the files that are absent.
    for (const fs::path& file : expected) EXPECT_TRUE(fs::is_regular_file(kPrefix / file)) << file;
    // Nothing outside the platform's folders.
    for (const auto& entry : fs::directory_iterator(kPrefix)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "bin" || name == "share" || name == "lib") << name;
    }
    // Each icon is drawn at the size its folder names.
    for (const int size : {48, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        QImage icon;
        ASSERT_TRUE(icon.load(QString::fromStdString(
            (kPrefix / "share/icons/hicolor" / folder / "apps" / (kAppId + ".png")).string())));
        EXPECT_EQ(icon.size(), QSize(size, size));
        // An empty or evenly filled image would have the same colour at its centre and in its
        // corner. For the 48 pixel icon these are (24, 24) and (0, 0).
        EXPECT_NE(icon.pixelColor(size / 2, size / 2), icon.pixelColor(0, 0)) << "the mark is drawn";
    }
}

TEST_F(InstalledApplication, ProgramsCarryNoDebugInformation) {
    for (const fs::path& file : {kPrefix / "bin/mirelume", kBundle / "Contents/x86_64-linux/MirelumeFX.so"}) {
        // --wide keeps each section on one line.
        const Command sections = run("readelf -S --wide " + quoted(file.string()));
        ASSERT_EQ(sections.exitCode, 0) << sections.output;
        EXPECT_EQ(sections.output.find(".debug_"), std::string::npos) << file;
        // Proves that the listing has section names at all; without it an empty listing would pass
        // the check for debug sections.
        EXPECT_NE(sections.output.find(".text"), std::string::npos) << file;
    }
}

TEST_F(InstalledApplication, DesktopEntryAndMetainfoPassTheValidators) {
    const Command entry = run("desktop-file-validate " +
                              quoted((kPrefix / "share/applications" / (kAppId + ".desktop")).string()));
    EXPECT_EQ(entry.exitCode, 0) << entry.output;
    // The validator can print a warning and still exit with 0, so the output has to be empty as
    // well.
    EXPECT_EQ(entry.output, "") << "warnings count as faults";
    // --no-net keeps the result independent of a network connection, as the addresses in the file
    // are not fetched.
    const Command metainfo = run("appstreamcli validate --no-net " +
                                 quoted((kPrefix / "share/metainfo" / (kAppId + ".metainfo.xml")).string()));
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output;
    std::ifstream in(kPrefix / "share/metainfo" / (kAppId + ".metainfo.xml"));
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<project_license>GPL-3.0-or-later</project_license>"), std::string::npos);
}

// The installed program, started from its own work folder, draws the same chrome bar (the
// product's fonts, the sound's name, the buttons) as the build tree's program.
TEST_F(InstalledApplication, ProgramStartedElsewhereDrawsTheEditorWithItsOwnFonts) {
    // Each call has its own AppProcess, and the relative picture name ends up in that process's
    // work folder. The checks are EXPECT because ASSERT returns without a value, which a lambda
    // that returns a picture does not allow; a failed load comes back as a null image.
    auto screenshot = [](const std::string& program) {
        app_testing::AppProcess app;
        app.program = program;
        const app_testing::Outcome outcome = app.runToEnd({"--no-io", "--screenshot", "editor.png"});
        QImage picture;
        EXPECT_EQ(outcome.status, std::optional(0)) << outcome.errors;
        EXPECT_TRUE(picture.load(QString::fromStdString((app.work() / "editor.png").string()), "PNG"));
        return picture;
    };
    const QImage installed = screenshot((kPrefix / "bin/mirelume").string());
    const QImage built = screenshot(MIRELUME_BUILT_APP_PATH);
    // Two null images have equal sizes, so this has to be checked before the sizes are compared.
    ASSERT_FALSE(installed.isNull());
    // The loop below reads both pictures at the same coordinates and relies on equal sizes.
    ASSERT_EQ(installed.size(), built.size());
    // Saved before the comparison, so the picture is there to look at when the comparison fails.
    fs::create_directories(fs::path(MIRELUME_PICTURES_DIR) / "install");
    installed.save(
        QString::fromStdString((fs::path(MIRELUME_PICTURES_DIR) / "install" / "editor.png").string()));

    // The chrome bar across the top holds no live drawing: it must match to the pixel but for
    // antialiasing noise.
    const int barHeight = 38;
    long long differing = 0;
    for (int y = 0; y < barHeight; ++y)
        for (int x = 0; x < installed.width(); ++x) differing += installed.pixel(x, y) != built.pixel(x, y);
    // One percent of the bar, in whole numbers: a picture 1000 pixels wide has 38000 pixels in the
    // bar, and at most 379 of them may differ.
    EXPECT_LT(differing, installed.width() * barHeight / 100) << "pixels of the chrome bar that differ";
}

// The installed program's own lookup finds the scale bank under the prefix, and its scales load.
TEST_F(InstalledApplication, ScaleBankIsFoundBesideTheInstalledProgram) {
    const auto folder = OrvaneKit::ScaleBank::folderForModule(kPrefix / "bin" / "mirelume");
    ASSERT_TRUE(folder.has_value());
    // From bin/mirelume the lookup must arrive at share/mirelume/scales under the same prefix.
    // Paths compare by their text, so the expected one is normalised first.
    EXPECT_EQ(*folder, (kPrefix / "share/mirelume/scales").lexically_normal());
    const auto manifest = OrvaneKit::ScaleBank::readBounded(*folder / OrvaneKit::ScaleBank::manifestName);
    ASSERT_TRUE(manifest.has_value());
    const auto lines = OrvaneKit::ScaleBank::parseManifest(*manifest);
    // An empty manifest would let the loop below pass without checking a scale.
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        const auto text = OrvaneKit::ScaleBank::readBounded(*folder / line.fileName);
        ASSERT_TRUE(text.has_value()) << line.fileName;
        const auto degrees = OrvaneKit::OrvaneTuning::sclDegreeCount(*text);
        ASSERT_TRUE(degrees.has_value()) << line.fileName;
        EXPECT_GT(*degrees, 0) << line.fileName;
    }
}

TEST_F(InstalledApplication, ArdoursScannerLoadsTheInstalledBundle) {
    if (!fs::exists("/usr/lib/ardour7/ardour-vst3-scanner")) GTEST_SKIP() << "Ardour is not installed";
    // Beside the prefix and not in it, because another test allows nothing but bin, share and lib
    // at the top of the prefix.
    const fs::path home = kPrefix.parent_path() / "scanner-home";
    std::error_code ignored;
    fs::remove_all(home, ignored);
    fs::create_directories(home / "cache");
    // The scanner gets a home and a cache of its own, emptied just before, so a description found
    // afterwards comes from this scan and the user's cache is left alone. LD_LIBRARY_PATH points
    // to Ardour's own library folder.
    const Command scan =
        run("env HOME=" + quoted(home.string()) + " XDG_CACHE_HOME=" + quoted((home / "cache").string()) +
            " LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -v -f " +
            quoted(kBundle.string()));
    EXPECT_EQ(scan.exitCode, 0) << scan.output;
    bool described = false;
    // The directory iterator throws when its folder does not exist; this way a missing cache ends
    // in the failed check below, with the scanner's output.
    if (fs::exists(home / "cache")) {
        for (const auto& entry : fs::recursive_directory_iterator(home / "cache")) {
            if (entry.path().extension() != ".v3i") continue;
            std::ifstream in(entry.path());
            std::ostringstream text;
            text << in.rdbuf();
            // One .v3i file that mentions the plug-in is enough; later files cannot undo the find.
            described = described || text.str().find("MirelumeFX") != std::string::npos;
        }
    }
    EXPECT_TRUE(described) << scan.output;
    fs::remove_all(home, ignored);
}

} // namespace
