/*
 * Builds the MIDI settings column and keeps its controller table in step with the learn session.
 * Row buttons and the confirmed reset hand their work to MidiSettingsModel and leave the table
 * alone; a change of the session's revision makes rebuildTable() read the rows from the engine
 * again and replace every row widget. The channel picker works apart from this, through its own
 * binding. The session pointer is used without a test, so it must be set before the view is made.
 */
#include "shell/MidiSettingsView.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "shell/SettingsWidgets.h"
#include "kit/ScreenRoom.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace MirelumeApp {

namespace {

constexpr int kCcBoxWidth = 56;
constexpr int kRowGap = 10;
constexpr int kRowPadY = 5;

// The row texts' fonts and line heights, made once.
struct RowFonts {
    // Members are initialised in the order they are declared, and the heights below are measured
    // from these fonts, so the fonts must stay first.
    QFont cc = ovFont(12, OvWeight::semibold, OvFontDesign::monospaced);
    QFont name = ovFont(13);
    QFont detail = ovFont(10, OvWeight::regular, OvFontDesign::monospaced);
    QFont button = ovFont(11);
    qreal ccHeight = QFontMetricsF(cc).height();
    qreal nameHeight = QFontMetricsF(name).height();
    qreal detailHeight = QFontMetricsF(detail).height();
    qreal buttonHeight = QFontMetricsF(button).height();

    // Built on first use rather than at program start, because Qt's font classes need the
    // application object to exist. The fonts and heights then stay the same for the rest of the
    // run.
    static const RowFonts& get() {
        static const RowFonts fonts;
        return fonts;
    }
};

// One slot: controller, name over detail, the row button, and the divider below. The texts are
// painted (the table is rebuilt as a whole on every change of the map, so each row stays one
// widget and its button).
class MidiCcRowView final : public QWidget {
public:
    MidiCcRowView(MidiSettingsRow row, MidiLearnSession& session, QWidget* parent)
        : QWidget(parent), row_(std::move(row)) {
        const RowFonts& f = RowFonts::get();
        setObjectName(QStringLiteral("qv-midi-row-%1").arg(row_.cc));
        // From here on the constructor reads row_, since the parameter was moved from in the
        // initialiser list.
        button_ = new SettingsTextButton(QString::fromStdString(row_.button),
                                         SettingsTextButton::Look::plain(f.button, OvTheme::inkDim), this);
        button_->setObjectName(QStringLiteral("qv-midi-row-%1-button").arg(row_.cc));
        // The handler keeps its own copy of the row, but only a reference to the session, which
        // must therefore outlive the row.
        QObject::connect(button_, &QAbstractButton::clicked, this,
                         [&session, row = row_] { MidiSettingsModel::press(session, row); });
        // One accessible element combining its texts.
        QString combined = QString::fromStdString(row_.ccText + ", " + row_.name);
        if (!row_.detail.empty()) combined += QString::fromStdString(", " + row_.detail);
        setAccessibleName(combined);
        // The tallest of text block, controller and button sets the height. With a name 16.5 high
        // and a detail 12.2 high the block is 16.5 + 1 + 12.2 = 29.7, rounded up to 30; if that is
        // the tallest, the row is 30 + 10 + 1 = 41 points high.
        qreal text = f.nameHeight + (row_.detail.empty() ? 0.0 : 1.0 + f.detailHeight);
        text = std::max({text, f.ccHeight, f.buttonHeight});
        // The padding above and below, then the 1-point divider.
        height_ = static_cast<int>(std::ceil(text)) + 2 * kRowPadY + 1;
    }

