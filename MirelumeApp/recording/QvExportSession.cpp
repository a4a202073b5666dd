/*
 * Runs one export at a time on a thread of its own and brings the outcome back to the main thread.
 * exportTake clears the published state and starts run, which calls the exporter; a finished video
 * goes on to place, while a failure is posted straight to finish. saveKeptExport enters the same
 * path at place, with a file that an earlier move left behind. The thread stays joinable until
 * finish or closeAndWait joins it, and that is what turns away a second start.
 */
#include "recording/QvExportSession.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "foundation/MainQueue.h"
#include "foundation/Uuid.h"
#include "recording/QvRecordingSession.h"

namespace MirelumeApp {

namespace fs = std::filesystem;
using OrvaneKit::ExportFailure;

namespace {

// Joins several lambdas into one callable, from which std::visit picks by the type held; an
// alternative that no lambda accepts fails to compile.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

std::string pumpDescription(const OrvaneKit::ExportAudioPump::PumpFailure& failure) {
    if (failure.error == OrvaneKit::ExportAudioPump::PumpError::appendFailed)
        return "The take's audio could not be added to the video.";
    return "The take's audio could not be read" +
           (failure.readerError ? " (" + *failure.readerError + ")." : ".");
}

int renameFile(const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Reads and writes by hand so that the reason given is the first failing call's own: a full disk
// is ENOSPC from write (or from fsync or close, which report what the write left pending), not
// whatever a later clean-up call left in errno.
int copyFile(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    // O_EXCL fails with EEXIST when the name is taken, so the copy cannot write into a file that
    // was there before.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    // 1 << 20 is 1,048,576 bytes: when reads come back full, a file of 2.5 times that takes three
    // reads with data and a fourth that returns 0.
    std::vector<char> buffer(1 << 20);
    while (error == 0) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        // Zero is the end of the file and leaves error at 0; a negative count leaves with the
        // errno just stored.
        if (n <= 0) break;
        // A write may take fewer bytes than it was offered. With n = 1000 and a first write of
        // 600, the next one starts at byte 600 and offers 400.
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write that takes nothing sets no errno and could repeat without end, so it is
            // reported as EIO.
            if (w < 0)
                error = errno;
            else if (w == 0)
                error = EIO;
            else
                done += w;
        }
    }
    if (error == 0 && ::fsync(out) != 0) error = errno;
    // The file is closed whatever happened before, but a close error counts only when no earlier
    // step failed.
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    return error;
}

} // namespace

QvExportSession::FileMover QvExportSession::FileMover::standard() { return {renameFile, copyFile}; }

namespace {
// Fills an empty step with the real one, since calling an empty std::function throws.
QvExportSession::FileMover completed(QvExportSession::FileMover mover) {
    if (!mover.rename) mover.rename = renameFile;
    if (!mover.copy) mover.copy = copyFile;
    return mover;
}
} // namespace

std::shared_ptr<QvExportSession> QvExportSession::make(Setup setup) {
    return make(std::move(setup), FileMover::standard());
}

// The constructor is private, so make_shared cannot reach it. The session must be owned by a
// shared_ptr because exportTake and saveKeptExport call shared_from_this.
std::shared_ptr<QvExportSession> QvExportSession::make(Setup setup, FileMover mover) {
    return std::shared_ptr<QvExportSession>(new QvExportSession(std::move(setup), std::move(mover)));
}

QvExportSession::QvExportSession(Setup setup, FileMover mover)
    : setup_(std::move(setup)), mover_(completed(std::move(mover))) {}

QvExportSession::~QvExportSession() {
    if (!task_.joinable()) return;
    // The export's own thread let go of the last reference: it is ending, and cannot wait for itself.
    if (task_.get_id() == std::this_thread::get_id()) {
        // Destroying a joinable std::thread ends the program; detaching makes task_ safe to
        // destroy.
        task_.detach();
        return;
    }
    cancelFlag_->set(true);
    task_.join();
}

