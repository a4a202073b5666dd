/*
 * Shows the record button with the saved take, the export's state and the errors below it, and
 * turns clicks into calls on the two sessions. Each watched session value leads to refresh(),
 * which takes a snapshot with state(), has recordRowFace() decide what to show, dresses the button
 * from the answer and lets rebuildBelow() remake the part underneath. In the other direction,
 * startTake() starts a recording, while the export button opens a popover whose chosen settings go
 * through exportChosen() to the save panel. The answer stays in face_, which rebuildBelow() reads,
 * so it must be set first.
 */
#include "export/QvRecordRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "export/QvExportFlow.h"
#include "export/QvExportRows.h"
#include "export/QvExportSettingsView.h"
#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "kit/QvPopover.h"
#include "recording/QvExportSession.h"
#include "recording/QvRecordingSession.h"

#include "foundation/MainQueue.h"

namespace MirelumeApp {

namespace {

// Goes into the alpha of the icon's and labels' colours in refresh(); RecordButton paints nothing
// that could fade by itself.
constexpr qreal kRecordRowDisabledOpacity = 0.5;

// The label lets mouse events through, so a click on the words reaches the button underneath and
// counts as a click on the row.
QLabel* text(const QString& value, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would take the button's text role; it keeps its own colour.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

// The record button: its whole row takes the click, no bezel.
class RecordButton final : public QAbstractButton {
public:
    explicit RecordButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // These three pass the layout's own answers on. The subtitle wraps, so a narrower row needs
    // more height, and heightForWidth() is how the column above learns of it.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        return layout() ? layout()->totalHeightForWidth(width) : -1;
    }

protected:
    // QAbstractButton leaves this pure virtual, so it has to exist. It stays empty because the
    // icon and the two labels are child widgets that draw themselves.
    void paintEvent(QPaintEvent*) override {}
};

// Changes the same palette role that text() picked as the label's foreground, so the new colour is
// the one drawn.
void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// Both session pointers must be set and stay valid as long as the row: they are dereferenced here
// and again on each refresh. The dismiss callback may be empty and is tested before use.
QvRecordRow::QvRecordRow(QvRecordRowInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-record-row-view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 8, 4, 8);
    column->setSpacing(6);

