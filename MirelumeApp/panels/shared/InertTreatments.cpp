#include "panels/shared/InertTreatments.h"

#include "kit/BleedLayer.h"
#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace MirelumeApp {

namespace {

const char* const kCaptionProperty = "mirelume.inertCaption";

// The bleed layers that draw for `w` or anything inside it but sit outside it (a control's layer
// is its sibling), so a treatment of `w` does not reach them by itself.
std::vector<QWidget*> outsideBleedLayers(QWidget* w) {
    std::vector<QWidget*> layers;
    std::vector<QWidget*> widgets{w};
    for (QWidget* child : w->findChildren<QWidget*>()) widgets.push_back(child);
    for (QWidget* d : widgets) {
        if (BleedLayer* layer = BleedLayer::of(d); layer && !w->isAncestorOf(layer)) layers.push_back(layer);
    }
    return layers;
}

// The opacity effect drawn from a picture of the widget at its own size, laid down through the
// painter's transform. Qt's own draws from a picture in device pixels, which a panel shown scaled
// down through a graphics proxy (the fit-to-height columns and the exciter editor cover) clips to
// the scaled size: the lower and right parts of a dimmed control went missing.
class LogicalOpacityEffect final : public QGraphicsOpacityEffect {
public:
    using QGraphicsOpacityEffect::QGraphicsOpacityEffect;

protected:
    void draw(QPainter* painter) override {
        if (opacity() <= 0.0) return;
        if (opacity() >= 1.0) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (picture.isNull()) return;
        painter->save();
        painter->setOpacity(painter->opacity() * opacity());
        painter->drawPixmap(offset, picture);
        painter->restore();
    }
};

void setOpacity(QWidget* w, double opacity) {
    if (opacity >= 1.0) {
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
        effect = new LogicalOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// The caption over its section's rectangle: the section's width, its own height at that width
// (wrapping in a narrow section rather than being cut), centred.
void placeCaption(const QWidget* section, QLabel* caption) {
    const QRect r = section->geometry();
    const int h = caption->heightForWidth(r.width());
    caption->setGeometry(r.left(), r.top() + (r.height() - h) / 2, r.width(), h);
    caption->raise();
}

// Keeps the caption placed as the section moves and resizes.
class CaptionFollower final : public QObject {
public:
    CaptionFollower(QWidget* section, QLabel* caption)
        : QObject(caption), section_(section), caption_(caption) {
        section->installEventFilter(this);
        place();
    }
    void place() {
        if (section_ && caption_) placeCaption(section_, caption_);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize) place();
        return false;
    }

private:
    QPointer<QWidget> section_;
    QPointer<QLabel> caption_;
};

} // namespace

void inertControl(QWidget* control, bool inert) { fadedControl(control, inert, 1.0); }

double treatedOpacity(const QWidget* control) {
    const auto* effect = control ? qobject_cast<QGraphicsOpacityEffect*>(control->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

void fadedControl(QWidget* control, bool inert, double fade) {
    if (!control) return;
    const double opacity = (inert ? kInertOpacity : 1.0) * fade;
    setOpacity(control, opacity);
    for (QWidget* layer : outsideBleedLayers(control)) setOpacity(layer, opacity);
    control->setAttribute(Qt::WA_TransparentForMouseEvents, inert);
    control->setEnabled(!inert);
}

void dimmedControl(QWidget* control, bool dimmed) {
    if (!control) return;
    const double opacity = dimmed ? kDimmedOpacity : 1.0;
    setOpacity(control, opacity);
    for (QWidget* layer : outsideBleedLayers(control)) setOpacity(layer, opacity);
    control->setEnabled(!dimmed);
}

void disabledControl(QWidget* control, bool disabled, double opacity) {
    if (!control) return;
    const double shown = disabled ? opacity : 1.0;
    setOpacity(control, shown);
    for (QWidget* layer : outsideBleedLayers(control)) setOpacity(layer, shown);
    control->setEnabled(!disabled);
}

QLabel* exciterInertCaption(const QWidget* section) {
    return section ? section->property(kCaptionProperty).value<QLabel*>() : nullptr;
}

void exciterInertCollapse(QWidget* section, bool inert, const QString& note) {
    if (!section) return;
    QSizePolicy policy = section->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    section->setSizePolicy(policy);
    // Hidden: no drawing, no input and no accessible presence at once; the layout keeps its place.
    section->setVisible(!inert);
    for (QWidget* layer : outsideBleedLayers(section)) layer->setVisible(!inert);
    section->setEnabled(!inert);

    QLabel* caption = exciterInertCaption(section);
    if (!caption && section->parentWidget()) {
        caption = new QLabel(section->parentWidget());
        caption->setObjectName(QStringLiteral("qv-exciter-inert-caption"));
        caption->setAlignment(Qt::AlignCenter);
        caption->setWordWrap(true);
        caption->setFont(ovFont(10, OvWeight::regular, OvFontDesign::monospaced));
        QPalette pal = caption->palette();
        pal.setColor(QPalette::WindowText, ovColor(OvTheme::inkDim));
        caption->setPalette(pal);
        section->setProperty(kCaptionProperty, QVariant::fromValue(caption));
        new CaptionFollower(section, caption);
    }
    if (!caption) return;
    if (inert) {
        caption->setText(QStringLiteral("Envelope inactive"));
        caption->setToolTip(note);
        caption->setAccessibleName(QStringLiteral("Envelope inactive. ") + note);
    } else {
        caption->clear();
        caption->setToolTip(QString());
        caption->setAccessibleName(QString());
    }
    caption->setVisible(inert);
    placeCaption(section, caption);
}

} // namespace MirelumeApp
