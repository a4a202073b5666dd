// The export session with an exporter of the test's own (the replay driver's own tests and the
// export's end-to-end tests run the real one): refusals, the one-export-at-a-time rule, cancelling,
// every failure's text, the move to the destination (replacing, failing, across file systems),
// reveal, and closing the editor while an export runs.
#include "recording/QvExportSession.h"

#include <foundation/Folders.h>
#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include "UnprivilegedFileAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace MirelumeApp;
using OrvaneKit::ExportContainerFormat;
using OrvaneKit::ExportError;
using OrvaneKit::ExportResult;
using OrvaneKit::QvExportSettings;

// The whole sentence is compared, so a change of wording in the session has to be made here too.
constexpr const char* kNoClockAnchor =
    "This take has no clock anchor, so it can't be synced to video. It was likely armed before the host "
    "transport started, so no audio ever reached the recorder.";

// A file that is missing or cannot be opened reads as an empty string, so comparing with expected
// text also proves that the file exists.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces earlier contents. The temporary stream closes at the end of the statement, so the text
// is on file before the next line runs.
void writeAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// An exporter the test steers: it reports its progress, then holds until released or cancelled,
// and ends as told. A cancelled export removes its staged file, as the real exporter does.
class HeldExporter {
public:
    std::vector<double> progress = {0.25, 0.5, 1.0};
    // Set this before the export is released; it is read once the hold ends.
    std::optional<OrvaneKit::ExportFailure> failure;

    QvExportSession::Exporter exporter() {
        // The returned function keeps `this`, so the HeldExporter has to outlive every export
        // started with it.
        return [this](const OrvaneKit::RecordingHandle& take, OrvaneKit::ExportResolution resolution,
                      ExportContainerFormat format, std::function<bool()> isCancelled,
                      std::function<void(double)> report) -> ExportResult {
            // Counted first, before the take is noted or the file is staged. A test that waits for
            // `calls` alone must not read `seenTake` yet; it waits for the progress or the end of
            // the export.
            ++calls;
            seenResolution = resolution;
            seenTake = take.audioFileURL;
            // The same place and name for every export of one format, which is why the tests can
            // predict a kept video's path.
            const fs::path staged = foundation::Folders::cache().path / "Exports" /
                                    ("out." + std::string(OrvaneKit::fileExtension(format)));
            fs::create_directories(staged.parent_path());
            writeAll(staged, "movie");
            for (double p : progress) report(p);
            std::unique_lock lock(mutex_);
            // Waiting gives up the lock, so release() can get in. Cancelling does not notify, so
            // the short timeout is what makes a cancel noticed, within about 2 ms. An exporter
            // that was released beforehand skips the loop and no longer looks at cancelling.
            while (!released_) {
                if (isCancelled()) {
                    sawCancel = true;
                    fs::remove(staged);
                    return {{}, OrvaneKit::ExportCancelled{}};
                }
                wake_.wait_for(lock, std::chrono::milliseconds(2));
            }
            // Looked at only after the hold, so a failing export still reports all its progress
            // first.
            if (failure) {
                fs::remove(staged);
                return {{}, *failure};
            }
            return {staged, std::nullopt};
        };
    }
    // Stays released: later exports of this exporter run straight through, and a second call, as
    // in TearDown after finishExport, changes nothing.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

    std::atomic<int> calls{0};
    std::atomic<bool> sawCancel{false};
    OrvaneKit::ExportResolution seenResolution;
    fs::path seenTake;

private:
    // Guards `released_` between the test's thread and the export's.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

class ExportSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test's name keep tests that run side by side out of each
        // other's folders.
        folder =
            fs::temp_directory_path() / ("export-session-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The exports folder lies in the shared cache, so files left by an earlier run would spoil
        // the checks that it is empty.
        fs::remove_all(exportsFolder());
        // Revealing is only noted in `revealed`; no file manager is opened.
        session = QvExportSession::make(
            {held.exporter(), [this](const fs::path& file) { revealed.push_back(file); }});
    }
    void TearDown() override {
        // Order matters: let a held export go, wait for its thread, and only then remove the
        // folder it may still be writing to.
        held.release();
        session->closeAndWait();
        fs::remove_all(folder);
    }