void QvExportSession::exportTake(const fs::path& take, const OrvaneKit::QvExportSettings& settings,
                                 const fs::path& destination) {
    // The thread stays joinable after its function returns, so no new export starts between the
    // posting of an outcome and its publication.
    if (task_.joinable() || closed_) return;
    auto handle = QvRecordingSession::recordingHandle(take);
    if (!handle) {
        lastError.set(handle.error().description());
        return;
    }
    // The same flag serves successive exports, so an earlier cancel must be cleared before the new
    // thread can poll it.
    cancelFlag_->set(false);
    lastError.set(std::nullopt);
    lastExportURL.set(std::nullopt);
    keptExportURL.set(std::nullopt); // an earlier kept video stays on disk; its text named it
    progressClock.progress.set(0.0);
    isExporting.set(true);
    // The strong reference keeps the session alive while run uses its members. Settings and
    // destination are captured by value, because the caller's references may be gone before the
    // thread ends.
    task_ = std::thread([self = shared_from_this(), handle = handle.value(), settings, destination] {
        self->run(handle, settings, destination);
    });
}

void QvExportSession::run(OrvaneKit::RecordingHandle handle, OrvaneKit::QvExportSettings settings,
                          fs::path destination) {
    const auto resolution = OrvaneKit::resolvedResolution(settings.aspect, settings.tier);
    // Messages waiting in the main queue hold this weak pointer, so they do not prolong the
    // session's life; one that arrives too late does nothing.
    std::weak_ptr<QvExportSession> weak = weak_from_this();
    auto flag = cancelFlag_;
    OrvaneKit::ExportResult result;
    if (setup_.exporter)
        result = setup_.exporter(
            handle, resolution, settings.format, [flag] { return flag->get(); },
            [weak](double fraction) {
                foundation::MainQueue::main().post([weak, fraction] {
                    auto session = weak.lock();
                    if (session && !session->closed_) session->progressClock.progress.set(fraction);
                });
            });
    else
        result.failure = OrvaneKit::ExportSystemError{"no exporter is available"};

    if (result) {
        place(result.url, destination);
        return;
    }
    // A cancelled export has no message, so finish returns the session to idle with no error, no
    // URL and no kept file.
    foundation::MainQueue::main().post([weak, error = errorMessage(*result.failure)] {
        if (auto session = weak.lock()) session->finish(error, std::nullopt, std::nullopt);
    });
}

// Exactly one of url and kept gets a value: the destination after a successful move, or the path
// where the finished file still lies.
void QvExportSession::place(const fs::path& finished, const fs::path& destination) {
    std::optional<std::string> error = moveExportedFile(finished, destination, mover_);
    std::optional<fs::path> url;
    std::optional<fs::path> kept;
    if (error)
        kept = finished;
    else
        url = destination;
    foundation::MainQueue::main().post([weak = weak_from_this(), error, url, kept] {
        if (auto session = weak.lock()) session->finish(error, url, kept);
    });
}

void QvExportSession::finish(std::optional<std::string> error, std::optional<fs::path> url,
                             std::optional<fs::path> kept) {
    // closeAndWait has already taken care of the thread; an outcome still queued at that time is
    // dropped here.
    if (closed_) return;
    // Posting the outcome is the thread's last step, so this wait is short. It also frees task_
    // for the next export.
    joinTask();
    isExporting.set(false);
    lastError.set(std::move(error));
    lastExportURL.set(std::move(url));
    keptExportURL.set(std::move(kept));
}

void QvExportSession::saveKeptExport(const fs::path& destination) {
    // The kept path is not cleared while the move runs: finish replaces it with none on success,
    // or with the same path on failure.
    const auto kept = keptExportURL.get();
    if (task_.joinable() || closed_ || !kept) return;
    lastError.set(std::nullopt);
    lastExportURL.set(std::nullopt);
    progressClock.progress.set(1.0); // the video is whole; only its place is left
    isExporting.set(true);
    task_ = std::thread(
        [self = shared_from_this(), from = *kept, destination] { self->place(from, destination); });
}

