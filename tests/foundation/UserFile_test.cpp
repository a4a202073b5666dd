/*
 * Exercises UserFile's three operations, read, keepCopy and replace, against real files, links,
 * pipes and folders. The fixture makes a fresh temporary folder before each test and deletes it
 * afterwards, so the tests share nothing on disk. Two of the tests are tables: each row builds its
 * own situation, the same call runs on it, and the outcome is compared with what the row expects.
 * Folder listings taken before and after refused calls show that nothing was added or removed.
 */
#include "foundation/UserFile.h"

#include "FileText.h"
#include "UnprivilegedFileAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace foundation {
namespace {

namespace fs = std::filesystem;
using State = UserFileRead::State;
using namespace std::chrono_literals;

using foundation_test::readText;

// Truncates first, so writing to an existing name replaces its contents. An existing file keeps
// its mode, while a new one gets 0666 less the umask.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Uses lstat, so a link is described itself and not its target. The zeroed struct makes a failed
// call return mode 0 after the failure is recorded.
mode_t modeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return info.st_mode;
}

// What stands in the folder, by name, so a test sees a copy or a temporary file left behind.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // The iterator gives entries in no fixed order, hence the sort below: without it two listings
    // of the same folder could compare unequal.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes with every value in them, NUL included.
std::string binaryBytes(std::size_t size) {
    // A fixed starting value gives the same bytes on every run. The arithmetic is unsigned, so it
    // wraps without undefined behaviour, and the byte is taken from bit 16 upwards because the
    // lowest bits of such a generator repeat after very few steps.
    std::string bytes(size, '\0');
    unsigned x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

class UserFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the X characters, so this must be a writable array
        // and is copied to root_ only after the call.
        char pattern[] = "/tmp/mirelume-userfile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    // remove_all deletes links themselves without following them, so a test may link to /dev/zero
    // or outside the folder.
    void TearDown() override { fs::remove_all(root_); }

    // The read on a thread of its own: one that waits on a pipe is woken by opening the pipe's
    // write end and reported, rather than hanging the test program.
    UserFileRead readWithoutHanging(const fs::path& path, std::size_t maxBytes) {
        // The lambda borrows path and maxBytes by reference, which holds because get() below waits
        // for the thread before this function returns.
        auto pending = std::async(std::launch::async, [&] { return UserFile::read(path, maxBytes); });
        if (pending.wait_for(60s) != std::future_status::ready) {
            ADD_FAILURE() << "the read of " << path << " waits";
            // Opening the write end lets a reader blocked in open go on, and closing it gives that
            // reader end of file. O_NONBLOCK keeps this open from waiting in turn: with no reader
            // on the pipe it fails at once, and the descriptor check skips the close.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        return pending.get();
    }

    fs::path root_;
};

// Each row creates something at one path and states how the read must end. Links are judged by
// what they lead to: one to a regular file is read, one to a pipe or device is refused as that
// kind, and one to nothing counts as missing.
TEST_F(UserFileTest, ReadTakesOnlyRegularFilesOfBoundedSizeAndNeverWaits) {
    constexpr std::size_t kLimit = 64;
    struct Case {
        const char* what;
        std::function<void(const fs::path& at)> make;
        State state;
        // An empty text means that no problem may be reported at all.
        std::string problem; // a part of it
        std::string bytes;
    };
    // Exactly 64 bytes, so this row must be read whole, while the next row adds one byte, making
    // 65, and must be refused.
    const std::string binary = binaryBytes(kLimit);
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, State::missing, "", ""},
        {"an empty file", [](const fs::path& at) { writeText(at, ""); }, State::read, "", ""},
        {"binary bytes up to the limit", [&](const fs::path& at) { writeText(at, binary); }, State::read, "",
         binary},
        {"one byte over the limit", [&](const fs::path& at) { writeText(at, binary + "x"); }, State::tooLarge,
         "larger than 64 bytes", ""},
        {"a 50 MB file",
         [](const fs::path& at) {
             writeText(at, "");
             // Extends the empty file to its full length without writing the data, so the row
             // costs little time.
             fs::resize_file(at, 50'000'000);
         },
         State::tooLarge, "larger than 64 bytes", ""},
        {"a relative link to a file",
         [](const fs::path& at) {
             fs::create_directories(at.parent_path() / "dotfiles");
             writeText(at.parent_path() / "dotfiles" / "real", "linked");
             // A relative link target is resolved from the folder holding the link, not from the
             // working directory, so the dotfiles folder has to stand beside it.
             fs::create_symlink("dotfiles/real", at);
         },
         State::read, "", "linked"},
        {"a link to nothing", [](const fs::path& at) { fs::create_symlink("nowhere", at); }, State::missing,
         "", ""},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }, State::notRegular, "a folder", ""},
        {"a named pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
         State::notRegular, "a named pipe", ""},
        {"a link to a named pipe",
         [](const fs::path& at) {
             ASSERT_EQ(::mkfifo((at.string() + ".pipe").c_str(), 0644), 0);
             fs::create_symlink(at.filename().string() + ".pipe", at);
         },
         State::notRegular, "a named pipe", ""},
        {"a link to an endless device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
         State::notRegular, "a device", ""},
        {"a loop of links",
         [](const fs::path& at) {
             // settings.ini points to settings.ini.other, which points back, so the path never
             // resolves and opening it fails.
             fs::create_symlink(at.filename().string() + ".other", at);
             fs::create_symlink(at.filename(), at.string() + ".other");
         },
         State::unreadable, "symbolic links", ""},
        {"a path below a file",
         [](const fs::path& at) {
             writeText(at.parent_path() / "plain", "x");
             // The link leads through a regular file as if it were a folder. That is an error of
             // its own kind, so the state is unreadable, unlike the link to nothing above.
             fs::create_symlink("plain/inside", at);
         },
         State::unreadable, "cannot be opened", ""},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Folders 1, 2, 3 and so on keep the helper files of one row, such as dotfiles or plain,
        // away from the others.
        const fs::path folder = root_ / std::to_string(++serial);
        fs::create_directories(folder);
        const fs::path at = folder / "settings.ini";
        c.make(at);
        const UserFileRead result = readWithoutHanging(at, kLimit);
        EXPECT_EQ(result.state, c.state);
        EXPECT_NE(result.problem.find(c.problem), std::string::npos) << result.problem;
        // Searching for an empty text succeeds in any string, so the check above proves nothing
        // for rows without a problem. This one requires both to be empty or both to be filled.
        EXPECT_EQ(result.problem.empty(), c.problem.empty()) << result.problem;
        EXPECT_EQ(result.bytes, c.bytes);
    }
}

