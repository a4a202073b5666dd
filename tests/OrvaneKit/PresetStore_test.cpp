// The user preset store on real files in a temporary folder, and the built-in factory sounds.
#include "OrvaneKit/OrvaneFactoryPresets.h"
#include "OrvaneKit/OrvanePreset.h"
#include "OrvaneKit/OrvanePresetStore.h"

#include <foundation/Folders.h>

#include "UnprivilegedFileAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrvaneKit;
namespace fs = std::filesystem;

namespace {

// Gives each test a temporary root of its own, with the preset folder as a path below it. The
// folder is not created in SetUp: the store or writeFile makes it when needed, so a test can also
// start without one. Everything under the root is removed afterwards.
class PresetStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string,
        // and it holds the real path only after the call.
        std::string pattern = (fs::temp_directory_path() / "preset-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        folder = root / "presets";
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed clean-up cannot hide the
        // result of the test.
        fs::remove_all(root, ignored);
    }

    OrvanePresetStore store() const {
        // The folder path is copied into the provider, so the store does not depend on the
        // fixture's member.
        return OrvanePresetStore([dir = folder]() -> Expected<fs::path> { return dir; });
    }
    // Lists whatever lies in the folder, so a temporary file left by a save would show up here.
    // Directory order is unspecified, hence the sort; it goes by bytes, which puts capitals before
    // small letters.
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeFile(const std::string& name, const std::string& text) const {
        fs::create_directories(folder);
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file before the function returns.
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    fs::path root;
    fs::path folder;
};

TEST_F(PresetStoreTest, NamesMapToSanitisedFiles) {
    const auto s = store();
    // The name is a std::string because one case holds a zero byte, which a C string would cut
    // off.
    struct Case {
        std::string name;
        std::string file;
    };
    // Blanks at both ends go first, the non-breaking space among them; then each forbidden
    // character becomes one underscore, and a name with nothing left becomes Untitled. "  Night:
    // Pad?  " is trimmed to "Night: Pad?" and ends as "Night_ Pad_".
    for (const Case& c : std::vector<Case>{{"  Night: Pad?  ", "Night_ Pad_.json"},
                                           {"", "Untitled.json"},
                                           {"   ", "Untitled.json"},
                                           {"///", "___.json"},
                                           {"My:Pad", "My_Pad.json"},
                                           {"My?Pad", "My_Pad.json"},
                                           {std::string("a\0b", 3), "a_b.json"},
                                           {"\t\u00A0Caf\u00E9 \\ <x> *|\"\n", "Caf\u00E9 _ _x_ ___.json"}}) {
        SCOPED_TRACE(c.name);
        const auto saved = s.save(OrvanePresetParams{}, c.name);
        ASSERT_TRUE(saved.hasValue()) << saved.error().message;
        EXPECT_EQ(saved->filename().string(), c.file);
        EXPECT_TRUE(fs::exists(folder / c.file));
        // Loading must map the name just as saving did, or a preset could not be found under the
        // name the user typed.
        EXPECT_TRUE(s.load(c.name).hasValue());
    }
    // Eight names end in six files: the empty and the blank name share Untitled, and "My:Pad" and
    // "My?Pad" share My_Pad. Names that map to the same file replace each other without an error.
    EXPECT_EQ(filesInFolder(),
              (std::vector<std::string>{"Caf\u00E9 _ _x_ ___.json", "My_Pad.json", "Night_ Pad_.json",
                                        "Untitled.json", "___.json", "a_b.json"}));
    const auto names = s.list();
    // The list shows the name of the file, not the one typed; the original punctuation is not kept
    // there.
    EXPECT_NE(std::find(names.begin(), names.end(), "Night_ Pad_"), names.end());
    EXPECT_TRUE(s.load("Night: Pad?").hasValue());
}

TEST_F(PresetStoreTest, SavesTheIndentedDocumentAndReplacesIt) {
    const auto s = store();
    ASSERT_TRUE(s.save(OrvanePresetParams{}, "Pad").hasValue());
    EXPECT_EQ(contents(folder / "Pad.json"),
              *OrvanePresetParams{}.encode(OrvanePresetParams::Form::indented));
    // The same size is pinned for the indented default patch in the document tests, so a change of
    // format has to be made in both places.
    EXPECT_EQ(contents(folder / "Pad.json").size(), 4444u);

    OrvanePresetParams changed;
    changed.bloom = 0.9f;
    changed.tuningBankName = "é";
    ASSERT_TRUE(s.save(changed, "Pad").hasValue());
    EXPECT_EQ(s.list(), std::vector<std::string>{"Pad"});
    // Replacing leaves exactly one file, with no backup or temporary beside it.
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"Pad.json"});
    // A name at the file system's limit (255 bytes with ".json") saves too.
    const std::string longest(250, 'n');
    // 250 letters and ".json" make exactly 255 bytes, so a temporary name formed by lengthening
    // this one would be refused by the file system.
    ASSERT_TRUE(s.save(changed, longest).hasValue());
    EXPECT_TRUE(s.load(longest).hasValue());
    ASSERT_TRUE(s.remove(longest).hasValue());
    const auto loaded = s.load("Pad");
    ASSERT_TRUE(loaded.hasValue());
    // The accented bank name and the changed bloom both come from the second save, so equality
    // shows that the first document is gone.
    EXPECT_EQ(*loaded, changed);
}