    record_ = new RecordButton(this);
    record_->setObjectName(QStringLiteral("qv-record-row"));
    auto* row = new QHBoxLayout(record_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    icon_ = new QvSymbolView(QStringLiteral("record.circle"), ovColor(OvTheme::accent), 16, record_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = text({}, ovFont(14, OvWeight::semibold), ovColor(OvTheme::inkPrimary), record_);
    title_->setObjectName(QStringLiteral("qv-record-title"));
    subtitle_ = text({}, ovFont(11), ovColor(OvTheme::inkDim), record_);
    subtitle_->setObjectName(QStringLiteral("qv-record-subtitle"));
    subtitle_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    column->addWidget(record_);
    connect(record_, &QAbstractButton::clicked, this, [this] { startTake(); });

    // Only the contents of this container are ever replaced. rebuildBelow() casts its layout to
    // QVBoxLayout without a check, so the layout has to stay of that type.
    below_ = new QWidget(this);
    auto* belowColumn = new QVBoxLayout(below_);
    belowColumn->setContentsMargins(0, 0, 0, 0);
    belowColumn->setSpacing(6);
    column->addWidget(below_);

    // The function reads the take when it is called, not now, so the duration in the settings
    // belongs to the take saved at that moment. It captures the row rather than popover_, which
    // has no value yet while this expression runs. Cancel closes just the popover and leaves the
    // picker around the row open.
    popover_ = new QvPopover(
        QStringLiteral("qv-record-export-window"),
        [this]() -> QWidget* {
            const auto take = inputs_.recording->lastTakeURL.get();
            if (!take) return nullptr;
            return new QvExportSettingsView(
                QvExportFlow::takeDuration(*take),
                [this](OrvaneKit::QvExportSettings chosen) { exportChosen(chosen); },
                [this] { popover_->dismiss(); });
        },
        {}, this);

    // The delivered value is ignored, since refresh() reads both sessions afresh. The first
    // delivery of each subscription is dropped because the refresh() at the end fills the row once
    // for all six.
    const auto changed = [this](const auto&) { refresh(); };
    QvRecordingSession& recording = *inputs_.recording;
    QvExportSession& exporting = *inputs_.exportSession;
    bag_.push_back(recording.isArmed.subscribe(changed, {.dropFirst = 1}));
    bag_.push_back(recording.lastTakeURL.subscribe(changed, {.dropFirst = 1}));
    bag_.push_back(recording.lastError.subscribe(changed, {.dropFirst = 1}));
    bag_.push_back(exporting.isExporting.subscribe(changed, {.dropFirst = 1}));
    bag_.push_back(exporting.lastExportURL.subscribe(changed, {.dropFirst = 1}));
    bag_.push_back(exporting.lastError.subscribe(changed, {.dropFirst = 1}));
    refresh();
}

// The subscriptions go first, so no session change can call refresh() on a row being torn down.
// The popover is deleted here rather than left to the base class, which removes children only
// after the members are destroyed, and the popover's callbacks use inputs_ and popover_.
QvRecordRow::~QvRecordRow() {
    bag_.clear();
    delete popover_;
}

// Copies what the two sessions hold into a plain value, so the rules for the row can live in
// recordRowFace() without Qt or the sessions.
QvRecordRowState QvRecordRow::state() const {
    const QvRecordingSession& recording = *inputs_.recording;
    const QvExportSession& exporting = *inputs_.exportSession;
    QvRecordRowState s;
    s.armed = recording.isArmed.get();
    s.hasRing = recording.recordingBuffer() != nullptr;
    s.unavailableReason = inputs_.unavailableReason;
    s.lastTake = recording.lastTakeURL.get();
    s.recordingError = recording.lastError.get();
    s.isExporting = exporting.isExporting.get();
    s.lastExport = exporting.lastExportURL.get();
    s.exportError = exporting.lastError.get();
    return s;
}

void QvRecordRow::refresh() {
    face_ = recordRowFace(state());
    // A disabled button fades, as a plain button does.
    const qreal opacity = face_.enabled ? 1.0 : kRecordRowDisabledOpacity;
    QColor tint = face_.iconTint == QvRecordRowFace::Tint::red ? exportSystemRed() : ovColor(OvTheme::accent);
    tint.setAlphaF(static_cast<float>(opacity));
    icon_->setSymbol(QString::fromStdString(face_.icon), tint);
    setTextColour(title_, ovColor(OvTheme::inkPrimary, opacity));
    setTextColour(subtitle_, ovColor(OvTheme::inkDim, opacity));
    title_->setText(QString::fromStdString(face_.title));
    subtitle_->setText(QString::fromStdString(face_.subtitle));
    record_->setEnabled(face_.enabled);
    record_->setToolTip(QString::fromStdString(face_.tooltip));
    record_->setAccessibleName(QString::fromStdString(face_.accessibleName));
    rebuildBelow();
}

// Runs on each refresh and builds the lower part from nothing, so no old line has to be updated or
// matched with a new one.
void QvRecordRow::rebuildBelow() {
    auto* column = static_cast<QVBoxLayout*>(below_->layout());
    // What is there may hold the button whose click led here: it goes once that is over.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so the old widget is hidden now; otherwise it
            // would still be seen beside its replacement.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting the item does not delete
        // its widget.
        delete item;
    }
    // The old button is only waiting to be deleted, so the pointer is cleared at once. It stays
    // null unless a saved take is shown below.
    export_ = nullptr;
    QvExportSession& exporting = *inputs_.exportSession;
    if (face_.savedTake) {
        auto* saved = new QWidget(below_);
        auto* row = new QHBoxLayout(saved);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* check =
            new QvSymbolView(QStringLiteral("checkmark.circle.fill"), exportSystemGreen(), 13, saved);
        auto* name = new QvMiddleElidedLabel(QString::fromStdString(*face_.savedTake), saved);
        name->setObjectName(QStringLiteral("qv-record-saved"));
        name->setFont(ovFont(11, OvWeight::regular, OvFontDesign::monospaced));
        QPalette palette = name->palette();
        palette.setColor(QPalette::WindowText, ovColor(OvTheme::inkDim));
        name->setPalette(palette);
        auto* button = new QvExportTextButton(QStringLiteral("Export\u2026"), ovFont(11, OvWeight::semibold),
                                              ovColor(OvTheme::accent), saved);
        button->setObjectName(QStringLiteral("qv-record-export"));
        button->setEnabled(face_.exportEnabled);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (export_) popover_->open(export_);
        });
        export_ = button;
        row->addWidget(check, 0, Qt::AlignVCenter);
        row->addWidget(name, 1, Qt::AlignVCenter);
        row->addWidget(button, 0, Qt::AlignVCenter);
        column->addWidget(saved);
        // At most one of the two rows appears, as recordRowFace() asks for progress only during an
        // export and for completion only outside one. Completion also requires a last export,
        // which is why its URL is dereferenced without a test. Closing the completion row clears
        // that URL, and the subscription to it then rebuilds this part without the row.
        if (face_.showsProgress)
            column->addWidget(new QvExportProgressRow(
                exporting.progressClock, [&exporting] { exporting.cancelExport(); }, below_));
        else if (face_.showsCompletion)
            column->addWidget(new QvExportCompletionRow(
                *exporting.lastExportURL.get(), [&exporting] { exporting.revealLastExport(); },
                [&exporting] { exporting.lastExportURL.set(std::nullopt); }, below_));
        // An export error hangs below the saved take and disappears with it, while the recording
        // error further down stands by itself.
        if (face_.exportError)
            column->addWidget(new QvExportErrorLine(QString::fromStdString(*face_.exportError), 0, below_));
    }
    if (face_.recordingError)
        column->addWidget(new QvExportErrorLine(QString::fromStdString(*face_.recordingError), 0, below_));
    // Layouts skip hidden widgets, so an empty lower part costs the outer column neither height
    // nor its spacing of 6.
    below_->setVisible(column->count() > 0);
}

