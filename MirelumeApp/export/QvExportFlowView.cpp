/*
 * Shows one body widget at a time for the export's state, which exportSheetState() picks from
 * whether the session is exporting and whether it has a last export URL. Changes to four session
 * values all lead to follow(), which rebuilds the body when the state differs and otherwise brings
 * only the error line up to date. Cancel, Reveal and Done act on the session, so their effect
 * comes back through those same subscriptions, while starting an export and dismissing the sheet
 * go to the callbacks in the inputs.
 */
#include "export/QvExportFlowView.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "export/QvExportFlow.h"
#include "export/QvExportRows.h"
#include "export/QvExportSettingsView.h"
#include "kit/DarkAppearance.h"
#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "recording/QvExportSession.h"

namespace MirelumeApp {

// The session pointer must not be null and must stay valid while the view lives: it is
// dereferenced here and the buttons' callbacks hold references to it.
QvExportFlowView::QvExportFlowView(QvExportFlowViewInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-export-flow"));
    applyDarkAppearance(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The sheet takes its layout's size, so it grows and shrinks as bodies and the error line come
    // and go.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    QvExportSession& session = *inputs_.exportSession;
    build(exportSheetState(session.isExporting.get(), session.lastExportURL.get().has_value()));
    const auto changed = [this](const auto&) { follow(); };
    // The first delivery is dropped because build() has just shown the present values.
    bag_.push_back(session.isExporting.subscribe(changed, {.dropFirst = 1}));
    bag_.push_back(session.lastExportURL.subscribe(changed, {.dropFirst = 1}));
    bag_.push_back(session.lastError.subscribe(changed, {.dropFirst = 1}));
    bag_.push_back(session.keptExportURL.subscribe(changed, {.dropFirst = 1}));
}

// The subscriptions call into this view, so they go before its other members and its child
// widgets.
QvExportFlowView::~QvExportFlowView() { bag_.clear(); }

void QvExportFlowView::follow() {
    const QvExportSession& session = *inputs_.exportSession;
    const auto state = exportSheetState(session.isExporting.get(), session.lastExportURL.get().has_value());
    if (state != state_)
        build(state);
    else if (state == QvExportSheetState::settings)
        showError(session.lastError.get());
}

// The settings view and error line are children of the old body and go with it, so both pointers
// are cleared before anything can use them again.
void QvExportFlowView::build(QvExportSheetState state) {
    state_ = state;
    settings_ = nullptr;
    errorLine_ = nullptr;
    shownError_.reset();
    // The old body may be the sender of the click that led here: it goes once that is over.
    if (body_) {
        // A hidden widget takes no room in a layout, so the sheet is sized for the new body while
        // the old one still waits for deletion.
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setSpacing(kSpacing);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QvExportSession& session = *inputs_.exportSession;
    switch (state) {
        case QvExportSheetState::exporting: {
            column->setContentsMargins(kInset, kInset, kInset, kInset);
            auto* title = new QLabel(QStringLiteral("Exporting"), body_);
            title->setObjectName(QStringLiteral("qv-export-title"));
            title->setFont(ovFont(13, OvWeight::semibold));
            QPalette palette = title->palette();
            palette.setColor(QPalette::WindowText, ovColor(OvTheme::inkPrimary));
            title->setPalette(palette);
            auto* progress = new QvExportProgressRow(
                session.progressClock, [&session] { session.cancelExport(); }, body_);
            progress->setFixedWidth(kProgressWidth);
            column->addWidget(title, 0, Qt::AlignLeft);
            column->addWidget(progress, 0, Qt::AlignLeft);
            break;
        }
        case QvExportSheetState::finished: {
            column->setContentsMargins(kInset, kInset, kInset, kInset);
            // The dereference needs lastExportURL to be set, so the finished state must not be
            // chosen without it.
            auto* completion = new QvExportCompletionRow(
                *session.lastExportURL.get(), [&session] { session.revealLastExport(); },
                [this, &session] {
                    session.lastExportURL.set(std::nullopt);
                    if (inputs_.onDismiss) inputs_.onDismiss();
                },
                body_);
            completion->setFixedWidth(kCompletionWidth);
            column->addWidget(completion, 0, Qt::AlignLeft);
            break;
        }
        case QvExportSheetState::settings: {
            column->setContentsMargins(0, 0, 0, 0);
            settings_ = new QvExportSettingsView(
                QvExportFlow::takeDuration(inputs_.take),
                [this](OrvaneKit::QvExportSettings chosen) {
                    if (inputs_.onExport) inputs_.onExport(chosen);
                },
                [this] {
                    if (inputs_.onDismiss) inputs_.onDismiss();
                },
                body_);
            column->addWidget(settings_);
            // Called once body_ has its column and the settings are in it, since the line is
            // inserted above them.
            showError(session.lastError.get());
            break;
        }
    }
    layout()->addWidget(body_);
    body_->show();
}

// Replaces the line only when the message or the kept flag differs. If a message arrives first and
// the kept video after it, the first call makes a line without a button and the second, with kept
// now true, replaces it by one that has the button.
void QvExportFlowView::showError(const std::optional<std::string>& message) {
    QvExportSession& session = *inputs_.exportSession;
    const bool kept = session.keptExportURL.get().has_value();
    if (message == shownError_ && kept == shownKept_ && (errorLine_ != nullptr) == message.has_value())
        return;
    shownError_ = message;
    shownKept_ = kept;
    // The line may hold the button whose click led here: it goes once that is over.
    if (errorLine_) {
        errorLine_->hide();
        errorLine_->deleteLater();
    }
    errorLine_ = nullptr;
    if (!message) return;
    std::function<void()> saveElsewhere;
    // Without a kept video the function stays empty, and QvExportErrorLine then makes no button.
    if (kept) saveElsewhere = [&session] { QvExportFlow::runSaveKeptPanel(session); };
    errorLine_ = new QvExportErrorLine(QString::fromStdString(*message), kErrorWidth, body_,
                                       QString::fromUtf8(kSaveElsewhere), std::move(saveElsewhere));
    // Above the settings, the settings view's own inset beside it.
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    column->insertWidget(0, errorLine_, 0, Qt::AlignLeft);
    // No bottom inset: the settings view below brings 16 of its own.
    errorLine_->setContentsMargins(16, 16, 16, 0);
}

void QvExportFlowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ovColor(OvTheme::cardSurface));
}

} // namespace MirelumeApp