void QvExportSession::joinTask() {
    if (task_.joinable()) task_.join();
}

// The flag is polled through the exporter. place does not look at it, so a cancel that comes while
// the finished file is being moved does not stop the move.
void QvExportSession::cancelExport() {
    if (isExporting.get()) cancelFlag_->set(true);
}

void QvExportSession::revealLastExport() const {
    if (const auto& url = lastExportURL.get(); url && setup_.reveal) setup_.reveal(*url);
}

void QvExportSession::closeAndWait() {
    // Set before the join, so that progress and outcomes already waiting in the main queue find
    // the session closed.
    closed_ = true;
    cancelFlag_->set(true);
    joinTask();
}

std::optional<std::string> QvExportSession::errorMessage(const ExportFailure& failure) {
    using OrvaneKit::ExportError;
    return std::visit(
        Overloaded{
            [](const ExportError& e) -> std::optional<std::string> {
                switch (e.kind) {
                    case ExportError::Case::cannotOpenTelemetry:
                        return "Couldn't read the recorded take. It may be missing or damaged.";
                    case ExportError::Case::cannotOpenAudio:
                        return "Couldn't read the recorded audio for this take.";
                    case ExportError::Case::cannotCreateRenderer:
                        return "Couldn't set up the video renderer.";
                    case ExportError::Case::cannotCreateWriter:
                        return "Couldn't create the output video file.";
                    // Shares the text after the switch, which also gives a result for a value
                    // outside the listed cases.
                    case ExportError::Case::writerFailed:
                        break;
                }
                return "The export failed while writing the video file.";
            },
            [](const OrvaneKit::ExportCancelled&) -> std::optional<std::string> { return std::nullopt; },
            [](const OrvaneKit::ExportSystemError& e) -> std::optional<std::string> {
                return "Export failed: " + e.description;
            },
            [](const OrvaneKit::VizRecordingFileError& e) -> std::optional<std::string> {
                return "Export failed: " + e.description();
            },
            [](const OrvaneKit::ExportAudioPump::PumpFailure& e) -> std::optional<std::string> {
                return "Export failed: " + pumpDescription(e);
            },
        },
        failure);
}

std::optional<std::string> QvExportSession::moveExportedFile(const fs::path& from, const fs::path& to,
                                                             const FileMover& mover) {
    // The finished file stays where it is on every failure: it is the user's work.
    const auto failed = [&from](int error) {
        return std::optional<std::string>(kSaveFailedPrefix + std::string(std::strerror(error)) + ". " +
                                          kKeptAtPrefix + from.string() + ".");
    };
    const FileMover steps = completed(mover);
    // Within one file system a rename replaces the old file in one step, or leaves it.
    int error = steps.rename(from, to);
    if (error == 0) return std::nullopt;
    // EXDEV means that the two paths lie on different file systems, which a copy can overcome.
    // Another error, such as EACCES, is final.
    if (error != EXDEV) return failed(error);
    // Across file systems: a copy beside the destination first, renamed over it once whole.
    fs::path partial = to;
    // For take.mp4 the name has the form .take.mp4.1a2b3c4d.partial. It lies in the destination's
    // own folder so that the second rename stays within one file system, and the random part keeps
    // it apart from other partial files.
    partial.replace_filename("." + to.filename().string() + "." +
                             foundation::Uuid::random().text().substr(0, 8) + ".partial");
    error = steps.copy(from, partial);
    if (error == 0) error = steps.rename(partial, to);
    if (error != 0) {
        // The result of the clean-up is dropped, so the text still gives the reason the copy or
        // the rename failed.
        std::error_code ignored;
        fs::remove(partial, ignored);
        return failed(error);
    }
    // The video is already in place, so a staging file that cannot be deleted does not turn the
    // export into a failure.
    std::error_code ignored;
    fs::remove(from, ignored);
    return std::nullopt;
}

} // namespace MirelumeApp
