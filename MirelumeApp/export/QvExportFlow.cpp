/*
 * Asks where an export should be saved and hands the answer to the export session. Both panels
 * build the same save dialog, run it through the installed runner or modally, and stop without
 * touching the session when no path comes back. The container's extension is applied twice: in the
 * dialog as it is accepted, and again on the path that is returned.
 */
#include "export/QvExportFlow.h"

#include <QApplication>

#include "export/model/QvExportSheetModel.h"
#include "foundation/Folders.h"
#include "foundation/MainQueue.h"
#include "recording/QvExportSession.h"

namespace MirelumeApp {

namespace fs = std::filesystem;

namespace {

// An empty runner, the initial state, means the dialog is run modally; one that is set takes over
// for both panels.
QvExportFlow::DialogRunner& dialogRunner() {
    static QvExportFlow::DialogRunner runner;
    return runner;
}

// Gives the typed name the container's extension before the dialog takes it, so that the dialog's
// own question about replacing a file is asked for the name the video will have.
class SaveDialog final : public QFileDialog {
public:
    SaveDialog(QWidget* parent, const QString& title, OrvaneKit::ExportContainerFormat format)
        : QFileDialog(parent, title), format_(format) {}

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() && !chosen.front().isEmpty()) {
            const fs::path typed(chosen.front().toStdString());
            const fs::path named = withContainerExtension(typed, format_);
            // The base accept() below reads the selection again, so the corrected name has to be
            // put back first.
            if (named != typed) selectFile(QString::fromStdString(named.string()));
        }
        QFileDialog::accept();
    }

private:
    OrvaneKit::ExportContainerFormat format_;
};

std::optional<fs::path> runModally(QFileDialog& dialog) {
    // The dialog is run from a job of the main queue: its loop runs the queue's timers and jobs
    // (the export's progress, the meters' polls) for as long as the user takes to answer.
    int answer = QDialog::Rejected;
    {
        // Confined to this block so that the nested loop ends as soon as the dialog closes, before
        // its answer is read.
        foundation::MainQueue::NestedLoop loop;
        answer = dialog.exec();
    }
    if (answer != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return fs::path(chosen.front().toStdString());
}

} // namespace

void QvExportFlow::setDialogRunner(DialogRunner runner) { dialogRunner() = std::move(runner); }

std::unique_ptr<QFileDialog> QvExportFlow::makeSaveDialog(const fs::path& take,
                                                          const OrvaneKit::QvExportSettings& settings,
                                                          QWidget* parent) {
    const QvSaveDialogProposal proposal = saveDialogProposal(take, settings.format);
    std::unique_ptr<QFileDialog> dialog =
        std::make_unique<SaveDialog>(parent, QString::fromStdString(proposal.title), settings.format);
    dialog->setObjectName(QStringLiteral("qv-export-save-dialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::ReadOnly, false); // folders may be made from the dialog
    dialog->setNameFilter(QString::fromStdString(proposal.nameFilter));
    dialog->setDefaultSuffix(QString::fromStdString(proposal.defaultSuffix));
    // Without an existing documents folder the dialog keeps its own starting place. The directory
    // is set before the name, so the name is filled in with the dialog already in that folder.
    if (const auto documents = foundation::Folders::documents();
        documents && fs::is_directory(documents.path))
        dialog->setDirectory(QString::fromStdString(documents.path.string()));
    dialog->selectFile(QString::fromStdString(proposal.fileName));
    return dialog;
}

bool QvExportFlow::runSavePanel(const fs::path& take, const OrvaneKit::QvExportSettings& settings,
                                QvExportSession& exportSession) {
    auto dialog = makeSaveDialog(take, settings, QApplication::activeWindow());
    const auto chosen = dialogRunner() ? dialogRunner()(*dialog) : runModally(*dialog);
    if (!chosen) return false;
    // A runner may return a path that did not pass through SaveDialog::accept(), hence the
    // extension here. True means the export was handed to the session, not that it has finished.
    exportSession.exportTake(take, settings, withContainerExtension(*chosen, settings.format));
    return true;
}

bool QvExportFlow::runSaveKeptPanel(QvExportSession& exportSession) {
    const auto kept = exportSession.keptExportURL.get();
    if (!kept) return false;
    OrvaneKit::QvExportSettings settings;
    // The kept file's container is read from its extension: exactly ".mp4" gives mp4, anything
    // else mov. The other settings stay at their defaults, since the dialog uses the format alone.
    settings.format = kept->extension() == ".mp4" ? OrvaneKit::ExportContainerFormat::mp4
                                                  : OrvaneKit::ExportContainerFormat::mov;
    auto dialog = makeSaveDialog(*kept, settings, QApplication::activeWindow());
    const auto chosen = dialogRunner() ? dialogRunner()(*dialog) : runModally(*dialog);
    if (!chosen) return false;
    exportSession.saveKeptExport(withContainerExtension(*chosen, settings.format));
    return true;
}

double QvExportFlow::takeDuration(const fs::path& audioFile) { return exportTakeDuration(audioFile); }

} // namespace MirelumeApp
