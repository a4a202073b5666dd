#include "kit/QvFitToHeight.h"

#include "kit/ViewEnvironment.h"

#include <QEvent>
#include <QHideEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLayout>

#include <cmath>

namespace MirelumeApp {

QvFitToHeight::QvFitToHeight(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_, this);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                          QPainter::SmoothPixmapTransform);
    // The panel draws on whatever lies behind the slot.
    view_->setBackgroundBrush(Qt::NoBrush);
    view_->setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; }"));
    view_->viewport()->setAutoFillBackground(false);
    view_->setGeometry(rect());

    content_->setAttribute(Qt::WA_TranslucentBackground);
    proxy_ = scene_->addWidget(content_);
    proxy_->setVisible(false);
    content_->installEventFilter(this);
    refit();
}

QvFitToHeight::~QvFitToHeight() {
    // The content goes with the scene, after the fit itself: it must not call back into the fit.
    if (content_) content_->removeEventFilter(this);
}

QSize QvFitToHeight::laidOutSize() const { return content_ ? content_->size() : QSize(); }

int QvFitToHeight::naturalHeight(QWidget* content, int width) {
    const int h = content->heightForWidth(width);
    return h >= 0 ? h : content->sizeHint().height();
}

void QvFitToHeight::refit() {
    if (!content_ || fitting_) return;
    fitting_ = true;
    const double slotWidth = width();
    const double slotHeight = height();

    const auto panelWidth = ViewEnvironment::get(content_, Env::orvanePanelWidth);
    if (!panelWidth || *panelWidth != slotWidth)
        ViewEnvironment::set(content_, Env::orvanePanelWidth, std::optional<double>(slotWidth));

    const QvPanelFitLayout::HeightAtWidth measure = [this](double w) {
        ++measurements_;
        return static_cast<double>(naturalHeight(content_, static_cast<int>(std::lround(w))));
    };
    const FitRect placed = layout_.place(measure, {0, 0, slotWidth, slotHeight});
    const int w = static_cast<int>(std::lround(placed.width));
    const int h = static_cast<int>(std::ceil(placed.height));
    if (content_->size() != QSize(w, h)) content_->resize(w, h);

    scale_ = scale(slotWidth, w);
    // Laid out at the top centre of the slot, scaled about its own top centre.
    proxy_->setTransformOriginPoint(w / 2.0, 0);
    proxy_->setScale(scale_);
    proxy_->setPos((slotWidth - w) / 2.0, 0);
    view_->setGeometry(rect());
    scene_->setSceneRect(0, 0, slotWidth, slotHeight);
    fitting_ = false;
}

void QvFitToHeight::resizeEvent(QResizeEvent*) { refit(); }

void QvFitToHeight::showEvent(QShowEvent*) {
    // Shown in a window now: the content's controls (shown again) register with that window.
    proxy_->show();
}

void QvFitToHeight::hideEvent(QHideEvent*) {
    // A hidden view still holds a visible proxy; hide it so nothing routes to the content. The
    // content sits in the proxy's window of its own, which never hears that the editor's window
    // was minimised: hidden here, its views stop their timers then too (the window's spontaneous
    // show brings them back through showEvent).
    proxy_->hide();
}

bool QvFitToHeight::eventFilter(QObject* watched, QEvent* event) {
    // The content's layout changed (children came or went, size hints moved): search again. A
    // change deep inside reaches the content's size hints one layout level per turn, so an earlier
    // request may have measured the wider widths half-way through; the answer then cached would
    // stand for good, as the height at the slot's width alone can come back unchanged (an engine
    // switched there and back again left the particles column scaled down).
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        layout_.invalidate();
        refit();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace MirelumeApp