// Mode 0 stops ordinary users but not root, so under root the read must first succeed. The
// remaining checks run while asUser is in scope and expect refusal whoever started the test.
TEST_F(UserFileTest, FileWithoutReadAccessIsUnreadableExceptToRoot) {
    const fs::path file = root_ / "locked";
    writeText(file, "[audio]\nbuffer=128\n");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    if (::geteuid() == 0) {
        const UserFileRead asRoot = UserFile::read(file, 1024);
        EXPECT_EQ(asRoot.state, State::read);
        EXPECT_EQ(asRoot.bytes, "[audio]\nbuffer=128\n");
    }
    test_support::UnprivilegedFileAccess asUser;
    const UserFileRead result = UserFile::read(file, 1024);
    EXPECT_EQ(result.state, State::unreadable);
    EXPECT_NE(result.problem.find("Permission denied"), std::string::npos) << result.problem;
    std::string error;
    // Copying needs to read the source, so it meets the same refusal and must pass the system's
    // reason on.
    EXPECT_FALSE(UserFile::keepCopy(file, &error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
}

TEST_F(UserFileTest, KeptCopiesAreByteIdenticalBesideTheNameAndNeverReplaceEarlierOnes) {
    // A large file is copied whole (in pieces, not in memory at once); through a link the copy
    // holds the target's bytes but lies beside the link, and the link stays.
    const std::string large = binaryBytes(3'000'001);
    const fs::path file = root_ / "settings.ini";
    writeText(file, large);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    std::string error;
    EXPECT_EQ(UserFile::keepCopy(file, &error), std::optional(root_ / "settings.ini.bad")) << error;
    // The name .bad is now taken, so the next copy must move on to .bad.2 and leave the first
    // untouched.
    writeText(file, "second");
    EXPECT_EQ(UserFile::keepCopy(file, &error), std::optional(root_ / "settings.ini.bad.2")) << error;
    EXPECT_EQ(readText(root_ / "settings.ini.bad"), large);
    EXPECT_EQ(readText(root_ / "settings.ini.bad.2"), "second");
    // The mask drops the file type bits. Mode 0640 was set explicitly, so a copy made with common
    // defaults, such as 0644, would show up here.
    EXPECT_EQ(modeOf(root_ / "settings.ini.bad") & 0777, 0640u) << "as private as the file it keeps";

    fs::create_directories(root_ / "dotfiles");
    writeText(root_ / "dotfiles" / "prefs.json", "{not json");
    fs::create_symlink("dotfiles/prefs.json", root_ / "prefs.json");
    EXPECT_EQ(UserFile::keepCopy(root_ / "prefs.json", &error), std::optional(root_ / "prefs.json.bad"))
        << error;
    EXPECT_EQ(readText(root_ / "prefs.json.bad"), "{not json");
    EXPECT_TRUE(fs::is_symlink(root_ / "prefs.json"));
    EXPECT_EQ(namesIn(root_ / "dotfiles"), std::vector<std::string>{"prefs.json"});

    // Nothing is made of what is not a regular file, and nothing is left behind.
    fs::create_directory(root_ / "folder");
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0644), 0);
    const auto before = namesIn(root_);
    for (const char* name : {"folder", "pipe", "missing"}) {
        // Cleared each time, so a message left by the previous name cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(UserFile::keepCopy(root_ / name, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_EQ(namesIn(root_), before);
}

TEST_F(UserFileTest, ReplaceWritesThroughLinksAndKeepsTheTargetsPermissions) {
    fs::create_directories(root_ / "dotfiles" / "deeper");
    // The expected modes depend on the umask: a new file asked for with 0666 becomes 0666 & ~022 =
    // 0644, and 0600 stays 0600. The mask belongs to the whole process, so the old one is put back
    // after the loop.
    const mode_t oldMask = ::umask(022);
    struct Case {
        const char* what;
        std::function<void()> make;
        fs::path name;    // the path written
        fs::path written; // where the contents must land
        mode_t mode;
        // Matters only when the target does not exist yet: the private file row leaves it at 0666
        // and still expects 0600.
        unsigned newFileMode = 0666;
    };
    const Case cases[] = {
        {"a new file", [] {}, root_ / "new.ini", root_ / "new.ini", 0644},
        {"a new file asked to be private", [] {}, root_ / "new-private.ini", root_ / "new-private.ini", 0600,
         0600},
        {"a private file",
         [&] {
             writeText(root_ / "private.ini", "old");
             ::chmod((root_ / "private.ini").c_str(), 0600);
         },
         root_ / "private.ini", root_ / "private.ini", 0600},
        {"a relative link",
         [&] {
             writeText(root_ / "dotfiles" / "a.ini", "old");
             fs::create_symlink("dotfiles/a.ini", root_ / "relative.ini");
         },
         root_ / "relative.ini", root_ / "dotfiles" / "a.ini", 0644},
        {"a chain of links",
         [&] {
             writeText(root_ / "dotfiles" / "deeper" / "b.ini", "old");
             // Resolved from dotfiles, where this link lies, so the chain ends at
             // dotfiles/deeper/b.ini. The second link is absolute, which covers both forms in one
             // chain.
             fs::create_symlink("deeper/b.ini", root_ / "dotfiles" / "b-link");
             fs::create_symlink(root_ / "dotfiles" / "b-link", root_ / "chain.ini");
         },
         root_ / "chain.ini", root_ / "dotfiles" / "deeper" / "b.ini", 0644},
        {"a link to a file not made yet",
         [&] { fs::create_symlink("dotfiles/c.ini", root_ / "dangling.ini"); }, root_ / "dangling.ini",
         root_ / "dotfiles" / "c.ini", 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Taken after the row is set up and before the write. It looks at the name itself, so it
        // is true for the dangling link too.
        const bool wasLink = fs::is_symlink(c.name);
        std::string error;
        ASSERT_TRUE(UserFile::replace(c.name, "new contents\n", &error, c.newFileMode)) << error;
        EXPECT_EQ(readText(c.written), "new contents\n");
        EXPECT_EQ(fs::is_symlink(c.name), wasLink);
        EXPECT_EQ(modeOf(c.written) & 07777, c.mode);
    }
    ::umask(oldMask);
    EXPECT_EQ(namesIn(root_ / "dotfiles" / "deeper"), std::vector<std::string>{"b.ini"})
        << "no temporary stays";
}

TEST_F(UserFileTest, ReplaceLeavesWhatIsNotARegularFileAlone) {
    fs::create_directory(root_ / "folder");
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0644), 0);
    fs::create_symlink("pipe", root_ / "link-to-pipe");
    // A link to itself, which can never be resolved to a target.
    fs::create_symlink("loop", root_ / "loop");
    const auto before = namesIn(root_);
    for (const char* name : {"folder", "pipe", "link-to-pipe", "loop"}) {
        std::string error;
        EXPECT_FALSE(UserFile::replace(root_ / name, "x", &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_EQ(namesIn(root_), before);
    EXPECT_TRUE(fs::is_directory(root_ / "folder"));
    // A temporary file placed inside the folder would escape the listing of root_, so the folder
    // is checked on its own.
    EXPECT_TRUE(fs::is_empty(root_ / "folder"));
    EXPECT_TRUE(S_ISFIFO(modeOf(root_ / "pipe")));
}

} // namespace
} // namespace foundation