// Asks for a fresh state instead of trusting face_: the ring has no subscription, so it may have
// changed since the last refresh.
void QvRecordRow::startTake() {
    if (!recordRowStarts(state())) return;
    inputs_.recording->start();
    // The popover closes whether the take started or not: a failure waits in the session's error.
    if (inputs_.dismiss) inputs_.dismiss();
}

void QvRecordRow::exportChosen(const OrvaneKit::QvExportSettings& settings) {
    // The take is copied before anything closes. Without one only the popover closes, and the
    // picker stays open.
    const auto take = inputs_.recording->lastTakeURL.get();
    popover_->dismiss();
    if (!take) return;
    // The picker around the row closes too: a popup left open would take the modal dialog's first
    // click. The dialog runs once this click is over (the row may be gone by then), and only while
    // the session still lives; the hero's export chip shows its progress and Cancel meanwhile.
    if (inputs_.dismiss) inputs_.dismiss();
    // The posted call holds copies of the path and settings and a weak reference, and nothing of
    // the row. weak_from_this() gives a usable reference only if a shared_ptr owns the session;
    // otherwise lock() yields null and no dialog appears.
    std::weak_ptr<QvExportSession> session = inputs_.exportSession->weak_from_this();
    foundation::MainQueue::main().post([session, take = *take, settings] {
        if (auto live = session.lock()) QvExportFlow::runSavePanel(take, settings, *live);
    });
}

} // namespace MirelumeApp
