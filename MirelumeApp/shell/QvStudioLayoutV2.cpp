/*
 * Builds and swaps two widget trees around one hero, the panel stack and the compact layout, as
 * the model decides. Resizing, showing and the maximised flag lead to relayout(), which rebuilds
 * when compact is entered or left and otherwise sets geometry and environment values. Model
 * subscriptions bring up and take down the modulation overlay, the About window and the Escape
 * handling; close controls change the model, and the refresh functions react to that. The hero has
 * to be reparented to the layout before a tree is deleted, and the widgets have to go before the
 * model.
 */
#include "shell/QvStudioLayoutV2.h"

#include "shell/PhoneLayout.h"
#include "shell/QvChromeBar.h"
#include "shell/QvHeroChips.h"
#include "shell/QvAboutLicense.h"
#include "shell/QvFullArrangement.h"
#include "shell/QvModOverlay.h"

#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "kit/QvKeyCatchers.h"
#include "kit/ViewEnvironment.h"
#include "model/OvTheme.h"

#include "model/AutoPlayerDriver.h"
#include "model/PhoneLayoutModel.h"
#include "model/QvEngineFacade.h"
#include "vizhost/QvVizHostView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWindow>

namespace MirelumeApp {

namespace {

// Fills in the host view's skin list when the setup brings none; a callback set by the caller is
// kept.
QvStudioLayoutModel::Setup withHostSkins(QvStudioLayoutModel::Setup setup) {
    if (!setup.selectableSkins) setup.selectableSkins = [] { return QvVizHostView::selectableSkins(); };
    return setup;
}

void collapseToFlatRow(QWidget* w, bool collapsed) {
    if (collapsed) {
        w->hide();
        w->setGeometry(w->x(), w->y(), w->width(), 0);
    } else {
        w->show();
    }
}

// The dimmed backdrop behind the About window, with the window's shadow; a click on it closes.
class AboutBackdrop final : public QWidget {
public:
    AboutBackdrop(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("qv-about-license-backdrop"));
        setAccessibleName(QStringLiteral("Close About"));
    }
    void setCard(QWidget* card) { card_ = card; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // An opacity of 0.45 becomes an alpha of qRound(114.75) = 115.
        p.fillRect(rect(), QColor(0, 0, 0, qRound(255 * QvStudioLayoutV2::kAboutBackdropOpacity)));
        // The card is held by a QPointer, so a deleted card reads as null and only the dimming is
        // painted.
        if (!card_) return;
        // The card's shadow: black at 0.4, blurred 24, 8 down.
        const QRect card = card_->geometry();
        const int r = QvAboutLicense::kShadowRadius;
        // Blurring is costly, so the image is kept until the card's size changes; a card that only
        // moves reuses it.
        if (shadow_.isNull() || shadowFor_ != card.size()) {
            // A margin of 2 * r on each side gives the blur room to fade out: with r = 24, a 400
            // by 300 card gets a 496 by 396 plate.
            QImage plate(card.size() + QSize(4 * r, 4 * r), QImage::Format_ARGB32_Premultiplied);
            plate.fill(Qt::transparent);
            QPainter sp(&plate);
            sp.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(2 * r, 2 * r, card.width(), card.height()),
                                QvAboutLicense::kCornerRadius, QvAboutLicense::kCornerRadius);
            sp.fillPath(path, QColor(0, 0, 0, qRound(255 * 0.4)));
            sp.end();
            shadow_ = gaussianBlurred(plate, r);
            shadowFor_ = card.size();
        }
        // The card's shape starts 2 * r inside the plate, so the same amount is taken off here to
        // line the two up before the shadow is moved down.
        p.drawImage(card.topLeft() + QPoint(-2 * r, -2 * r + QvAboutLicense::kShadowOffset), shadow_);
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        // The local copy keeps the callable alive for the whole call, whatever closing does to
        // this widget.
        const auto tap = onTap_;
        if (tap) tap();
    }

private:
    std::function<void()> onTap_;
    QPointer<QWidget> card_;
    QImage shadow_;
    QSize shadowFor_;
};

} // namespace