    static fs::path exportsFolder() { return foundation::Folders::cache().path / "Exports"; }
    // A folder that was never created counts as empty. The existence test must come first, because
    // is_empty throws on a missing path.
    static bool exportsEmpty() { return !fs::exists(exportsFolder()) || fs::is_empty(exportsFolder()); }

    // A take with an anchor (or without), its audio file only a name: the exporter is the test's.
    fs::path take(const std::string& name, bool anchored = true) {
        const fs::path audio = folder / (name + ".caf");
        writeAll(audio, "caf");
        const OrvaneKit::PerformanceClockAnchor anchor{0.1, 0.2};
        if (anchored) {
            // Writing returns an error if there is one, so false means that the sidecar now lies
            // beside the audio.
            EXPECT_FALSE(anchor.write(OrvaneKit::PerformanceClockAnchor::sidecarURL(audio)));
        }
        return audio;
    }

    // Turns the main queue until `done` holds (the export's thread hands its results over there).
    template <class F> void pumpUntil(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            driver.runPending();
            // Checked again right after the queue has run, so a result that just arrived ends the
            // wait without another sleep.
            if (done()) return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the condition never held";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void finishExport() {
        // Released first, since the export could not end while held and the wait would run into
        // its deadline.
        held.release();
        pumpUntil([&] { return !session->isExporting.get(); });
    }

    foundation::ManualDriver driver;
    // Declared before `session` so that it is destroyed after it; the session holds a function
    // that points to it.
    HeldExporter held;
    std::shared_ptr<QvExportSession> session;
    std::vector<fs::path> revealed;
    fs::path folder;
};

TEST_F(ExportSessionTest, ATakeWithoutAClockAnchorIsRefusedAndKeepsTheEarlierExport) {
    session->lastExportURL.set(folder / "earlier.mp4");
    session->exportTake(take("take-A", false), {}, folder / "out.mov");
    // Checked without turning the queue: the refusal is immediate and no thread is started.
    EXPECT_EQ(session->lastError.get(), kNoClockAnchor);
    EXPECT_FALSE(session->isExporting.get());
    EXPECT_FALSE(session->hasTask());
    EXPECT_EQ(session->lastExportURL.get(), folder / "earlier.mp4");
    // Runs whatever might have been queued, so a late start of the exporter would show in the
    // count.
    driver.runPending();
    EXPECT_EQ(held.calls, 0);
}

TEST_F(ExportSessionTest, AnExportPublishesItsProgressUnchangedAndEndsAtTheDestination) {
    // The repeated 1.0 shows that equal values in a row are passed on and not merged.
    held.progress = {0.25, 0.5, 1.0, 1.0};
    std::vector<double> seen;
    // Dropping the first value skips the one delivered on subscribing, so `seen` starts with the
    // export's own reset to 0.
    auto watch = session->progressClock.progress.subscribe([&](const double& p) { seen.push_back(p); },
                                                           {.dropFirst = 1});
    int sessionChanges = 0;
    auto changes = session->onObjectWillChange([&] { ++sessionChanges; });
    const fs::path destination = folder / "My take.mp4";
    writeAll(destination, "an older file");

    const QvExportSettings square{OrvaneKit::ExportAspectPreset::square,
                                  OrvaneKit::ExportResolutionTier::hd1080, ExportContainerFormat::mp4};
    session->exportTake(take("take-B"), square, destination);
    EXPECT_TRUE(session->isExporting.get());
    EXPECT_TRUE(session->hasTask());
    // Counted after the start, which publishes changes of its own; from here on the progress alone
    // is running.
    const int startChanges = sessionChanges;
    // Five values: the reset to 0 and the four reports.
    pumpUntil([&] { return seen.size() == 5; });
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.25, 0.5, 1.0, 1.0})) << "every value, as sent";
    EXPECT_EQ(sessionChanges, startChanges) << "progress ticks are the clock's, not the session's";
    // The square preset at the 1080 tier gives 1080 by 1080.
    EXPECT_EQ(held.seenResolution, (OrvaneKit::ExportResolution{1080, 1080}));
    EXPECT_EQ(held.seenTake, folder / "take-B.caf");

    finishExport();
    EXPECT_FALSE(session->hasTask());
    EXPECT_FALSE(session->lastError.get());
    EXPECT_EQ(session->lastExportURL.get(), destination);
    EXPECT_EQ(readAll(destination), "movie") << "the older file was replaced";
    EXPECT_TRUE(exportsEmpty());

    session->revealLastExport();
    EXPECT_EQ(revealed, std::vector<fs::path>{destination});
    session->lastExportURL.set(std::nullopt);
    session->revealLastExport();
    EXPECT_EQ(revealed.size(), 1u) << "nothing to reveal";
}

