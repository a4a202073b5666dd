#include "recording/QvExportSession.h"

#include <cerrno>
#include <system_error>

#include "foundation/MainQueue.h"
#include "foundation/Uuid.h"
#include "recording/QvRecordingSession.h"

namespace MirelumeApp {

namespace fs = std::filesystem;
using OrvaneKit::ExportFailure;

namespace {

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

std::string pumpDescription(const OrvaneKit::ExportAudioPump::PumpFailure& failure) {
    if (failure.error == OrvaneKit::ExportAudioPump::PumpError::appendFailed)
        return "The take's audio could not be added to the video.";
    return "The take's audio could not be read" +
           (failure.readerError ? " (" + *failure.readerError + ")." : ".");
}

} // namespace

std::shared_ptr<QvExportSession> QvExportSession::make(Setup setup) {
    return std::shared_ptr<QvExportSession>(new QvExportSession(std::move(setup)));
}

QvExportSession::QvExportSession(Setup setup) : setup_(std::move(setup)) {}

QvExportSession::~QvExportSession() {
    if (!task_.joinable()) return;
    // The export's own thread let go of the last reference: it is ending, and cannot wait for itself.
    if (task_.get_id() == std::this_thread::get_id()) {
        task_.detach();
        return;
    }
    cancelFlag_->set(true);
    task_.join();
}

void QvExportSession::exportTake(const fs::path& take, const OrvaneKit::QvExportSettings& settings,
                                 const fs::path& destination) {
    if (task_.joinable() || closed_) return;
    auto handle = QvRecordingSession::recordingHandle(take);
    if (!handle) {
        lastError.set(handle.error().description());
        return;
    }
    cancelFlag_->set(false);
    lastError.set(std::nullopt);
    lastExportURL.set(std::nullopt);
    progressClock.progress.set(0.0);
    isExporting.set(true);
    task_ = std::thread([self = shared_from_this(), handle = handle.value(), settings, destination] {
        self->run(handle, settings, destination);
    });
}

void QvExportSession::run(OrvaneKit::RecordingHandle handle, OrvaneKit::QvExportSettings settings,
                          fs::path destination) {
    const auto resolution = OrvaneKit::resolvedResolution(settings.aspect, settings.tier);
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

    std::optional<std::string> error;
    std::optional<fs::path> url;
    if (result) {
        error = moveExportedFile(result.url, destination);
        if (!error) url = destination;
    } else {
        error = errorMessage(*result.failure);
    }
    foundation::MainQueue::main().post([weak, error, url] {
        if (auto session = weak.lock()) session->finish(error, url);
    });
}

void QvExportSession::finish(std::optional<std::string> error, std::optional<fs::path> url) {
    if (closed_) return;
    joinTask();
    isExporting.set(false);
    lastError.set(std::move(error));
    lastExportURL.set(std::move(url));
}

void QvExportSession::joinTask() {
    if (task_.joinable()) task_.join();
}

void QvExportSession::cancelExport() {
    if (isExporting.get()) cancelFlag_->set(true);
}

void QvExportSession::revealLastExport() const {
    if (const auto& url = lastExportURL.get(); url && setup_.reveal) setup_.reveal(*url);
}

void QvExportSession::closeAndWait() {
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

std::optional<std::string> QvExportSession::moveExportedFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const auto failed = [&from](const std::error_code& why) {
        std::error_code ignored;
        fs::remove(from, ignored);
        return std::optional<std::string>(kSaveFailedPrefix + why.message());
    };
    // Within one file system a rename replaces the old file in one step, or leaves it.
    fs::rename(from, to, ec);
    if (!ec) return std::nullopt;
    if (ec != std::errc::cross_device_link) return failed(ec);
    // Across file systems: a copy beside the destination first, renamed over it once whole.
    fs::path partial = to;
    partial.replace_filename("." + to.filename().string() + "." +
                             foundation::Uuid::random().text().substr(0, 8) + ".partial");
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(partial, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return failed(ec);
    }
    fs::remove(from, ec);
    return std::nullopt;
}

} // namespace MirelumeApp
