// The settings file as the user left it, through the host's start and its later writes.
#include "FakePlug.h"
#include "UnprivilegedFileAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sys/stat.h>

namespace apphost_testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as it stands. A file that cannot be opened gives an empty string
// instead of an exception, so a comparison with known contents then simply fails.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A user's change of the settings after the start, as the preferences dialog makes it.
void ChangeBufferSize(iplug::IPlugAPPHost& host, uint32_t frames) {
    host.mState.bufferSize = frames;
    host.UpdateINI();
}

TEST(AppHostSettingsFile, AFileThatCannotBeUsedIsToldOnceAndNeverLost) {
    // The length 12 is given because the first byte is zero: without it the string would end
    // before it began. With the two bytes added after it the garbage is 14 bytes long.
    const std::string garbage = std::string("\0\x01\x02settings?", 12) + "\xff\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> make;
        bool asUser;                                     // the host runs with an ordinary user's permissions
        std::function<void(const fs::path& file)> check; // after a change of the settings
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& file) { fs::create_directories(file / "keep"); }, false,
         [](const fs::path& file) {
             EXPECT_TRUE(fs::is_directory(file / "keep"));
             EXPECT_FALSE(fs::exists(file.string() + ".bad"));
         }},
        {"binary garbage", [&](const fs::path& file) { std::ofstream(file, std::ios::binary) << garbage; },
         false,
         [&](const fs::path& file) {
             EXPECT_EQ(ReadBytes(file.string() + ".bad"), garbage);
             EXPECT_NE(ReadBytes(file).find("buffer=256\n"), std::string::npos) << "the change is saved";
         }},
        {"a file without read access",
         [](const fs::path& file) {
             // The unnamed stream is closed at the end of this statement, so the text is on disk
             // before chmod takes the permissions away.
             std::ofstream(file) << "[audio]\nbuffer=128\nsr=48000\n";
             ::chmod(file.c_str(), 0);
         },
         true,
         [](const fs::path& file) {
             // Runs after asUser has gone out of scope. Nothing in the test gives the file its
             // mode back, so this read needs a process that permission bits do not bind, such as
             // root.
             EXPECT_EQ(ReadBytes(file), "[audio]\nbuffer=128\nsr=48000\n");
             EXPECT_FALSE(fs::exists(file.string() + ".bad"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostRig rig;
        fs::create_directories(rig.folder);
        const fs::path file = rig.folder / "settings.ini";
        c.make(file);
        {
            // Declared before the host is made and destroyed after rig.host.reset(), so the host's
            // start, writes and end run under it. It stays empty for the other cases.
            std::optional<test_support::UnprivilegedFileAccess> asUser;
            if (c.asUser) asUser.emplace();
            iplug::IPlugAPPHost& host = rig.Make(true);
            ASSERT_TRUE(host.Init());
            EXPECT_EQ(host.mState, iplug::AppState{}) << "the fresh settings are used";
            // Three changes give the host three occasions to complain, yet one message is expected
            // below. The last value, 256, is the one the garbage case looks for in the new file.
            ChangeBufferSize(host, 256);
            ChangeBufferSize(host, 512);
            ChangeBufferSize(host, 256);
            rig.host.reset();
        }
        // An assertion that stops the test, since the next lines index the first message.
        ASSERT_EQ(rig.messages.size(), 1u);
        EXPECT_EQ(rig.messages[0].second, "Settings");
        EXPECT_NE(rig.messages[0].first.find(file.string()), std::string::npos) << rig.messages[0].first;
        c.check(file);
    }
}

TEST(AppHostSettingsFile, ALinkedFileStaysALinkAndItsTargetTakesTheChange) {
    HostRig rig;
    const fs::path dotfiles = rig.folder.parent_path() / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(rig.folder);
    std::ofstream(dotfiles / "mirelume.ini")
        << "[audio]\nbuffer=128\nsr=48000\n[midi]\nindev=off\noutdev=off\n";
    // A relative target is resolved from the link's own folder, not from the working folder, which
    // is why dotfiles is made beside rig.folder.
    fs::create_symlink("../dotfiles/mirelume.ini", rig.folder / "settings.ini");

    iplug::IPlugAPPHost& host = rig.Make(true);
    ASSERT_TRUE(host.Init());
    EXPECT_EQ(host.mState.bufferSize, 128u);
    EXPECT_EQ(host.mState.sampleRate, 48000u);
    ChangeBufferSize(host, 256);

    // Renaming a new file onto the link's path would put a regular file in its place and leave the
    // target at 128. The write has to go to the target instead.
    EXPECT_TRUE(fs::is_symlink(rig.folder / "settings.ini"));
    EXPECT_EQ(fs::read_symlink(rig.folder / "settings.ini"), "../dotfiles/mirelume.ini");
    const std::string target = ReadBytes(dotfiles / "mirelume.ini");
    EXPECT_NE(target.find("buffer=256\n"), std::string::npos) << target;
    EXPECT_NE(target.find("sr=48000\n"), std::string::npos) << target;
    EXPECT_TRUE(rig.messages.empty());
    // One entry in each folder, the link here and its target there: no temporary file and no .bad
    // copy is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.folder), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1);
}

} // namespace
} // namespace apphost_testing