TEST_F(ExportSessionTest, ASecondExportWhileOneRunsChangesNothing) {
    session->exportTake(take("take-C"), {}, folder / "first.mov");
    // The first export must be inside the exporter before the others are tried, and the hold keeps
    // it there.
    pumpUntil([&] { return held.calls == 1; });
    int changes = 0;
    auto watch = session->onObjectWillChange([&] { ++changes; });
    const QvExportSettings other{OrvaneKit::ExportAspectPreset::vertical,
                                 OrvaneKit::ExportResolutionTier::uhd4k, ExportContainerFormat::mp4};
    // One attempt repeats the running export's settings and destination, the other differs in
    // both; neither may be queued or disturb the first.
    for (const auto& [settings, destination] :
         {std::pair{QvExportSettings{}, folder / "first.mov"}, std::pair{other, folder / "second.mp4"}})
        session->exportTake(take("take-D"), settings, destination);
    // Not even an error is published, so a view that watches the session has nothing to redraw.
    EXPECT_EQ(changes, 0);
    finishExport();
    EXPECT_EQ(held.calls, 1);
    EXPECT_EQ(held.seenTake, folder / "take-C.caf");
    EXPECT_EQ(session->lastExportURL.get(), folder / "first.mov");
    EXPECT_FALSE(fs::exists(folder / "second.mp4"));
}

TEST_F(ExportSessionTest, CancellingLeadsBackToIdleWithoutAMessageOrAFile) {
    int changes = 0;
    auto watch = session->onObjectWillChange([&] { ++changes; });
    session->cancelExport();
    EXPECT_EQ(changes, 0) << "idle: nothing to cancel";

    // Starting an export clears the earlier result, and cancelling does not bring it back. A
    // refused take, by contrast, leaves it alone.
    session->lastExportURL.set(folder / "earlier.mov");
    session->exportTake(take("take-E"), {}, folder / "out.mov");
    pumpUntil([&] { return held.calls == 1; });
    session->cancelExport();
    // The exporter is not released here, so only the cancel can end the export.
    pumpUntil([&] { return !session->isExporting.get(); });
    EXPECT_TRUE(held.sawCancel);
    EXPECT_FALSE(session->lastError.get());
    EXPECT_FALSE(session->lastExportURL.get());
    EXPECT_FALSE(fs::exists(folder / "out.mov"));
    EXPECT_TRUE(exportsEmpty());
}