QvStudioLayoutV2::QvStudioLayoutV2(std::shared_ptr<QvEngineFacade> facade, QWidget* hero,
                                   VisualizerSelectionStore& vizSelectionStore, QvRecordingSession& recording,
                                   QvExportSession& exportSession, QWidget* parent, Setup setup)
    : QWidget(parent), facade_(std::move(facade)) {
    setObjectName(QStringLiteral("qv-studio-layout"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, ovColor(OvTheme::background));
    setPalette(background);

    model_ = std::make_unique<QvStudioLayoutModel>(facade_, vizSelectionStore, recording, exportSession,
                                                   withHostSkins(std::move(setup)));
    // Set on the layout itself before a panel is built, so that panels can read these values while
    // they are being made.
    ViewEnvironment::set(this, Env::desktopModBridge, facade_->modBridge());
    ViewEnvironment::set(this, Env::orvaneForceValueReadouts, true);

    // The hidden maximise toggle: no size, no focus; its key (Ctrl+Shift+F) is read off this window alone.
    auto* shortcut = new QPushButton(this);
    shortcut->setObjectName(QStringLiteral("qv-viz-maximize-shortcut"));
    shortcut->setAccessibleName(QStringLiteral("Toggle maximized visualizer"));
    shortcut->setFocusPolicy(Qt::NoFocus);
    shortcut->setFlat(true);
    shortcut->setGeometry(0, 0, 0, 0);
    // eventFilter() clicks this button for the key press, so key and button run the same code.
    QObject::connect(shortcut, &QPushButton::clicked, this, [this] { model_->toggleMaximized(); });
    shortcut_ = shortcut;

    // Each subscription here drops its first delivery: the first tree is built by the calls at the
    // end of the constructor and not from these callbacks.
    coversWatch_ = model_->covers.subscribe([this](const QvExciterEditorState&) { refreshOverlays(); },
                                            {.dropFirst = 1});
    maximizedWatch_ = model_->maximized.subscribe(
        [this](const bool&) {
            relayout();
            refreshCatcher();
        },
        {.dropFirst = 1, .dropRepeats = true});
    aboutWatch_ = model_->showingAboutLicense.subscribe(
        [this](const bool&) {
            refreshAbout();
            refreshCatcher();
        },
        {.dropFirst = 1, .dropRepeats = true});
    loadTokenWatch_ = facade_->loadToken.subscribe(
        [this](const std::int64_t& token) {
            // With the panel stack showing there is nothing to update, as buildCompact() reads the
            // current token itself.
            if (!compact_) return;
            // A copy of the inputs is changed in one field and handed back whole, so the other
            // bindings made in buildCompact() are kept.
            auto inputs = compact_->inputs();
            inputs.loadToken = token;
            compact_->setInputs(std::move(inputs));
        },
        {.dropFirst = 1});
    compactHeadPosWatch_ = model_->headPos.subscribe(
        [this](const std::vector<float>&) {
            if (compact_) compact_->refreshObserved();
        },
        {.dropFirst = 1});
    compactFreezeWatch_ = facade_->subscribeFreeze(
        [this](const bool&) {
            if (compact_) compact_->refreshObserved();
        },
        {.dropFirst = 1, .dropRepeats = true});

    setHero(hero);
    relayout();
    refreshCatcher();
}

QvStudioLayoutV2::~QvStudioLayoutV2() {
    // Cancelled before a widget is deleted, so that no callback can start a relayout or a refresh
    // on a half-removed tree.
    coversWatch_.cancel();
    maximizedWatch_.cancel();
    aboutWatch_.cancel();
    loadTokenWatch_.cancel();
    compactHeadPosWatch_.cancel();
    compactFreezeWatch_.cancel();
    // The hero and the panels go before the model they read.
    delete hero_;
    // Left to the QWidget destructor, these children would be deleted after the members, model_
    // among them, because a base class is destroyed last. The chrome row, the area and the
    // arrangement are descendants of the stack and go with it.
    delete panelStack_;
    delete compact_;
    delete aboutOverlay_;
    delete catcher_;
}

void QvStudioLayoutV2::setHero(QWidget* hero) {
    // Without this check, passing the current hero again would delete it at the end. A null hero
    // is accepted: nothing is placed and the old one is still deleted.
    if (hero_ == hero) return;
    QWidget* old = hero_;
    hero_ = hero;
    if (hero_) {
        if (arrangement_) {
            arrangement_->placeHero(hero_);
        } else if (compact_) {
            compact_->setHero(hero_);
        } else {
            // Neither tree exists yet, as during construction, so the hero waits here hidden until
            // the build functions pick it up from hero_.
            hero_->setParent(this);
            hero_->hide();
        }
    }
    delete old;
}

void QvStudioLayoutV2::relayout() {
    // layout() is held back until the first showEvent() has told the model that the view appeared;
    // before that, modeFor() gives the mode for the size.
    const QvLayoutMode next = shown_ ? model_->layout(width(), height()) : model_->modeFor(width(), height());
    // A change between two modes that are not compact, as on maximising, keeps the tree and its
    // state. built_ forces the first build: mode_ starts as full, so a first result of full would
    // otherwise look like no change and leave the layout empty.
    if (!built_ || (next == QvLayoutMode::compact) != (mode_ == QvLayoutMode::compact)) {
        built_ = true;
        enterMode(next);
    }
    mode_ = next;
    const bool modEdit = QvStudioLayoutModel::desktopModEditAvailable(mode_);
    if (panelStack_) {
        ViewEnvironment::set(panelStack_, Env::desktopModEditAvailable, modEdit);
        layOutPanelStack();
    }
    if (compact_) {
        ViewEnvironment::set(compact_, Env::desktopModEditAvailable, modEdit);
        compact_->setGeometry(rect());
    }
    if (aboutOverlay_) {
        aboutOverlay_->setGeometry(rect());
        // The card's position is relative to the backdrop, which covers the whole layout. A card
        // 500 wide in a layout 900 wide sits at x = 200.
        if (about_) about_->move((width() - about_->width()) / 2, (height() - about_->height()) / 2);
        aboutOverlay_->raise();
    }
}

void QvStudioLayoutV2::enterMode(QvLayoutMode next) {
    // The hero comes home first, so whatever arrangement goes never takes it along.
    if (hero_) hero_->setParent(this);
    if (next == QvLayoutMode::compact) {
        if (panelStack_) {
            if (shown_) model_->panelStackShown(false);
            model_->setRibbonPresent(false);
            delete panelStack_;
            // These pointed into the tree just deleted. relayout(), setHero() and
            // refreshOverlays() test panelStack_, arrangement_ and area_ for null to learn whether
            // the stack exists, so none may be left dangling.
            panelStack_ = chromeRow_ = area_ = nullptr;
            chromeBar_ = nullptr;
            heroChips_ = nullptr;
            arrangement_ = nullptr;
            modOverlay_ = nullptr;
        }
        buildCompact();
    } else {
        delete compact_;
        compact_ = nullptr;
        buildPanelStack();
        model_->setRibbonPresent(true);
        if (shown_) model_->panelStackShown(true);
    }
    // The tree just built is the newest child and would otherwise lie on top of an open About
    // window.
    if (aboutOverlay_) aboutOverlay_->raise();
}

void QvStudioLayoutV2::buildPanelStack() {
    panelStack_ = new QWidget(this);
    panelStack_->setObjectName(QStringLiteral("qv-panel-stack"));
    chromeRow_ = new QWidget(panelStack_);
    chromeRow_->setObjectName(QStringLiteral("qv-chrome-row"));
    auto* chrome = new QHBoxLayout(chromeRow_);
    chrome->setContentsMargins(kChromePaddingH, kChromePaddingV, kChromePaddingH, kChromePaddingV);
    chrome->setSpacing(12);
    chromeBar_ = new QvChromeBar(*model_, chromeRow_);
    chrome->addWidget(chromeBar_, 1);
    area_ = new QWidget(panelStack_);
    area_->setObjectName(QStringLiteral("qv-panel-area"));
    // Written before the arrangement is made and the hero placed, so that both start with the
    // current value.
    ViewEnvironment::set(area_, Env::qvVizCovered, model_->vizCovered());
    arrangement_ = new QvFullArrangement(*model_, area_);
    heroChips_ = new QvHeroChips(*model_, arrangement_->chipRow());
    if (hero_) arrangement_->placeHero(hero_);
    // Qt keeps a child hidden when it is added to a parent that is already visible, which is the
    // case when a resize causes the rebuild.
    panelStack_->show();
    // A new stack has no overlay yet; if the model still has modulation showing, this makes it
    // again.
    refreshOverlays();
}

// Hands the phone layout pointers and getter and setter pairs into the facade and the model, so
// that its edits land in the same state the panel stack uses. The lambdas hold references, so
// compact_ must be deleted before model_ and facade_ go, as the destructor does.
void QvStudioLayoutV2::buildCompact() {
    auto& facade = *facade_;
    auto& m = *model_;
    PhoneLayoutInputs in;
    in.engine = &facade.engine();
    in.patch = &facade.patch();
    in.autoDriver = &facade.autoDriver();
    // A snapshot taken at build time; loadTokenWatch_ passes on later changes.
    in.loadToken = facade.loadToken.get();
    in.engineModeStore = &m.engineModeStore;
    in.clockStore = &m.clockStore;
    in.sharedSizeStore = &m.sharedSizeStore;
    in.stretchLockStore = &m.stretchLockStore;
    in.mix = {[&m] { return m.mix.get(); }, [&m](float v) { m.mix.set(v); }};
    in.headPos = {[&m] { return m.headPos.get(); },
                  [&m](std::vector<float> v) { m.headPos.set(std::move(v)); }};
    in.freezeOn = {[&facade] { return facade.freeze(); }, [&facade](bool on) { facade.setFreeze(on); }};
    in.moodScale = {[&m] { return m.glissScale.get(); },
                    [&m](OrvaneKit::GlissScale s) { m.glissScale.set(s); }};
    in.moodBaseNote = {[&m] { return m.glissBaseNote.get(); },
                       [&m](std::int64_t n) { m.glissBaseNote.set(n); }};
    PhoneHandOver handOver = studioPhoneHandOver();
    in.pages = std::move(handOver.pages);
    in.usesFlatExciterPicker = handOver.usesFlatExciterPicker;
    in.showsDesktopExciterFrontEnd = handOver.showsDesktopExciterFrontEnd;
    in.splitsTallCanvas = handOver.splitsTallCanvas;
    in.desktopHero = hero_;
    in.standardPreferences = m.standardDefaults();
    compact_ = new PhoneLayout(std::move(in), this);
    ViewEnvironment::set<TuningModel*>(compact_, Env::tuningModel, &facade.tuningModel());
    compact_->show();
}

// Maximising gives the chrome's height to the panel area. The chrome is 26 + 2 * 6 = 38 px high,
// so a 900 by 600 layout has a 900 by 562 area from y = 38, and a 900 by 600 area from y = 0 when
// maximised.
void QvStudioLayoutV2::layOutPanelStack() {
    const bool maximized = model_->maximized.get();
    panelStack_->setGeometry(rect());
    const int chromeHeight = maximized ? 0 : kChromeHeight;
    collapseToFlatRow(chromeRow_, maximized);
    // On restore the helper shows the row but leaves its height at 0, so the full geometry has to
    // be set after it.
    if (!maximized) chromeRow_->setGeometry(0, 0, width(), chromeHeight);
    area_->setGeometry(0, chromeHeight, width(), height() - chromeHeight);
    arrangement_->setGeometry(area_->rect());
    arrangement_->layOut(size(), maximized);
    if (modOverlay_) modOverlay_->setGeometry(area_->rect());
}

void QvStudioLayoutV2::refreshOverlays() {
    // Covers can change in compact mode too, where there is no panel area to put an overlay on.
    if (!area_) return;
    const bool showingMod = model_->covers.get().showingMod;
    ViewEnvironment::set(area_, Env::qvVizCovered, model_->vizCovered());
    if (showingMod && !modOverlay_) {
        QvModOverlayInputs in{facade_,
                              {[this] { return model_->showingModBinding(); },
                               [this](bool shown) { model_->setShowingModBinding(shown); }}};
        modOverlay_ = new QvModOverlay(std::move(in), area_);
        // An overlay made between two layouts has to take its size here; later resizes reach it
        // through layOutPanelStack().
        modOverlay_->setGeometry(area_->rect());
        modOverlay_->show();
        modOverlay_->raise();
    } else if (!showingMod && modOverlay_) {
        // Its own close control may be what closed it: it goes on the next turn.
        modOverlay_->hide();
        modOverlay_->deleteLater();
        // Cleared now and not when the deferred delete runs, so that opening the overlay again in
        // between makes a new one.
        modOverlay_ = nullptr;
    }
    // The panels under the overlay stay in the tree with their state, out of sight and input.
    arrangement_->setVisible(!showingMod);
}

void QvStudioLayoutV2::refreshAbout() {
    const bool showing = model_->showingAboutLicense.get();
    if (showing && !aboutOverlay_) {
        auto* backdrop = new AboutBackdrop([this] { model_->closeAboutLicensePanel(); }, this);
        // The card is the backdrop's child and goes with it, which is why closing deletes the
        // backdrop alone and just clears about_.
        about_ = new QvAboutLicense([this] { model_->closeAboutLicensePanel(); }, backdrop);
        backdrop->setCard(about_);
        aboutOverlay_ = backdrop;
        // Has to follow the assignment of both pointers: relayout() is what sizes the backdrop and
        // centres the card.
        relayout();
        aboutOverlay_->show();
        aboutOverlay_->raise();
        about_->setFocus();
    } else if (!showing && aboutOverlay_) {
        // Done or the backdrop may be the caller: the overlay goes on the next turn.
        aboutOverlay_->hide();
        aboutOverlay_->deleteLater();
        aboutOverlay_ = nullptr;
        about_ = nullptr;
    }
}

void QvStudioLayoutV2::refreshCatcher() {
    // One catcher for the layout's life, so that maximising and restoring make no widget. It is
    // switched on again at every change, which makes its filter the window's newest: one Escape
    // closes the topmost thing, whatever other catchers sit on the window.
    if (!catcher_) {
        catcher_ = new QvEscapeKeyCatcher([this] { model_->escape(); }, this);
        catcher_->setObjectName(QStringLiteral("qv-editor-overlay-escape"));
    }
    // The catcher outlives its use, so this flag, and not the pointer, tells escapeCatcher()
    // whether one is present.
    catcherPresent_ = model_->escapeCatcherPresent();
    catcher_->setWatching(catcherPresent_);
    catcher_->setVisible(catcherPresent_);
}

void QvStudioLayoutV2::resizeEvent(QResizeEvent*) { relayout(); }

void QvStudioLayoutV2::showEvent(QShowEvent*) {
    const bool first = !shown_;
    shown_ = true;
    // Sent once, and before relayout(), which from here on asks the model for layout().
    if (first) model_->appeared();
    // The native window may not have existed earlier, so the filter is looked after at each show.
    watchWindow();
    relayout();
    if (panelStack_) model_->panelStackShown(true);
}

// shown_ stays true here: it records that the view has appeared once, not that it is visible now.
void QvStudioLayoutV2::hideEvent(QHideEvent*) {
    if (panelStack_) model_->panelStackShown(false);
}

bool QvStudioLayoutV2::event(QEvent* e) {
    // A new parent can mean another top-level window, and a changed window id can mean a new
    // native handle; either would leave the filter on the wrong object.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::WinIdChange) watchWindow();
    return QWidget::event(e);
}

void QvStudioLayoutV2::watchWindow() {
    QWindow* window = this->window() ? this->window()->windowHandle() : nullptr;
    // Returning early keeps the filter's place in the window's filter order, since installing it
    // again would move it to the front. hoverWatched_ is a QPointer, so a destroyed window reads
    // as null and is not touched.
    if (window == hoverWatched_) return;
    if (hoverWatched_) hoverWatched_->removeEventFilter(this);
    hoverWatched_ = window;
    if (window) window->installEventFilter(this);
}

bool QvStudioLayoutV2::isMaximizeShortcut(const QKeyEvent& key) {
    // The keypad flag is ignored, while the other modifiers must match exactly: Ctrl+Shift+Alt+F
    // is not the shortcut.
    const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return key.key() == Qt::Key_F && modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
}

bool QvStudioLayoutV2::eventFilter(QObject* watched, QEvent* e) {
    // The shortcut is read off the window before any focused view: a panel shown through a graphics
    // view would otherwise take the key as an override.
    if (watched == hoverWatched_ && e->type() == QEvent::KeyPress &&
        isMaximizeShortcut(*static_cast<QKeyEvent*>(e)) && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
        // Auto-repeated presses do not get here, so holding the keys toggles once. Returning true
        // keeps the press from the window.
        shortcut_->click();
        return true;
    }
    if (watched == hoverWatched_ && e->type() == QEvent::MouseMove && panelStack_ &&
        panelStack_->isVisible()) {
        // Every move over the panel stack counts, whichever child is under the pointer.
        const QPointF inWindow = static_cast<QMouseEvent*>(e)->position();
        // The filter sees positions in window coordinates. With the stack at (0, 50) in the
        // window, (10, 60) becomes (10, 10), and a point outside the stack's rectangle does not
        // count as hover. The move itself is passed on.
        const QPoint local = panelStack_->mapFrom(window(), inWindow.toPoint());
        if (panelStack_->rect().contains(local)) model_->hover(true);
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace MirelumeApp
