#include "panels/resonator/QvExciterEditorCover.h"

#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "kit/QvFitToHeight.h"
#include "kit/QvKeyCatchers.h"

#include "model/QvEngineFacade.h"

#include <QGraphicsProxyWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace MirelumeApp {

QvExciterEditorCover::QvExciterEditorCover(std::shared_ptr<QvEngineFacade> facade, bool isShowing,
                                           std::int64_t openToken, std::function<void()> onDone,
                                           QWidget* parent)
    : QWidget(parent), facade_(std::move(facade)), openToken_(openToken), onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("qv-exciter-editor"));
    // Takes all the room its owner offers.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    panel_ = new ResonatorPanel(panelInputs());
    fit_ = new QvFitToHeight(panel_, this);
    // Drawn at its own size, then scaled: the panel's dimmed and inert controls are drawn through
    // opacity effects, which Qt clips wrongly when they are painted straight through a scaling.
    fit_->proxy()->setCacheMode(QGraphicsItem::ItemCoordinateCache);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->addWidget(fit_);

    if (facade_) {
        // The panel re-reads the patch whenever the facade says it changed from outside.
        loadTokenWatch_ = facade_->loadToken.subscribe(
            [this](const std::int64_t&) {
                if (panel_) panel_->setInputs(panelInputs());
            },
            {.dropFirst = 1});
    }
    setVisible(false);
    setShowing(isShowing);
}

QvExciterEditorCover::~QvExciterEditorCover() = default;

ResonatorPanelInputs QvExciterEditorCover::panelInputs() const {
    ResonatorPanelInputs in;
    if (facade_) {
        in.engine = &facade_->engine();
        in.patch = &facade_->patch();
        in.loadToken = facade_->loadToken.get();
    }
    in.showLevel = true;
    in.usesRefinedStudio = false;
    in.spreadsKnobs = true;
    in.allowsWideLayout = false;
    in.usesFlatExciterPicker = true;
    in.face = ResonatorPanelFace::chainEditor;
    in.onEditExciter = {};
    in.isExciterEditing = false;
    in.onChainDone = [this] { done(); };
    in.reseedToken = openToken_;
    in.showsDesktopExciterFrontEnd = true;
    in.splitsCompactArm = false;
    in.vocalLink = nullptr;
    return in;
}

void QvExciterEditorCover::done() const {
    // The owner hides the cover from inside this call; hold the action while it runs.
    const auto onDone = onDone_;
    if (onDone) onDone();
}

void QvExciterEditorCover::setShowing(bool showing) {
    showing_ = showing;
    if (showing && !catcher_) {
        catcher_ = new QvEscapeKeyCatcher([this] { done(); }, this);
        catcher_->setObjectName(QStringLiteral("qv-exciter-editor-escape"));
        catcher_->show();
    } else if (!showing && catcher_) {
        // Out of the tree at once (a second Escape finds no catcher), deleted once the key that
        // may have called us is through.
        QvEscapeKeyCatcher* old = catcher_;
        catcher_ = nullptr;
        old->setOnEscape({});
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // Hidden: not drawn, no input, not in the accessibility tree; the panel stays alive.
    setVisible(showing);
    if (showing) raise();
}

void QvExciterEditorCover::setOpenToken(std::int64_t token) {
    if (token == openToken_) return;
    openToken_ = token;
    panel_->setInputs(panelInputs());
}

void QvExciterEditorCover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.fillPath(continuousRoundedRect(r, kCornerRadius), ovColor(OvTheme::background));
    // Kept inside the frame, which would cut the outer half of a centred stroke.
    strokeInside(p, r, kCornerRadius, ovColor(OvTheme::accent), 1);
}

} // namespace MirelumeApp
