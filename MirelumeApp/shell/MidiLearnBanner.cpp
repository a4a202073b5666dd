#include "shell/MidiLearnBanner.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "model/MidiLearnSession.h"

#include <QPainter>
#include <QPainterPath>

namespace MirelumeApp {

MidiLearnBanner::MidiLearnBanner(MidiLearnSession& session, QWidget* parent)
    : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("qv-midi-learn-banner"));
    resize(kWidth, kHeight);
    active_ = session_.isActive.subscribe([this](const bool& on) { setVisible(on); });
    status_ = session_.status.subscribe([this](const std::string&) { update(); }, {.dropFirst = 1});
}

void MidiLearnBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, ovColor(OvTheme::cardSurface));
    painter.setPen(ovColor(OvTheme::accent));
    painter.drawPath(shape);
    painter.setPen(ovColor(OvTheme::inkPrimary));
    painter.setFont(ovFont(12, OvWeight::medium));
    const std::string& status = session_.status.get();
    painter.drawText(rect(), Qt::AlignCenter,
                     status.empty() ? QStringLiteral("MIDI learn: touch a control.")
                                    : QString::fromStdString(status));
}

} // namespace MirelumeApp
