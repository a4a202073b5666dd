/*
 * Lays out the export settings as three selectors, a box of estimates and the Cancel and Export
 * buttons, all working on model_. A choice goes through its selector's binding into the model, and
 * refresh() then reads the texts back from it, so the widgets keep no settings of their own. The
 * buttons report to the model too, which was given the caller's two callbacks at construction. The
 * duration is also handed over there and is not changed here later.
 */
#include "export/QvExportSettingsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "export/QvExportButton.h"
#include "kit/DarkAppearance.h"
#include "kit/KitFonts.h"
#include "kit/OrvaneSelector.h"
#include "kit/OvColor.h"

namespace MirelumeApp {

namespace {

using namespace OrvaneKit;

// Makes a label in a theme colour. The colour goes into a copy of the label's own palette, so the
// other roles stay as they were.
QLabel* label(const QString& text, const QFont& font, OvRgb colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, ovColor(colour));
    l->setPalette(palette);
    return l;
}

// Makes one option for each value, in the array's order, so the order of the kit's arrays is the
// order in which the selector is given its choices.
template <class Value, std::size_t N>
std::vector<OrvaneOption<Value>> optionsOf(const std::array<Value, N>& cases) {
    std::vector<OrvaneOption<Value>> options;
    // The qualified name picks the kit's text for a value and not the widget helper above.
    for (Value value : cases) options.push_back({std::string(OrvaneKit::label(value)), value});
    return options;
}

// The estimate box's rounded card.
class EstimateBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Nothing is painted outside the rounded corners, so the surface of the settings view shows
    // there.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, ovColor(OvTheme::cardSurface2));
    }
};

} // namespace

// GCC 12 at -O1 with ThreadSanitizer reports the disengaged titles' QString as maybe uninitialized
// when the temporary optionals are destroyed; they are never engaged, so nothing is read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The model is built first, since the bindings, the buttons and refresh() all use it. The
// selectors are then made and put into their groups, the estimate labels follow, and only at the
// end are the texts filled in.
QvExportSettingsView::QvExportSettingsView(double duration, std::function<void(QvExportSettings)> onExport,
                                           std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), model_(duration, std::move(onExport), std::move(onCancel)) {
    setObjectName(QStringLiteral("qv-export-settings"));
    applyDarkAppearance(this);
    setMinimumWidth(300);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    QFont titleFont = ovFont(11, OvWeight::semibold);
    setTracking(titleFont, 1.2);
    column->addWidget(label(QStringLiteral("EXPORT VIDEO"), titleFont, OvTheme::inkDim, this));

    struct Group {
        const char* title;
        const char* name;
        OrvaneSelector* selector;
    };
    // The selectors start with no parent and no title of their own; optionGroup() gives them both
    // a parent and a title label. Each binding reads from and writes to model_ through this view,
    // so it must not be used after the view is gone.
    const Group groups[] = {
        {"ORIENTATION", "qv-export-orientation",
         new OrvaneSelector(std::nullopt,
                            OvBinding<ExportAspectPreset>{[this] { return model_.settings().aspect; },
                                                          [this](ExportAspectPreset v) {
                                                              // The model is set before refresh(), which would
                                                              // otherwise read the estimate for the previous
                                                              // choice. The other two bindings keep the same
                                                              // order.
                                                              model_.setAspect(v);
                                                              refresh();
                                                          }},
                            optionsOf(allExportAspectPresets))},
        {"QUALITY", "qv-export-quality",
         new OrvaneSelector(std::nullopt,
                            OvBinding<ExportResolutionTier>{[this] { return model_.settings().tier; },
                                                            [this](ExportResolutionTier v) {
                                                                model_.setTier(v);
                                                                refresh();
                                                            }},
                            optionsOf(allExportResolutionTiers))},
        {"FORMAT", "qv-export-format",
         new OrvaneSelector(std::nullopt,
                            OvBinding<ExportContainerFormat>{[this] { return model_.settings().format; },
                                                             [this](ExportContainerFormat v) {
                                                                 model_.setFormat(v);
                                                                 refresh();
                                                             }},
                            optionsOf(allExportContainerFormats))},
    };
    for (const Group& group : groups) {
        group.selector->setObjectName(QString::fromUtf8(group.name));
        // Kept so that refresh() can reach the strips; the groups own the selectors.
        selectors_.push_back(group.selector);
        column->addWidget(optionGroup(QString::fromUtf8(group.title), group.selector));
    }
    column->addWidget(estimateSection());
    column->addWidget(buttonRow());
    // Needs the labels made by estimateSection(), whose values are still empty, and the filled
    // selectors_, so it comes after both.
    refresh();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Puts the title over the selector and makes the group its parent, so the selector is deleted
// together with the group and, through it, with this view.
QWidget* QvExportSettingsView::optionGroup(const QString& title, OrvaneSelector* selector) {
    auto* group = new QWidget(this);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label(title, ovFont(10, OvWeight::medium), OvTheme::inkDim, group));
    selector->setParent(group);
    layout->addWidget(selector);
    return group;
}

