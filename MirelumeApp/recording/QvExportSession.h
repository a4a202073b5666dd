#pragma once
// The video export of an editor window: turns the last take into a video file at the place the user
// chose. It checks that the take can be replayed in sync, runs the exporter on a thread of its own,
// publishes the progress, lets the user cancel, moves the finished file from the staging folder to
// its destination, and turns every failure into one line of text. The export sheet, the record row
// and the record chip observe it; the root view owns it (shared: the running export holds it too).
//
// Published values change on the main thread only; the export's thread hands its progress and its
// outcome over through the main queue, holding the session weakly. Closing the editor calls
// `closeAndWait`, so no export outlives the editor's code (which a plug-in host may unload).
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "OrvaneKit/export/ExportChoices.h"
#include "OrvaneKit/export/ExportOutcome.h"
#include "OrvaneKit/recording/RecordingHandle.h"
#include "foundation/Published.h"

namespace MirelumeApp {

// The export's progress, 0 to 1, apart from the session so that only the views that show it
// follow every tick.
class QvExportProgressClock : public foundation::ObservableObject {
public:
    foundation::Published<double> progress{this, 0.0};
};

// Written on the main thread, polled by the exporter's threads.
class QvExportCancelFlag {
public:
    bool get() const {
        std::lock_guard lock(mutex_);
        return state_;
    }
    void set(bool value) {
        std::lock_guard lock(mutex_);
        state_ = value;
    }

private:
    mutable std::mutex mutex_;
    bool state_ = false;
};

class QvExportSession : public foundation::ObservableObject,
                        public std::enable_shared_from_this<QvExportSession> {
public:
    // Writes the take as a video in the staging folder; blocks, off the main thread. `isCancelled`
    // and `progress` may be called from any of the exporter's threads.
    using Exporter = std::function<OrvaneKit::ExportResult(
        const OrvaneKit::RecordingHandle& take, OrvaneKit::ExportResolution resolution,
        OrvaneKit::ExportContainerFormat format, std::function<bool()> isCancelled,
        std::function<void(double)> progress)>;
    // Shows the file in the desktop's file manager.
    using Reveal = std::function<void(const std::filesystem::path& file)>;

    // The two file steps of putting the finished video in place, each answering 0 or the errno of
    // its own first failing call. `rename` replaces `to` in one step within a file system; `copy`
    // makes `to` anew as a whole copy of `from` (written and flushed), failing when `to` exists.
    // Tests put failing steps in place; an empty step is the real one.
    struct FileMover {
        std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
        std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> copy;
        static FileMover standard();
    };

    struct Setup {
        Exporter exporter; // none: every export fails
        Reveal reveal;     // none: revealing does nothing
    };

    static constexpr const char* kSaveFailedPrefix =
        "The export finished but could not be saved to the chosen location: ";
    static constexpr const char* kKeptAtPrefix = "The video is kept at ";

    static std::shared_ptr<QvExportSession> make(Setup setup = {});
    // With the file steps given (tests put failing ones in place).
    static std::shared_ptr<QvExportSession> make(Setup setup, FileMover mover);
    ~QvExportSession();
    QvExportSession(const QvExportSession&) = delete;
    QvExportSession& operator=(const QvExportSession&) = delete;

    foundation::Published<bool> isExporting{this, false};
    foundation::Published<std::optional<std::string>> lastError{this};
    foundation::Published<std::optional<std::filesystem::path>> lastExportURL{this};
    // A finished video that could not be put where the user asked: it stays in the staging folder
    // under this path until the user saves it elsewhere (or starts another export).
    foundation::Published<std::optional<std::filesystem::path>> keptExportURL{this};
    QvExportProgressClock progressClock;

    // Starts exporting the take whose audio file is `take` to `destination`. Ignored while an
    // export runs; a take that cannot be synced sets `lastError` and changes nothing else.
    void exportTake(const std::filesystem::path& take, const OrvaneKit::QvExportSettings& settings,
                    const std::filesystem::path& destination);
    // Moves the kept video to `destination` on the export's thread, as the end of an export does:
    // on success it is the last export; on failure it stays kept and `lastError` says why. Ignored
    // while an export runs or when nothing is kept.
    void saveKeptExport(const std::filesystem::path& destination);
    // Asks a running export to stop at its next poll; nothing while idle.
    void cancelExport();
    void revealLastExport() const;
    // Whether an export task exists (it ends when its outcome is published).
    bool hasTask() const { return task_.joinable(); }

    // For the editor's closing: cancels a running export, waits until its thread has ended (the
    // exporter removes its part-written file) and publishes nothing from then on.
    void closeAndWait();

    // The user's text for a failed export (none for a cancelled one).
    static std::optional<std::string> errorMessage(const OrvaneKit::ExportFailure& failure);
    // Moves the finished file to the destination, replacing a file there only once the new one is
    // in place beside it; none on success, else the user's text with the reason of the first call
    // that failed. The finished file is never removed on failure: the text says where it is.
    static std::optional<std::string> moveExportedFile(const std::filesystem::path& from,
                                                       const std::filesystem::path& to,
                                                       const FileMover& mover = FileMover::standard());

private:
    QvExportSession(Setup setup, FileMover mover);
    void run(OrvaneKit::RecordingHandle handle, OrvaneKit::QvExportSettings settings,
             std::filesystem::path destination);
    // Off the main thread: puts the finished file in place and hands the outcome to the main queue.
    void place(const std::filesystem::path& finished, const std::filesystem::path& destination);
    // Main thread: the task's end.
    void finish(std::optional<std::string> error, std::optional<std::filesystem::path> url,
                std::optional<std::filesystem::path> kept);
    void joinTask();

    Setup setup_;
    FileMover mover_;
    std::shared_ptr<QvExportCancelFlag> cancelFlag_ = std::make_shared<QvExportCancelFlag>();
    std::thread task_;
    std::atomic<bool> closed_{false};
};

} // namespace MirelumeApp