TEST_F(PresetStoreTest, ListsJsonFilesWithoutRegardToCase) {
    for (const char* name :
         {"cherry.json", "Pad.JSON", "apple.json", "notes.txt", "Banana.json", "a.b.json"}) {
        writeFile(name, "{}");
    }
    writeFile("broken.json", "not a patch");
    const auto s = store();
    // Only the order ignores case, putting apple before Banana. The extension does not: Pad.JSON
    // is left out. Only the last extension is removed, so a.b.json appears as a.b. Files are not
    // parsed for the list, so the broken one is still shown.
    EXPECT_EQ(s.list(), (std::vector<std::string>{"a.b", "apple", "Banana", "broken", "cherry"}));

    const auto broken = s.load("broken");
    ASSERT_FALSE(broken.hasValue());
    EXPECT_EQ(broken.error().layer, KitError::Layer::jsonReader);
    // A file that exists but cannot be parsed carries the reader's error without a preset error,
    // so callers can tell it from the missing preset below.
    EXPECT_FALSE(broken.error().presetError);

    const auto missing = s.load("absent");
    ASSERT_FALSE(missing.hasValue());
    EXPECT_EQ(missing.error().presetError, OrvanePresetError::notFound);

    // Removing a preset that is not there counts as success; the wanted state is already reached.
    EXPECT_TRUE(s.remove("absent").hasValue());
    EXPECT_TRUE(s.remove("apple").hasValue());
    EXPECT_FALSE(fs::exists(folder / "apple.json"));
}