// Builds the box with empty values and keeps pointers to the three labels that refresh() writes
// to. It must therefore run before the first refresh().
QWidget* QvExportSettingsView::estimateSection() {
    auto* box = new EstimateBox(this);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(10, 10, 10, 10);
    lines->setSpacing(6);
    // Adds one line to the box and returns its value label. The stretch between the two labels
    // pushes the value to the right edge, and the order of the calls is the order of the lines.
    auto row = [&](const QString& name) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(label(name, ovFont(11), OvTheme::inkDim, box));
        line->addStretch(1);
        QLabel* value = label(QString(), ovFont(11, OvWeight::semibold), OvTheme::inkPrimary, box);
        line->addWidget(value);
        lines->addLayout(line);
        return value;
    };
    durationValue_ = row(QStringLiteral("Duration"));
    durationValue_->setObjectName(QStringLiteral("qv-export-duration"));
    sizeValue_ = row(QStringLiteral("Estimated size"));
    sizeValue_->setObjectName(QStringLiteral("qv-export-estimate"));
    // This text has no name beside it, so it goes into the column directly and not through the row
    // helper.
    outputLine_ = label(QString(), ovFont(10), OvTheme::inkFaint, box);
    outputLine_->setObjectName(QStringLiteral("qv-export-output"));
    lines->addWidget(outputLine_);
    return box;
}

// Both buttons go through the model and not straight to the callbacks, so the model decides what a
// press leads to. The view is the connections' context, which ends them when it is destroyed.
QWidget* QvExportSettingsView::buttonRow() {
    auto* rowWidget = new QWidget(this);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    auto* cancel = new QvExportButton(
        QStringLiteral("Cancel"), {ovFont(12), ovColor(OvTheme::inkDim), QColor(Qt::transparent), 0, 0, 0},
        rowWidget);
    cancel->setObjectName(QStringLiteral("qv-export-cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { model_.cancelPressed(); });
    auto* run = new QvExportButton(
        QStringLiteral("Export\u2026"),
        {ovFont(13, OvWeight::semibold), ovColor(OvTheme::background), ovColor(OvTheme::accent), 6, 16, 6},
        rowWidget);
    run->setObjectName(QStringLiteral("qv-export-run"));
    connect(run, &QAbstractButton::clicked, this, [this] { model_.exportPressed(); });
    row->addWidget(cancel);
    // Takes up the spare width, keeping Cancel at the left edge and the export button at the
    // right.
    row->addStretch(1);
    row->addWidget(run);
    return rowWidget;
}

// Run at the end of construction and after each choice. It writes all three texts whichever
// setting changed, so a setter need not know which of them depend on it.
void QvExportSettingsView::refresh() {
    durationValue_->setText(QString::fromStdString(model_.durationText()));
    sizeValue_->setText(QString::fromStdString(model_.estimateText()));
    outputLine_->setText(QString::fromStdString(model_.outputLine()));
    // The strips are asked to repaint because nothing else here tells them that the model behind
    // their bindings has changed.
    for (auto* selector : selectors_) selector->strip()->update();
    update();
}

// Fills the view's whole area with the same card colour as the sheet around it, which also lies
// behind the rounded estimate box.
void QvExportSettingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ovColor(OvTheme::cardSurface));
}

} // namespace MirelumeApp
