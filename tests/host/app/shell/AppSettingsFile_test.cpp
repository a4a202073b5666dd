// The real `mirelume` program started over whatever a user (or a dotfiles tool, or a damaged disk)
// left where its settings and preference files belong: it always starts, says once what it found,
// and the user's file is never lost.
#include "AppProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened gives an empty string, so a check for expected content fails with a
// message instead of throwing.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before a case changes the mode or the program starts.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Compares two files a piece at a time, so a large one is never held whole.
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y) return false;
    std::vector<char> p(1 << 16), q(1 << 16);
    for (;;) {
        x.read(p.data(), std::streamsize(p.size()));
        y.read(q.data(), std::streamsize(q.size()));
        // Only the bytes just read are compared, since a short last piece leaves older bytes
        // behind it in the buffer. The 50,000,028 bytes of the large case make 762 full pieces of
        // 65,536 and one of 61,596.
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
            return false;
        // Both files gave nothing more after equal pieces, so they have the same length and
        // content.
        if (x.gcount() == 0) return true;
    }
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Moving on by one character also counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

mode_t ModeOf(const fs::path& file) {
    struct stat info {};
    // lstat looks at the link itself and not at its target. A missing file gives 0, which no file
    // type test such as S_ISFIFO accepts.
    return ::lstat(file.c_str(), &info) == 0 ? info.st_mode : 0;
}

constexpr const char* kUsersSettings = "[audio]\nbuffer=128\nsr=48000\n";

// One thing a user may have at the path: `make` puts it there before the program starts, and
// `check` looks at what is left after it has ended.
struct SettingsFileCase {
    const char* what;
    // Makes what stands at the path; `file` is settings.ini, `folder` the product's config folder.
    std::function<void(const fs::path& file, const fs::path& folder)> make;
    // Matters only when the tests run as root, whom file modes do not stop from reading.
    bool asOrdinaryUser;
    bool told; // whether the program says something about its settings file
    std::function<void(const fs::path& file, const fs::path& folder)> check;
};

// One program start per case, each its own test so a loaded machine never stacks them into one
// time limit.
const std::vector<SettingsFileCase>& Cases() {
    // Kept for the program's life: the cases' functions refer to it.
    static const std::string garbage = [] {
        // The bytes are computed from their index, so they are the same in every run and the copy
        // set aside can be compared exactly.
        std::string bytes(4096, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 13);
        return bytes;
    }();
    // Builds the check for a file that was set aside: the original bytes stand in the .bad file
    // and a newly written one takes its place. The bytes are captured by value because the check
    // outlives this call.
    const auto keptAsBad = [](const std::string& bytes) {
        return [bytes](const fs::path& file, const fs::path&) {
            EXPECT_EQ(ReadBytes(file.string() + ".bad"), bytes);
            EXPECT_NE(ReadBytes(file).find("[midi]\nindev=off\n"), std::string::npos)
                << "a fresh file replaces it";
        };
    };
    static const std::vector<SettingsFileCase> cases = {
        {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directories(file / "notes"); },
         false, true,
         [](const fs::path& file, const fs::path&) {
             // A folder is left where it is with its content, and is not renamed to .bad like an
             // unusable regular file.
             EXPECT_TRUE(fs::is_directory(file / "notes"));
             EXPECT_FALSE(fs::exists(file.string() + ".bad"));
         }},
        {"a named pipe",
         [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, false,
         true, [](const fs::path& file, const fs::path&) { EXPECT_TRUE(S_ISFIFO(ModeOf(file))); }},
        {"a link to /dev/zero",
         [](const fs::path& file, const fs::path&) { fs::create_symlink("/dev/zero", file); }, false, true,
         [](const fs::path& file, const fs::path&) { EXPECT_EQ(fs::read_symlink(file), "/dev/zero"); }},
        {"a 50 MB file",
         [](const fs::path& file, const fs::path& folder) {
             WriteBytes(file, kUsersSettings + std::string(50'000'000, ';'));
             // The reference copy goes one level above the product's folder, apart from the files
             // the program keeps there.
             fs::copy_file(file, folder.parent_path() / "original");
         },
         false, true,
         [](const fs::path& file, const fs::path& folder) {
             EXPECT_TRUE(SameBytes(file.string() + ".bad", folder.parent_path() / "original"));
             // The fresh file is small, so the 50 million semicolons were not carried over into
             // it.
             EXPECT_LT(fs::file_size(file), 1000u) << "a fresh file replaces it";
         }},
        {"binary garbage", [&](const fs::path& file, const fs::path&) { WriteBytes(file, garbage); }, false,
         true, keptAsBad(garbage)},
        {"a file its user may not read",
         [](const fs::path& file, const fs::path&) {
             WriteBytes(file, kUsersSettings);
             ::chmod(file.c_str(), 0);
         },
         true, true,
         [](const fs::path& file, const fs::path&) {
             // The mask drops the file type and keeps the permission bits. They must still be 0
             // here, before the next line opens the file up so that the test itself can read it.
             EXPECT_EQ(ModeOf(file) & 07777, 0u);
             ::chmod(file.c_str(), 0600);
             EXPECT_EQ(ReadBytes(file), kUsersSettings);
             EXPECT_FALSE(fs::exists(file.string() + ".bad"));
         }},
        // Root reads a file of mode 000 like any other: the settings in it hold, and so does its mode.
        {"a file of mode 000 read by root",
         [](const fs::path& file, const fs::path&) {
             WriteBytes(file, kUsersSettings);
             ::chmod(file.c_str(), 0);
         },
         false, ::geteuid() != 0,
         [](const fs::path& file, const fs::path&) {
             // Without root this is the unreadable case again: the program reports the file, and
             // the test could not read it either, so there is nothing more to check.
             if (::geteuid() != 0) return;
             EXPECT_EQ(ModeOf(file) & 07777, 0u);
             const std::string text = ReadBytes(file);
             EXPECT_NE(text.find("buffer=128\nsr=48000\n"), std::string::npos) << text;
         }},
        {"a loop of links",
         [](const fs::path& file, const fs::path&) { fs::create_symlink("settings.ini", file); }, false, true,
         [](const fs::path& file, const fs::path&) { EXPECT_TRUE(fs::is_symlink(file)); }},
        {"a link into a dotfiles folder",
         [](const fs::path& file, const fs::path& folder) {
             fs::create_directories(folder.parent_path() / "dotfiles");
             WriteBytes(folder.parent_path() / "dotfiles" / "mirelume.ini", kUsersSettings);
             // A relative target is resolved from the link's own folder, so ../dotfiles leads to
             // the folder just made beside the product's.
             fs::create_symlink("../dotfiles/mirelume.ini", file);
         },
         false, false,
         [](const fs::path& file, const fs::path& folder) {
             // The link must survive as a link: saving by putting a regular file in its place
             // would cut the user's dotfiles off from the settings.
             EXPECT_EQ(fs::read_symlink(file), "../dotfiles/mirelume.ini");
             const std::string text = ReadBytes(folder.parent_path() / "dotfiles" / "mirelume.ini");
             // The user's lines are still there and a [midi] section follows them, so the program
             // wrote through the link into the real file.
             EXPECT_NE(text.find("buffer=128\nsr=48000\n\n[midi]\nindev=no input\n"), std::string::npos)
                 << text;
         }},
        // The preference suites the application opens at every start.
        {"a named pipe as the standard preferences",
         [](const fs::path&, const fs::path& folder) {
             // Opening a pipe for reading normally waits for a writer, and none comes here. A
             // start that did so would hang until the time limit. `told` is false because this is
             // not the settings file.
             ASSERT_EQ(::mkfifo((folder / "com.Brackwell.app.Mirelume.json").c_str(), 0644), 0);
         },
         false, false,
         [](const fs::path&, const fs::path& folder) {
             EXPECT_TRUE(S_ISFIFO(ModeOf(folder / "com.Brackwell.app.Mirelume.json")));
         }},
        {"a named pipe as the editor's preferences",
         [](const fs::path&, const fs::path& folder) {
             ASSERT_EQ(::mkfifo((folder / "com.brackwell.mirelume.desktop.json").c_str(), 0644), 0);
         },
         false, false,
         [](const fs::path&, const fs::path& folder) {
             EXPECT_TRUE(S_ISFIFO(ModeOf(folder / "com.brackwell.mirelume.desktop.json")));
         }},
    };
    return cases;
}