    int rowHeight() const { return height_; }
    SettingsTextButton* button() const { return button_; }
    const MidiSettingsRow& row() const { return row_; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QSize size = button_->sizeHint();
        // Flush with the right edge at its preferred size. The 1 taken off the height leaves the
        // divider out, so the button centres on the same line as the texts.
        button_->setGeometry(width() - size.width(), (height() - 1 - size.height()) / 2, size.width(),
                             size.height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const RowFonts& f = RowFonts::get();
        const qreal content = height() - 1;
        painter.setFont(f.cc);
        painter.setPen(ovColor(row_.cleared() ? OvTheme::inkFaint : OvTheme::accentSoft));
        painter.drawText(QRectF(0, 0, kCcBoxWidth, content), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromStdString(row_.ccText));
        const qreal x = kCcBoxWidth + kRowGap;
        // The texts start at 56 + 10 = 66 and end 8 points before the button: a button at x = 400
        // leaves 400 - 8 - 66 = 326. A row too narrow for any text gives 0 instead of a negative
        // width.
        const qreal textWidth = std::max(0.0, button_->x() - 8.0 - x);
        const qreal detailHeight = row_.detail.empty() ? 0.0 : 1.0 + f.detailHeight;
        // Name and detail are centred as one block. In a content height of 40, a 16-point name and
        // a 12-point detail take 16 + 1 + 12 = 29, so the name starts at 5.5 and the detail at
        // 22.5.
        qreal y = (content - f.nameHeight - detailHeight) / 2.0;
        painter.setFont(f.name);
        painter.setPen(ovColor(row_.cleared() ? OvTheme::inkFaint : OvTheme::inkPrimary));
        painter.drawText(QRectF(x, y, textWidth, f.nameHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromStdString(row_.name));
        if (!row_.detail.empty()) {
            y += f.nameHeight + 1.0;
            painter.setFont(f.detail);
            painter.setPen(ovColor(row_.learned() ? OvTheme::accent : OvTheme::inkFaint));
            painter.drawText(QRectF(x, y, textWidth, f.detailHeight), Qt::AlignVCenter | Qt::AlignLeft,
                             QString::fromStdString(row_.detail));
        }
        painter.fillRect(QRectF(0, content, width(), 1), ovColor(OvTheme::cardEdgeDark));
    }

private:
    MidiSettingsRow row_;
    SettingsTextButton* button_ = nullptr;
    int height_ = 0;
};

// The rows stacked without spacing, placed by the table itself (a rebuild makes dozens of rows, so
// no layout object sits between them).
class MidiCcTable final : public QWidget {
public:
    explicit MidiCcTable(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("qv-midi-table"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Takes over rows that are already children of this table, in the order they are to appear.
    void setRows(std::vector<MidiCcRowView*> rows) {
        // A row's own button may be the caller (its click changed the map), so the old rows go later.
        for (MidiCcRowView* old : rows_) {
            old->hide();
            // Without a parent the row leaves the table at once, and the table no longer deletes
            // it, so deleteLater() is what frees it.
            old->setParent(nullptr);
            old->deleteLater();
        }
        rows_ = std::move(rows);
        height_ = 0;
        for (MidiCcRowView* row : rows_) height_ += row->rowHeight();
        setFixedHeight(height_);
        // If the new rows add up to the old height, no resize event follows, so they are placed
        // here and not left to resizeEvent().
        place();
        // Children added to a parent that is already visible stay hidden until they are shown.
        for (MidiCcRowView* row : rows_) row->show();
    }
    // The first match wins; nullptr means that no row has this controller.
    MidiCcRowView* row(std::int64_t cc) const {
        for (MidiCcRowView* r : rows_)
            if (r->row().cc == cc) return r;
        return nullptr;
    }
    QSize sizeHint() const override { return {MidiSettingsView::kMaxWidth, height_}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // Each row starts where the one above ends: heights of 41 and 28 put the first three rows at
    // 0, 41 and 69. The widths follow the table, while the heights are the rows' own.
    void place() {
        int y = 0;
        for (MidiCcRowView* row : rows_) {
            row->setGeometry(0, y, width(), row->rowHeight());
            y += row->rowHeight();
        }
    }
    std::vector<MidiCcRowView*> rows_;
    int height_ = 0;
};

} // namespace

MidiSettingsView::MidiSettingsView(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-midi-settings"));
    setMaximumWidth(kMaxWidth);
    // On the editor's background wherever it is hosted (a scroll area fills behind its content).
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ovColor(OvTheme::background));
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    // 1. The channel line.
    if (inputs_.channel) {
        auto* line = new QHBoxLayout;
        line->addWidget(settingsLabel(QStringLiteral("CC CHANNEL"),
                                      ovFont(11, OvWeight::semibold, OvFontDesign::monospaced),
                                      OvTheme::inkDim, this));
        line->addStretch(1);
        channelPicker_ = new QComboBox(this);
        channelPicker_->setObjectName(QStringLiteral("qv-midi-cc-channel"));
        channelPicker_->setAccessibleName(QStringLiteral("CC channel"));
        // The label counts from 1 but the data from 0, so "10" carries 9, and "All" carries -1.
        // The data is qlonglong here and in findData() below, so that like is compared with like.
        channelPicker_->addItem(QStringLiteral("All"), QVariant::fromValue<qlonglong>(-1));
        for (int c = 0; c < 16; ++c)
            channelPicker_->addItem(QString::number(c + 1), QVariant::fromValue<qlonglong>(c));
        QPalette palette = channelPicker_->palette();
        palette.setColor(QPalette::ButtonText, ovColor(OvTheme::accent));
        palette.setColor(QPalette::Text, ovColor(OvTheme::accent));
        channelPicker_->setPalette(palette);
        const std::int64_t current = inputs_.channel->get ? inputs_.channel->get() : -1;
        const int at = channelPicker_->findData(QVariant::fromValue<qlonglong>(current));
        // A value outside the list, such as 16, shows as "All" without being written back: the
        // binding is set only from activated, which a choice by the user sends and
        // setCurrentIndex() does not.
        channelPicker_->setCurrentIndex(at < 0 ? 0 : at);
        QObject::connect(channelPicker_, &QComboBox::activated, this, [this](int index) {
            if (inputs_.channel && inputs_.channel->set)
                inputs_.channel->set(channelPicker_->itemData(index).toLongLong());
        });
        line->addWidget(channelPicker_);
        column->addLayout(line);
    } else if (inputs_.channelNote) {
        auto* note = settingsLabel(QString::fromStdString(*inputs_.channelNote), ovFont(11),
                                   OvTheme::inkFaint, this, true);
        note->setObjectName(QStringLiteral("qv-midi-channel-note"));
        column->addWidget(note);
    }

    // 2. The learn line.
    auto* learnLine = new QHBoxLayout;
    learnLine->setSpacing(10);
    learn_ = new SettingsTextButton(QStringLiteral("Learn"),
                                    SettingsTextButton::Look::filled(ovFont(13, OvWeight::semibold),
                                                                     OvTheme::background, OvTheme::accent, 6,
                                                                     14, 6),
                                    this);
    learn_->setObjectName(QStringLiteral("qv-midi-learn"));
    QObject::connect(learn_, &QAbstractButton::clicked, this, [this] {
        inputs_.session->start();
        if (inputs_.onLearn) inputs_.onLearn();
    });
    learnLine->addWidget(learn_, 0, Qt::AlignVCenter);
    learnLine->addWidget(settingsLabel(QString::fromLatin1(MidiSettingsModel::kHint), ovFont(11),
                                       OvTheme::inkFaint, this, true),
                         1);
    column->addLayout(learnLine);

    // 3. The table.
    table_ = new MidiCcTable(this);
    column->addWidget(table_);

    // 4. The reset.
    reset_ = new SettingsTextButton(QString::fromLatin1(MidiSettingsModel::kResetAction),
                                    SettingsTextButton::Look::plain(ovFont(12), OvTheme::inkDim), this);
    reset_->setObjectName(QStringLiteral("qv-midi-reset"));
    QObject::connect(reset_, &QAbstractButton::clicked, this, [this] { askReset(); });
    column->addWidget(reset_, 0, Qt::AlignLeft);

    // The callback fills table_, so the subscription has to wait until the table exists.
    revision_ = inputs_.session->revision.subscribe([this](const std::int64_t&) { rebuildTable(); });
}

MidiSettingsView::~MidiSettingsView() = default;

// Replaces rows_ first and makes the widgets from it, so rows() and the table hold the same slots
// in the same order. This can run inside the click of a row button; setRows() allows for that.
void MidiSettingsView::rebuildTable() {
    // The whole table is made again: its identity is the revision.
    rows_ = MidiSettingsModel::rows(inputs_.session->engine());
    std::vector<MidiCcRowView*> views;
    views.reserve(rows_.size());
    for (const MidiSettingsRow& row : rows_)
        views.push_back(new MidiCcRowView(row, *inputs_.session, table_));
    // MidiCcTable is local to this source file, so table_ is kept as a plain QWidget. The
    // constructor stores a MidiCcTable there, which is what makes the static cast valid here and
    // in rowButton().
    static_cast<MidiCcTable*>(table_)->setRows(std::move(views));
}

// The pointer is good only until the next rebuild, which replaces every button.
SettingsTextButton* MidiSettingsView::rowButton(std::int64_t cc) const {
    MidiCcRowView* row = static_cast<MidiCcTable*>(table_)->row(cc);
    return row ? row->button() : nullptr;
}

// Asks before the map is reset. The answer comes through the box's signals, and while
// confirmation_ is set another click on the reset button opens no second box.
void MidiSettingsView::askReset() {
    if (confirmation_) return;
    auto* box = new QMessageBox();
    box->setObjectName(QStringLiteral("qv-midi-reset-confirmation"));
    box->setWindowTitle(QString::fromLatin1(MidiSettingsModel::kResetTitle));
    box->setText(QString::fromLatin1(MidiSettingsModel::kResetTitle));
    box->setInformativeText(QString::fromLatin1(MidiSettingsModel::kResetMessage));
    QPushButton* reset =
        box->addButton(QString::fromLatin1(MidiSettingsModel::kResetAction), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Only the destructive button resets; Cancel, which is also the default button, changes
    // nothing. The view is the context object, so a box that outlives it no longer calls into it.
    QObject::connect(box, &QMessageBox::buttonClicked, this, [this, reset](QAbstractButton* clicked) {
        if (clicked == reset) MidiSettingsModel::reset(*inputs_.session);
    });
    // Either way out clears the pointer: finished when the box is answered or dismissed, destroyed
    // when it is deleted without finishing.
    QObject::connect(box, &QObject::destroyed, this, [this] { confirmation_ = nullptr; });
    QObject::connect(box, &QDialog::finished, this, [this] { confirmation_ = nullptr; });
    // Set before the box is presented, so the guard at the top already holds while the question is
    // open.
    confirmation_ = box;
    // The view sits in the settings popover: a window of its own would close the popover, and with
    // it this view and the question, before it could be answered.
    presentOverPopovers(box, this);
}

} // namespace MirelumeApp