TEST_F(ExportSessionTest, EveryFailureHasItsText) {
    using Case = ExportError::Case;
    // The writer's own detail, such as "Broken pipe", is left out of its text, while a system
    // error's message is appended to the general one.
    const struct {
        OrvaneKit::ExportFailure failure;
        const char* text;
    } cases[] = {
        {ExportError{Case::cannotOpenTelemetry, {}},
         "Couldn't read the recorded take. It may be missing or damaged."},
        {ExportError{Case::cannotOpenAudio, {}}, "Couldn't read the recorded audio for this take."},
        {ExportError{Case::cannotCreateRenderer, {}}, "Couldn't set up the video renderer."},
        {ExportError{Case::cannotCreateWriter, {}}, "Couldn't create the output video file."},
        {ExportError{Case::writerFailed, {}}, "The export failed while writing the video file."},
        {ExportError{Case::writerFailed, "Broken pipe"}, "The export failed while writing the video file."},
        {OrvaneKit::ExportSystemError{"No space left on device"}, "Export failed: No space left on device"},
        {OrvaneKit::VizRecordingFileError::of(OrvaneKit::VizRecordingFileError::Case::truncatedHeader),
         "Export failed: truncatedHeader"},
        {OrvaneKit::ExportAudioPump::PumpFailure{OrvaneKit::ExportAudioPump::PumpError::appendFailed, {}},
         "Export failed: The take's audio could not be added to the video."},
    };
    for (const auto& c : cases) EXPECT_EQ(QvExportSession::errorMessage(c.failure), c.text);
    // A cancel is the user's own doing and has no text, which is why the session shows no error
    // after it.
    EXPECT_EQ(QvExportSession::errorMessage(OrvaneKit::ExportCancelled{}), std::nullopt);

    // Through a whole export: the text, no destination; and the next export starts clean.
    held.failure = ExportError{Case::cannotCreateWriter, {}};
    session->exportTake(take("take-F"), {}, folder / "out.mov");
    finishExport();
    EXPECT_EQ(session->lastError.get(), "Couldn't create the output video file.");
    EXPECT_FALSE(session->lastExportURL.get());
    // A failure does not reset the progress; the next start does.
    EXPECT_EQ(session->progressClock.progress.get(), 1.0);

    // Declared before the session that uses it, so it is destroyed later.
    HeldExporter next;
    auto again = QvExportSession::make({next.exporter(), {}});
    // Values from an imagined earlier run, so that each reset at the start is a real change.
    again->lastError.set("an earlier failure");
    again->progressClock.progress.set(0.5);
    std::vector<std::string> order;
    auto a = again->lastError.subscribe([&](const auto&) { order.push_back("lastError"); }, {.dropFirst = 1});
    auto b = again->lastExportURL.subscribe([&](const auto&) { order.push_back("lastExportURL"); },
                                            {.dropFirst = 1});
    auto p = again->progressClock.progress.subscribe([&](const auto&) { order.push_back("progress"); },
                                                     {.dropFirst = 1});
    auto e =
        again->isExporting.subscribe([&](const auto&) { order.push_back("isExporting"); }, {.dropFirst = 1});
    again->exportTake(take("take-G"), {}, folder / "again.mov");
    // isExporting comes last, so whoever reacts to it finds the error, the result and the progress
    // already reset.
    EXPECT_EQ(order, (std::vector<std::string>{"lastError", "lastExportURL", "progress", "isExporting"}));
    EXPECT_FALSE(again->lastError.get());
    EXPECT_EQ(again->progressClock.progress.get(), 0.0);
    // Released and waited for before the test ends, because the subscriptions and the exporter are
    // local to it.
    next.release();
    again->closeAndWait();
}

// The text of a save that failed for `reason`, naming where the video is kept.
std::string keptText(const std::string& reason, const fs::path& kept) {
    // Built from the session's own prefixes, so only the way the parts are joined is fixed here.
    return QvExportSession::kSaveFailedPrefix + reason + ". " + QvExportSession::kKeptAtPrefix +
           kept.string() + ".";
}