// The parameter is an index into Cases(), so the test and the name generator below look up the
// same row.
class AppSettingsFile : public ::testing::TestWithParam<size_t> {};

TEST_P(AppSettingsFile, StartsTheApplicationSaysSoOnceAndKeepsTheOriginal) {
    const SettingsFileCase& c = Cases()[GetParam()];
    SCOPED_TRACE(c.what);
    app_testing::AppProcess app;
    // AppProcess makes the config folder but not the product's folder inside it, which `make`
    // needs.
    fs::create_directories(app.settingsFolder());
    c.make(app.settingsFile(), app.settingsFolder());
    // Must be set before start, which also gives the files to that user; this is why `make` has
    // already run.
    app.asOrdinaryUser = c.asOrdinaryUser;

    // Screenshot mode ends the program by itself once its window has been shown: it ending with
    // status 0 is the proof that the start went through.
    const auto started = std::chrono::steady_clock::now();
    app.start({"--screenshot", "window.png"});
    // The limit is stretched by the time scale of AppProcess. A program that hangs is killed and
    // leaves no status, so the check for 0 fails.
    const app_testing::Outcome run = app.wait(50s);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds_to_end", std::to_string(took));
    std::printf("%s: the program ended after %.2f s\n", c.what, took);

    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
    // The relative name given on the command line lands in the work folder, because the program is
    // started from there.
    EXPECT_TRUE(fs::is_regular_file(app.work() / "window.png"));
    // An exact count, so a notice repeated during the start fails as much as a missing one.
    EXPECT_EQ(Count(run.errors, "Settings: "), c.told ? 1u : 0u) << run.errors;
    if (c.told) {
        EXPECT_NE(
            run.errors.find("Settings: The settings file " + app.settingsFile().string() + " cannot be used"),
            std::string::npos)
            << run.errors;
    }
    // Runs only once the program has ended, so nothing is still writing to the files it looks at.
    c.check(app.settingsFile(), app.settingsFolder());
}

// The range leaves out its end, giving the indices 0 to size - 1. It is evaluated while the tests
// are being registered, before main runs them, which works because Cases() builds its table on
// first use.
INSTANTIATE_TEST_SUITE_P(WhatStandsAtThePath, AppSettingsFile, ::testing::Range(size_t(0), Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Test names may hold only letters, digits and underscores, so "a 50
                             // MB file" becomes a_50_MB_file. Two rows whose texts differ only in
                             // other characters would clash, as names must be unique.
                             std::string name;
                             for (const char ch : std::string(Cases()[info.param].what))
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     name += ch;
                                 else
                                     name += '_';
                             return name;
                         });

} // namespace
