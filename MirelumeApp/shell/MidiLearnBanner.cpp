/*
 * Shows a MIDI learn session as a strip: three subscriptions carry the session's active flag,
 * armed control and status text into the widget's visibility, the dot's colour and the label. The
 * one thing sent back is the click on Done, which stops the session; the banner then hides when
 * the active flag changes, not because of the click itself. The session is held by reference and
 * must outlive the banner.
 */
#include "shell/MidiLearnBanner.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "model/MidiLearnSession.h"
#include "shell/SettingsWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace MirelumeApp {

namespace {

class Dot final : public QWidget {
public:
    Dot(MidiLearnSession& session, QWidget* parent) : QWidget(parent), session_(session) {
        setFixedSize(MidiLearnBanner::kDot, MidiLearnBanner::kDot);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The test asks whether a control is set, not which one, so an armed value of 0 gives the
        // accent too. The session is read at paint time, so update() alone brings the dot up to
        // date.
        painter.setBrush(ovColor(session_.armed.get() ? OvTheme::accent : OvTheme::inkFaint));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    MidiLearnSession& session_;
};

} // namespace

MidiLearnBanner::MidiLearnBanner(MidiLearnSession& session, QWidget* parent)
    : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("qv-midi-learn-banner"));
    // One accessible element holding its children.
    setAccessibleName(QStringLiteral("MIDI learn"));

    auto* row = new QHBoxLayout(this);
    // The card is painted kMargin inside the left and right edges, so the contents start 16 + 14 =
    // 30 points in. Vertically the card fills the widget and only kPadY applies.
    row->setContentsMargins(kMargin + kPadX, kPadY, kMargin + kPadX, kPadY);
    row->setSpacing(kSpacing);
    dot_ = new Dot(session_, this);
    row->addWidget(dot_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QFont titleFont = ovFont(10, OvWeight::semibold, OvFontDesign::monospaced);
    setTracking(titleFont, 1);
    column->addWidget(settingsLabel(QStringLiteral("MIDI LEARN"), titleFont, OvTheme::inkDim, this));
    status_ = settingsLabel(QString(), ovFont(13), OvTheme::inkPrimary, this);
    status_->setObjectName(QStringLiteral("qv-midi-learn-status"));
    column->addWidget(status_);
    row->addLayout(column, 0);
    row->addStretch(1);
    done_ = new SettingsTextButton(
        QStringLiteral("Done"),
        SettingsTextButton::Look::plain(ovFont(13, OvWeight::semibold), OvTheme::accent), this);
    done_->setObjectName(QStringLiteral("qv-midi-learn-done"));
    row->addWidget(done_, 0, Qt::AlignVCenter);
    QObject::connect(done_, &QAbstractButton::clicked, this, [this] { session_.stop(); });

    // The callbacks use dot_ and status_, so they are registered only once those widgets exist.
    active_ = session_.isActive.subscribe([this](const bool& on) { setVisible(on); });
    armed_ = session_.armed.subscribe([this](const auto&) { dot_->update(); });
    statusText_ = session_.status.subscribe([this](const std::string& text) {
        // refreshAccessibility() reads the text back from the label, so the label has to be set
        // first.
        status_->setText(QString::fromStdString(text));
        refreshAccessibility();
    });
}

// 800 gives 560, 300 stays 300, and a negative width gives 0.
int MidiLearnBanner::widthIn(int available) { return std::clamp(available, 0, kMaxWidth); }

QSize MidiLearnBanner::sizeHint() const { return {kMaxWidth, layout() ? layout()->sizeHint().height() : 0}; }

bool MidiLearnBanner::dotArmed() const { return session_.armed.get().has_value(); }

void MidiLearnBanner::refreshAccessibility() {
    setAccessibleDescription(QStringLiteral("MIDI LEARN. ") + status_->text());
}

void MidiLearnBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kMargin, 0, -kMargin, 0);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(shape, ovColor(OvTheme::cardSurface));
    // The outline lies inside the card's edge.
    QPainterPath inside;
    // A 1-point pen is centred on its path, so an inset of half a point keeps the whole stroke
    // within the fill. The radius shrinks by the same half, to 9.5, which keeps both curves
    // concentric.
    inside.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    painter.setPen(QPen(ovColor(OvTheme::accent, 0.6), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inside);
}

} // namespace MirelumeApp