// A small memory file system of the test's own, when the test may mount one (as root): a disk
// that really fills up.
class TinyDisk {
public:
    explicit TinyDisk(const fs::path& at) : at_(at) {
        fs::create_directories(at_);
        // Without root, or where mounting is refused, this stays false and the case that needs the
        // disk is passed over.
        mounted_ =
            ::geteuid() == 0 &&
            std::system(("mount -t tmpfs -o size=64k tiny '" + at_.string() + "' 2>/dev/null").c_str()) == 0;
    }
    // A TinyDisk that is local to a test is unmounted before TearDown removes the folder around
    // it.
    ~TinyDisk() {
        if (mounted_) (void)std::system(("umount '" + at_.string() + "'").c_str());
    }
    bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

TEST_F(ExportSessionTest, AFailedMoveKeepsTheVideoAndGivesTheFirstFailingCallsReason) {
    const fs::path staged = folder / "staged.mp4";
    // 200,000 bytes against the 65,536 of the tiny disk.
    const std::string video(200'000, 'v'); // larger than the tiny disk
    TinyDisk tiny(folder / "tiny");
    // Acts out a move across file systems without needing one: EXDEV makes the mover fall back to
    // copying, and the copy leaves a piece behind before reporting a full disk. That piece has to
    // be cleared away.
    QvExportSession::FileMover crossAndFull = QvExportSession::FileMover::standard();
    crossAndFull.rename = [](const fs::path&, const fs::path&) { return EXDEV; };
    crossAndFull.copy = [](const fs::path&, const fs::path& to) {
        writeAll(to, "part");
        return ENOSPC;
    };
    struct Case {
        const char* what;
        std::function<fs::path()> destination; // makes the place and names the file
        std::string reason;
        QvExportSession::FileMover mover = QvExportSession::FileMover::standard();
        // Root ignores permission bits, so the read-only case would succeed unless it runs with
        // ordinary rights.
        bool asUser = false;
        bool needsTinyDisk = false;
    };
    const Case cases[] = {
        {"a read-only folder",
         [&] {
             // The folder is made read-only only after the older file is inside, and is made
             // writable again at the end so that TearDown can delete it.
             fs::create_directories(folder / "read-only");
             writeAll(folder / "read-only" / "clip.mp4", "older");
             ::chmod((folder / "read-only").c_str(), 0555);
             return folder / "read-only" / "clip.mp4";
         },
         "Permission denied", QvExportSession::FileMover::standard(), true},
        {"a folder that was removed",
         [&] {
             fs::create_directories(folder / "gone");
             fs::remove(folder / "gone");
             return folder / "gone" / "clip.mp4";
         },
         "No such file or directory"},
        {"a full disk on another file system",
         [&] {
             writeAll(folder / "tiny" / "clip.mp4", "older");
             return folder / "tiny" / "clip.mp4";
         },
         "No space left on device", QvExportSession::FileMover::standard(), false, true},
        {"a full disk met by the copy", [&] { return folder / "full.mp4"; }, "No space left on device",
         crossAndFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before destination() is called, which would otherwise write into a plain
        // folder that never fills up.
        if (c.needsTinyDisk && !tiny.mounted()) continue;
        // Written anew for each case, so no case depends on what the one before left behind.
        writeAll(staged, video);
        const fs::path to = c.destination();
        // Noted before the move, since afterwards a wrongly created file could not be told from an
        // older one.
        const bool hadOlder = fs::exists(to);
        std::optional<std::string> error;
        {
            // The inner block gives the ordinary rights up again before the checks, which run with
            // the test's usual ones.
            std::optional<test_support::UnprivilegedFileAccess> user;
            if (c.asUser) {
                ::chmod(folder.c_str(), 0777); // the staged file may move out, only the destination refuses
                user.emplace();
            }
            error = QvExportSession::moveExportedFile(staged, to, c.mover);
        }
        EXPECT_EQ(error, keptText(c.reason, staged));
        EXPECT_EQ(readAll(staged), video) << "the finished video survives";
        if (hadOlder) {
            EXPECT_EQ(readAll(to), "older") << "the older file is untouched";
        }
        // In the removed-folder case there is no directory to list, and iterating over it would
        // throw.
        if (fs::is_directory(to.parent_path())) {
            for (const auto& entry : fs::directory_iterator(to.parent_path())) {
                EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos)
                    << entry.path();
            }
        }
    }
    ::chmod((folder / "read-only").c_str(), 0755);
}

// Through the session: the failed save keeps the video, says where and why, offers it for saving
// elsewhere, and saving it there makes it the last export.
TEST_F(ExportSessionTest, AKeptVideoCanBeSavedElsewhere) {
    QvExportSession::FileMover full = QvExportSession::FileMover::standard();
    // Exactly one refusal: the first rename fails and the later ones really run. The function
    // refers to this local, so every save has to be finished before the test ends.
    std::atomic<int> refusals{1};
    full.rename = [&](const fs::path& from, const fs::path& to) {
        // ENOSPC and not EXDEV, so the failure is final and no copy is tried.
        if (refusals-- > 0) return ENOSPC;
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    };
    // Takes the place of the idle session from SetUp, because the mover is given when a session is
    // made.
    session = QvExportSession::make({held.exporter(), {}}, full);
    session->exportTake(take("take-H"), {}, folder / "out.mov");
    finishExport();
    const fs::path kept = exportsFolder() / "out.mov";
    EXPECT_EQ(session->lastError.get(), keptText("No space left on device", kept));
    EXPECT_EQ(session->keptExportURL.get(), kept);
    EXPECT_FALSE(session->lastExportURL.get());
    EXPECT_EQ(readAll(kept), "movie");

    // Into a folder that is gone: still kept, with the new reason.
    session->saveKeptExport(folder / "gone" / "clip.mov");
    // Saving a kept video raises isExporting as an export does, so the same wait serves for both.
    pumpUntil([&] { return !session->isExporting.get(); });
    EXPECT_EQ(session->lastError.get(), keptText("No such file or directory", kept));
    EXPECT_EQ(session->keptExportURL.get(), kept);

    session->saveKeptExport(folder / "elsewhere.mov");
    pumpUntil([&] { return !session->isExporting.get(); });
    EXPECT_FALSE(session->lastError.get());
    EXPECT_FALSE(session->keptExportURL.get());
    EXPECT_EQ(session->lastExportURL.get(), folder / "elsewhere.mov");
    EXPECT_EQ(readAll(folder / "elsewhere.mov"), "movie");
    EXPECT_TRUE(exportsEmpty());

    session->saveKeptExport(folder / "again.mov");
    // With no kept video the call starts no task, so there is nothing to wait for.
    EXPECT_FALSE(session->hasTask()) << "nothing is kept any more";
}

TEST_F(ExportSessionTest, MovingReplacesAcrossFileSystems) {
    const fs::path staged = folder / "staged.mp4";
    // Within one file system.
    writeAll(staged, "new");
    writeAll(folder / "kept.mp4", "old");
    EXPECT_EQ(QvExportSession::moveExportedFile(staged, folder / "kept.mp4"), std::nullopt);
    EXPECT_EQ(readAll(folder / "kept.mp4"), "new");
    EXPECT_FALSE(fs::exists(staged));

    // A destination that cannot be replaced (a folder): the old one stays, and so does the video.
    writeAll(staged, "new");
    // A folder with something in it cannot be replaced by a rename, whoever runs the test, so no
    // permissions are needed to make this fail.
    fs::create_directories(folder / "taken.mp4" / "inside");
    const auto error = QvExportSession::moveExportedFile(staged, folder / "taken.mp4");
    ASSERT_TRUE(error);
    // rfind from position 0 matches only at the very start, so this asks whether the text begins
    // with the prefix. The reason after it is left open.
    EXPECT_EQ(error->rfind(QvExportSession::kSaveFailedPrefix, 0), 0u);
    EXPECT_TRUE(fs::exists(folder / "taken.mp4" / "inside"));
    EXPECT_EQ(readAll(staged), "new");

    // Onto another file system (a memory file system), over an older file, leaving no part file.
    const fs::path shm = "/dev/shm";
    struct stat a {
    }, b{};
    // Different device numbers mean different file systems, where a plain rename cannot work.
    // Without such a pair the rest is skipped, but the checks above have already run.
    if (::stat(folder.c_str(), &a) != 0 || ::stat(shm.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to move onto";
    const fs::path away = shm / ("export-session-" + std::to_string(::getpid()));
    fs::create_directories(away);
    writeAll(away / "clip.mp4", "old");
    writeAll(staged, "new across");
    EXPECT_EQ(QvExportSession::moveExportedFile(staged, away / "clip.mp4"), std::nullopt);
    EXPECT_EQ(readAll(away / "clip.mp4"), "new across");
    EXPECT_FALSE(fs::exists(staged));
    // The one entry is clip.mp4 itself; a part file left by the copy would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(away), fs::directory_iterator()), 1);
    fs::remove_all(away);
}

TEST_F(ExportSessionTest, ClosingTheEditorDuringAnExportCancelsWaitsAndPublishesNothing) {
    session->exportTake(take("take-I"), {}, folder / "out.mov");
    pumpUntil([&] { return held.calls == 1; });
    // Returns only when the export's thread is done, so the checks that follow need no pumping.
    session->closeAndWait();
    EXPECT_TRUE(held.sawCancel);
    EXPECT_FALSE(session->hasTask()) << "the export's thread has ended";
    EXPECT_TRUE(exportsEmpty());
    // Lets anything the ended export had queued run, to show that it has no effect: isExporting
    // keeps the value it had at closing.
    driver.runPending();
    EXPECT_TRUE(session->isExporting.get()) << "nothing is published after closing";
    EXPECT_FALSE(fs::exists(folder / "out.mov"));
    session->exportTake(take("take-J"), {}, folder / "later.mov");
    EXPECT_EQ(held.calls, 1) << "a closed session starts nothing";
}

} // namespace