TEST_F(PresetStoreTest, FolderFailuresPassThrough) {
    const KitError refusal{KitError::Layer::directoryProvider, "no folder today", 0, std::nullopt};
    const OrvanePresetStore failing([refusal]() -> Expected<fs::path> { return Failure{refusal}; });
    // The provider's error has to come back equal from each operation, not wrapped or replaced by
    // one of the store's own.
    EXPECT_EQ(failing.save(OrvanePresetParams{}, "x").error(), refusal);
    EXPECT_EQ(failing.load("x").error(), refusal);
    EXPECT_EQ(failing.remove("x").error(), refusal);
    EXPECT_EQ(failing.listChecked().error(), refusal);
    // list() turns a failure into an empty list. A caller that must tell "no presets" from "no
    // folder" needs listChecked().
    EXPECT_TRUE(failing.list().empty());

    int calls = 0;
    const fs::path nested = root / "a" / "b" / "c";
    const OrvanePresetStore counting([&calls, nested]() -> Expected<fs::path> {
        ++calls;
        return nested;
    });
    // Even listing creates the folder, with its missing parents a and b.
    EXPECT_TRUE(counting.list().empty());
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(counting.listChecked().hasValue());
    EXPECT_EQ(calls, 2); // asked again for every operation

    // A folder path taken by a file cannot be created: listing fails, saving reports the system.
    writeFile("taken", "x");
    const OrvanePresetStore blocked([dir = folder / "taken"]() -> Expected<fs::path> { return dir; });
    EXPECT_FALSE(blocked.listChecked().hasValue());
    // The save gets past the provider, which only returns a path, and fails when the system is
    // asked to use it.
    EXPECT_EQ(blocked.save(OrvanePresetParams{}, "x").error().layer, KitError::Layer::systemCall);
}

