/*
 * Builds two cards holding three fader rows, all from one table of pointers to the facade's
 * getters, setters and subscribe methods. A fader reads and writes its send directly on the
 * facade. Changes come back through the row's subscription, which rewrites the percentage and
 * refreshes the fader, so the text follows the facade and not the drag itself.
 */
#include "QvInputSettings.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OrvaneFader.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "model/QvEngineFacade.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

namespace MirelumeFX {

using MirelumeApp::QvEngineFacade;
namespace Theme = MirelumeApp::OvTheme;

namespace {

constexpr int kCardPadding = 12;

// The colour goes into the palette's WindowText role, which QLabel uses for its text. A tracking
// of 0 leaves the font's spacing untouched.
QLabel* captionLabel(const QString& text, MirelumeApp::OvRgb colour, int weight, qreal tracking,
                     QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = MirelumeApp::ovFont(MirelumeApp::OvTextStyle::caption, weight);
    if (tracking != 0) MirelumeApp::setTracking(font, tracking);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, MirelumeApp::ovColor(colour));
    label->setPalette(palette);
    return label;
}

// One row's wiring. The title is the visible text, while faderLabel names the fader for
// accessibility and forms the value label's object name.
struct SendRow {
    const char* title;
    const char* faderLabel;
    float resetValue;
    float (QvEngineFacade::*get)() const;
    void (QvEngineFacade::*set)(float);
    foundation::Subscription (QvEngineFacade::*subscribe)(std::function<void(const float&)>,
                                                          foundation::SubscribeOptions);
};

// Returns the card and hands its layout back through `column`. The caption is already the first
// item, so rows added later land below it.
MirelumeApp::OrvaneDarkCardWidget* card(const QString& title, int spacing, QWidget* parent,
                                        QVBoxLayout*& column) {
    auto* box = new MirelumeApp::OrvaneDarkCardWidget(10, MirelumeApp::ovColor(Theme::cardSurface), parent);
    column = new QVBoxLayout(box);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(spacing);
    column->addWidget(captionLabel(title, Theme::inkDim, MirelumeApp::OvWeight::bold, 1.0, box), 0,
                      Qt::AlignLeft);
    return box;
}

} // namespace

QString QvInputSettings::valueText(float value) {
    char text[32];
    // Rounds to a whole percent, so 0.5 gives "50%". The size limit cuts an enormous value short
    // instead of writing past the buffer.
    std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(value) * 100.0);
    return QString::fromUtf8(text);
}

QvInputSettings::QvInputSettings(std::shared_ptr<QvEngineFacade> facade, QWidget* parent)
    : QWidget(parent), facade_(std::move(facade)) {
    setObjectName(QStringLiteral("qv-fx-input-settings"));
    auto* sheet = new QVBoxLayout(this);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(14);

    static const SendRow kRows[3] = {
        {"INPUT LEVEL", "Resonator input level", 0.5f, &QvEngineFacade::toResonatorSend,
         &QvEngineFacade::setToResonatorSend, &QvEngineFacade::subscribeToResonatorSend},
        {"RESONATOR LEVEL", "Particles resonator level", 1.0f, &QvEngineFacade::particlesResonatorSend,
         &QvEngineFacade::setParticlesResonatorSend, &QvEngineFacade::subscribeParticlesResonatorSend},
        {"DRY LEVEL", "Particles dry input level", 1.0f, &QvEngineFacade::toParticlesSend,
         &QvEngineFacade::setToParticlesSend, &QvEngineFacade::subscribeToParticlesSend},
    };

    QVBoxLayout* resonator = nullptr;
    QVBoxLayout* particles = nullptr;
    sheet->addWidget(card(QStringLiteral("RESONATOR"), 10, this, resonator));
    sheet->addWidget(card(QStringLiteral("PARTICLES IN"), 12, this, particles));
    sheet->addStretch(1);

    // The fader callbacks hold the facade weakly, so they do not extend its life; facade_ is the
    // sheet's owning reference. Once the facade is gone, a fader reads 0 and its writes are
    // dropped.
    std::weak_ptr<QvEngineFacade> weak = facade_;
    for (int i = 0; i < 3; ++i) {
        const SendRow& spec = kRows[i];
        // Table order matters here: row 0 goes into the first card and rows 1 and 2 into the
        // second.
        QVBoxLayout* into = i == 0 ? resonator : particles;
        // The card on which card() installed this layout, so the row is created as a child of the
        // widget that will show it.
        auto* host = into->parentWidget();
        auto* rowBox = new QWidget(host);
        auto* row = new QVBoxLayout(rowBox);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        auto* line = new QHBoxLayout();
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(captionLabel(QString::fromUtf8(spec.title), Theme::inkPrimary, 0, 0, rowBox));
        line->addStretch(1);
        // Starts blank and is filled only by the subscription callback below; with a null facade
        // it stays blank.
        QLabel* value = captionLabel(QString(), Theme::inkDim, 0, 0, rowBox);
        value->setObjectName(QString::fromUtf8(spec.faderLabel) + QStringLiteral(" value"));
        line->addWidget(value);
        row->addLayout(line);

        MirelumeApp::FaderInputs in;
        in.accessibilityLabel = spec.faderLabel;
        // The member pointer is copied into the closure, so the callback does not refer back to
        // the table row.
        in.value = [weak, get = spec.get] {
            const auto f = weak.lock();
            return f ? ((*f).*get)() : 0.0f;
        };
        in.setValue = [weak, set = spec.set](float v) {
            if (const auto f = weak.lock()) ((*f).*set)(v);
        };
        in.defaultValue = spec.resetValue;
        in.tint = Theme::accent;
        auto* fader = new MirelumeApp::OrvaneFader(std::move(in), rowBox);
        row->addWidget(fader);
        into->addWidget(rowBox);

        if (facade_) {
            // The callback holds raw pointers to child widgets. Members are destroyed before the
            // QWidget base deletes its children, so subscriptions_ goes before the label and fader
            // it points to.
            subscriptions_[static_cast<std::size_t>(i)] = ((*facade_).*spec.subscribe)(
                [value, fader](const float& v) {
                    value->setText(valueText(v));
                    fader->refresh();
                },
                {});
        }
    }
}

QvInputSettings::~QvInputSettings() = default;

} // namespace MirelumeFX