TEST_F(PresetStoreTest, DefaultFolderIsInTheDocumentsFolder) {
    // The kit test environment points XDG_DOCUMENTS_DIR at a temporary home.
    const OrvanePresetStore s;
    const auto dir = s.presetsDirectory();
    ASSERT_TRUE(dir.hasValue());
    // The variable has to be set in the test environment: getenv returns null otherwise, and a
    // path cannot be built from that.
    EXPECT_EQ(*dir, fs::path(std::getenv("XDG_DOCUMENTS_DIR")) / "OrvanePresets");
    EXPECT_TRUE(fs::is_directory(*dir));

    // Without HOME or a configured documents folder the store's folder lies in the password
    // database's home, or there is none: never "/Documents" or a relative path. Only the path is
    // looked at (in a child, so the other tests keep their environment): nothing is created in
    // the real home.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit with its verdict as the exit code. Returning instead would
    // run the rest of the test program a second time, including the TearDown that deletes the
    // shared temporary folder.
    if (child == 0) {
        unsetenv("HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
        const foundation::FolderPath documents = foundation::Folders::documents();
        // Having no documents folder is an accepted answer. "/Documents" is what joining an empty
        // home with the folder name would give, so it is ruled out by name as well as any relative
        // path.
        const bool sound = !documents || (documents.path.is_absolute() && documents.path != "/Documents");
        _exit(sound ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PresetStoreTest, AFailedSaveKeepsTheEarlierFile) {
    const auto s = store();
    ASSERT_TRUE(s.save(OrvanePresetParams{}, "Pad").hasValue());
    const std::string before = contents(folder / "Pad.json");

    // A file size limit below the document's size makes the write fail part-way, even as root.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ would kill the child at the limit. Once ignored, the write returns an
        // error that the store can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The document takes more than 4000 bytes, so 1000 stops it part-way. The limit is set
        // only in the child; the parent can go on writing.
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        OrvanePresetParams changed;
        changed.bloom = 0.1f;
        const auto saved = s.save(changed, "Pad");
        // Exit code 0 means that the save failed as it should and blamed the system call; a
        // successful save or another layer gives 1.
        _exit(!saved.hasValue() && saved.error().layer == KitError::Layer::systemCall ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent sees the same folder as the child, so these checks show what the failed save
    // left: the old bytes and no partial file beside them.
    EXPECT_EQ(contents(folder / "Pad.json"), before);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"Pad.json"});
}

TEST(FactoryPresets, FourBuiltInSounds) {
    const auto& all = OrvaneFactoryPresets::all();
    ASSERT_EQ(all.size(), 4u);
    for (const OrvanePreset& p : all) {
        EXPECT_TRUE(p.isFactory);
        EXPECT_EQ(p.params.presetVersion, 13);
        EXPECT_FALSE(p.params.cloudSeedDeterministic);
        EXPECT_EQ(p.params.resonatorModel, 1);
    }
    // Lookup by index gives an empty result outside 0 to 3, tested just past both ends, so a
    // caller has to check it before use.
    const auto bloomZero = OrvaneFactoryPresets::params(0);
    ASSERT_TRUE(bloomZero);
    EXPECT_EQ(all[0].name, "Bloom Zero (Dry Resonator)");
    EXPECT_EQ(bloomZero->bloom, 0.0f);
    EXPECT_EQ(bloomZero->reverbMix, 0.18f);
    EXPECT_FALSE(OrvaneFactoryPresets::params(4));
    EXPECT_FALSE(OrvaneFactoryPresets::params(-1));

    const OrvanePreset full = OrvaneFactoryPresets::fullBloom();
    EXPECT_EQ(full.name, "Full Bloom");
    EXPECT_EQ(full.params.reverbShimmer, 7.0f);
    EXPECT_EQ(full.params.headPitch, (std::vector<float>{0, 12, -12}));
    EXPECT_EQ(OrvaneFactoryPresets::gentleCloud().name, "Gentle Cloud");
    EXPECT_EQ(OrvaneFactoryPresets::frozenGlass().params.reverbShimmer, 12.0f);
    EXPECT_EQ(OrvaneFactoryPresets::frozenGlass().params.cloudSize, 0.7f);
}

TEST(PresetRecords, EqualityThroughThePatch) {
    const OrvanePreset a{"Pad", false, {}};
    OrvanePreset b = a;
    EXPECT_EQ(a, b);
    b.isFactory = true;
    EXPECT_NE(a, b);
    OrvanePreset nan = a;
    nan.params.bloom = std::nanf("");
    const OrvanePreset sameBits = nan;
    // A copy of a patch with NaN is unequal to its source, so inequality does not prove that
    // something was changed.
    EXPECT_NE(nan, sameBits);
    // Pins the number of the case; reordering the enumeration would change it.
    EXPECT_EQ(rawValue(OrvanePresetError::notFound), 2);
}

mode_t modeOf(const fs::path& file) {
    struct stat info {};
    // lstat describes the entry itself and does not follow a link, so callers that want the
    // target's mode pass the target's path.
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return info.st_mode;
}

// Loads on a thread of its own, so a read that waits on a pipe fails the test instead of hanging
// it (the pipe's write end is opened to wake it). `asUser`: with an ordinary user's file access.
Expected<OrvanePresetParams> loadWithoutHanging(const OrvanePresetStore& s, const std::string& name,
                                                const fs::path& file, std::vector<std::string>* ignored,
                                                bool asUser) {
    // The worker borrows the arguments by reference. That holds because pending.get() waits for it
    // before this function returns.
    auto pending = std::async(std::launch::async, [&] {
        // The reduced access is taken inside the worker and lasts until the load has returned, so
        // the waiting thread does not need it to open the pipe.
        std::optional<test_support::UnprivilegedFileAccess> user;
        if (asUser) user.emplace();
        return s.load(name, ignored);
    });
    if (pending.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "loading " << name << " waits";
        // Without O_NONBLOCK this open could itself wait for a reader. With it, the call fails at
        // once when no one is reading, hence the check before closing.
        const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    return pending.get();
}

// Whatever stands in the folder under a preset's name, loading answers at once with the sound or
// a reason a user can read, and leaves the file as it was.
TEST_F(PresetStoreTest, LoadingReadsOnlyRegularFilesOfAPresetsSizeAndChangesNothing) {
    const auto s = store();
    fs::create_directories(folder);
    // mkdtemp makes the root accessible to its owner only. Opening both folders to others lets the
    // ordinary user reach the files, so the refusal in the "Locked" case comes from the file and
    // not from the path to it.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(root / "dotfiles");
    OrvanePresetParams sound;
    sound.bloom = 0.25f;
    const std::string document = *sound.encode(OrvanePresetParams::Form::indented);
    std::ofstream(root / "dotfiles" / "Linked.json", std::ios::binary) << document;

    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        bool loads;
        bool notFound;
        std::string reason; // a part of the message
        bool asUser = false;
    };
    // Links are followed and judged by what they lead to: a regular file loads, /dev/zero is
    // refused as a device, and a missing target counts as not found. Reading /dev/zero until its
    // end would never finish, so the kind of file has to be checked before the content.
    const Case cases[] = {
        {"Good", [&](const fs::path& f) { std::ofstream(f, std::ios::binary) << document; }, true, false, ""},
        {"Link to good", [&](const fs::path& f) { fs::create_symlink(root / "dotfiles" / "Linked.json", f); },
         true, false, ""},
        {"Bravo Pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, false, false,
         "it is a named pipe"},
        {"Endless", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, false, false,
         "it is a device"},
        {"A folder", [](const fs::path& f) { fs::create_directory(f); }, false, false, "it is a folder"},
        {"Dangling", [](const fs::path& f) { fs::create_symlink("gone.json", f); }, false, true, ""},
        {"Huge",
         [](const fs::path& f) {
             // Extending the file gives it a length of 60 million bytes without writing them, far
             // over the limit of 1048576. The two bytes at its start are a valid patch, so only
             // the size can be the reason.
             std::ofstream(f, std::ios::binary) << "{}";
             fs::resize_file(f, 60'000'000);
         },
         false, false, "it is larger than 1048576 bytes"},
        {"Locked",
         [&](const fs::path& f) {
             // The document itself is good, so only the permissions stand in the way. Root may
             // read a file of mode 0, which is why this case runs with an ordinary user's access.
             std::ofstream(f, std::ios::binary) << document;
             ::chmod(f.c_str(), 0);
         },
         false, false, "Permission denied", true},
        {"Not JSON", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "{bloom: 1"; }, false,
         false, "it is not a sound document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / (std::string(c.name) + ".json");
        c.make(file);
        // Taken with the lstat values before loading, so the later comparison also notices a link
        // replaced by a regular file.
        const bool wasLink = fs::is_symlink(file);
        struct stat before {};
        ::lstat(file.c_str(), &before);
        // The leftover entry must be gone after a successful load, as these documents have no
        // unreadable keys.
        std::vector<std::string> ignored{"stale"};
        const auto loaded = loadWithoutHanging(s, c.name, file, &ignored, c.asUser);
        EXPECT_EQ(loaded.hasValue(), c.loads);
        if (loaded) {
            EXPECT_EQ(loaded->bloom, 0.25f);
            EXPECT_TRUE(ignored.empty());
        } else {
            // Compares two truth values, so it fails both when a missing file is not reported as
            // such and when another reason is passed off as not found.
            EXPECT_EQ(loaded.error().presetError == OrvanePresetError::notFound, c.notFound)
                << loaded.error().message;
            EXPECT_NE(loaded.error().message.find(c.reason), std::string::npos) << loaded.error().message;
        }
        struct stat after {};
        ::lstat(file.c_str(), &after);
        EXPECT_EQ(fs::is_symlink(file), wasLink);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    EXPECT_EQ(contents(root / "dotfiles" / "Linked.json"), document);
}

TEST_F(PresetStoreTest, FieldsOfTheWrongFormAreNamedWhenLoaded) {
    writeFile("Odd.json", R"({"bloom": "loud", "delaySync": 1, "reverbMix": 0.4, "headPan": [0.1, "left"],
                             "motorRateHz": null, "somethingNew": 3})");
    std::vector<std::string> ignored;
    const auto loaded = store().load("Odd", &ignored);
    ASSERT_TRUE(loaded.hasValue());
    // In the file delaySync comes before headPan; the result follows the table instead. The null
    // for an optional key and the unknown key are not reported.
    EXPECT_EQ(ignored, (std::vector<std::string>{"bloom", "headPan", "delaySync"}))
        << "in the document's table order";
    EXPECT_EQ(loaded->bloom, OrvanePresetParams{}.bloom);
    EXPECT_EQ(loaded->reverbMix, 0.4f);
}

// Saving goes through a link to its target and keeps the permissions the user gave; a new file
// gets the user's umask. A folder that cannot be written fails with the reason and loses nothing.
TEST_F(PresetStoreTest, SavingWritesThroughLinksAndKeepsPermissions) {
    const auto s = store();
    fs::create_directories(folder);
    fs::create_directories(root / "dotfiles");
    OrvanePresetParams changed;
    changed.bloom = 0.75f;
    const std::string written = *changed.encode(OrvanePresetParams::Form::indented);
    // With mask 027 a new file asked for as 0666 ends as 0640, the mode expected for the two
    // targets that do not exist yet. A kept 0644 can therefore be told from a freshly created
    // file.
    const mode_t oldMask = ::umask(027);
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        fs::path target; // where the document must land (empty: the file itself)
        mode_t mode;
    };
    // "Not yet" is a link whose target is still missing. Its relative path counts from the preset
    // folder, so "../dotfiles/Later.json" lands in dotfiles, and the save has to create the file
    // there instead of replacing the link.
    const Case cases[] = {
        {"New", [](const fs::path&) {}, {}, 0640},
        {"Shared",
         [](const fs::path& f) {
             std::ofstream(f) << "{}";
             ::chmod(f.c_str(), 0644);
         },
         {},
         0644},
        {"Mine",
         [&](const fs::path& f) {
             std::ofstream(root / "dotfiles" / "Mine.json") << "{}";
             ::chmod((root / "dotfiles" / "Mine.json").c_str(), 0644);
             fs::create_symlink(root / "dotfiles" / "Mine.json", f);
         },
         root / "dotfiles" / "Mine.json", 0644},
        {"Not yet", [&](const fs::path& f) { fs::create_symlink("../dotfiles/Later.json", f); },
         root / "dotfiles" / "Later.json", 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / (std::string(c.name) + ".json");
        c.make(file);
        const bool wasLink = fs::is_symlink(file);
        const auto saved = s.save(changed, c.name);
        ASSERT_TRUE(saved.hasValue()) << saved.error().message;
        // The content and the mode are checked where the document should land, while the link
        // check looks at the entry in the preset folder.
        const fs::path target = c.target.empty() ? file : c.target;
        EXPECT_EQ(fs::is_symlink(file), wasLink) << "the link stays a link";
        EXPECT_EQ(contents(target), written);
        // The mask removes the file type bits and keeps the permission bits with setuid, setgid
        // and sticky.
        EXPECT_EQ(modeOf(target) & 07777, c.mode);
        EXPECT_EQ(s.load(c.name)->bloom, 0.75f);
    }
    ::umask(oldMask);
    EXPECT_EQ(filesInFolder(),
              (std::vector<std::string>{"Mine.json", "New.json", "Not yet.json", "Shared.json"}))
        << "no temporary file stays";

    // A folder the user cannot write: a clear reason, the earlier preset whole, nothing left.
    const std::string before = contents(folder / "Shared.json");
    ::chmod(root.c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    {
        // Root could write to the folder despite mode 0555, so the save runs with an ordinary
        // user's access. The block ends that access before the permissions are put back and the
        // files are read.
        test_support::UnprivilegedFileAccess asUser;
        // Saves the default patch over a file holding bloom 0.75, so a write that got through
        // would change the bytes compared afterwards.
        const auto saved = s.save(OrvanePresetParams{}, "Shared");
        ASSERT_FALSE(saved.hasValue());
        EXPECT_NE(saved.error().message.find("Permission denied"), std::string::npos)
            << saved.error().message;
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(contents(folder / "Shared.json"), before);
    EXPECT_EQ(filesInFolder(),
              (std::vector<std::string>{"Mine.json", "New.json", "Not yet.json", "Shared.json"}));
}

} // namespace
