#pragma once
// The studio layout: the editor's frame around the visualizer hero. It picks the arrangement from
// its size and the maximised flag (full rows under the chrome, the compact paged layout, or the
// hero alone), stacks the modulation overlay and the About window over the panels, fades the chrome
// of a maximised hero when the pointer rests, answers Ctrl+Shift+F and Escape, and writes the
// environment values every panel beneath it reads. Its decisions live in `QvStudioLayoutModel`;
// this widget feeds it sizes, hover and keys and shows what it says.
//
// The hero is one widget for the layout's whole life: it moves between the full arrangement's slot
// and the compact layout, never rebuilt. Maximise and restore only collapse its neighbours. Hover
// is watched by a filter on the editor's own window, never application-wide (inside a plug-in the
// application is the host's). Main thread only.
#include "kit/QvKeyCatchers.h"
#include "model/QvStudioLayoutModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QKeyEvent;

namespace MirelumeApp {

class PhoneLayout;
class QvAboutLicense;
class QvEngineFacade;
class QvEscapeKeyCatcher;
class QvExportSession;
class QvFullArrangement;
class QvModOverlay;
class QvRecordingSession;
class VisualizerSelectionStore;

class QvStudioLayoutV2 final : public QWidget {
public:
    static constexpr int kChromeContentHeight = 26;
    static constexpr int kChromePaddingH = 8;
    static constexpr int kChromePaddingV = 6;
    static constexpr int kChromeHeight = kChromeContentHeight + 2 * kChromePaddingV;
    static constexpr qreal kAboutBackdropOpacity = 0.45;

    using Setup = QvStudioLayoutModel::Setup;

    QvStudioLayoutV2(std::shared_ptr<QvEngineFacade> facade, QWidget* hero,
                     VisualizerSelectionStore& vizSelectionStore, QvRecordingSession& recording,
                     QvExportSession& exportSession, QWidget* parent = nullptr, Setup setup = Setup());
    ~QvStudioLayoutV2() override;

    const std::shared_ptr<QvEngineFacade>& facade() const { return facade_; }
    QWidget* hero() const { return hero_; }
    VisualizerSelectionStore& vizSelectionStore() const { return model_->vizSelectionStore(); }
    QvRecordingSession& recording() const { return model_->recording(); }
    QvExportSession& exportSession() const { return model_->exportSession(); }
    // Replaces the hero (the root view rebuilds it when the skin needs another kind of view); the old
    // one is deleted.
    void setHero(QWidget* hero);

    QvStudioLayoutModel& model() const { return *model_; }
    QvLayoutMode mode() const { return mode_; }

    // What shows, for tests and benchmarks.
    QWidget* panelStack() const { return panelStack_; }
    QWidget* chromeRow() const { return chromeRow_; }
    QWidget* panelArea() const { return area_; }
    QvFullArrangement* arrangement() const { return arrangement_; }
    PhoneLayout* compact() const { return compact_; }
    QvModOverlay* modOverlay() const { return modOverlay_; }
    QWidget* aboutOverlay() const { return aboutOverlay_; }
    QvAboutLicense* about() const { return about_; }
    QAbstractButton* maximizeShortcut() const { return shortcut_; }
    // The Escape catcher while it is present (About or the maximised hero shown), else null.
    QvEscapeKeyCatcher* escapeCatcher() const { return catcherPresent_ ? catcher_.data() : nullptr; }
    // The window whose pointer moves the hover filter watches (none while not in a window).
    QObject* hoverWatched() const { return hoverWatched_; }

    // Ctrl+Shift+F (the home platform's Command-Shift-F), watched on the editor's own window.
    static bool isMaximizeShortcut(const QKeyEvent& key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void enterMode(QvLayoutMode mode);
    void buildPanelStack();
    void buildCompact();
    void layOutPanelStack();
    void refreshOverlays();
    void refreshAbout();
    void refreshCatcher();
    void watchWindow();

    std::shared_ptr<QvEngineFacade> facade_;
    std::unique_ptr<QvStudioLayoutModel> model_;
    QPointer<QWidget> hero_;
    QvLayoutMode mode_ = QvLayoutMode::full;
    bool built_ = false;
    bool shown_ = false;

    QWidget* panelStack_ = nullptr;
    QWidget* chromeRow_ = nullptr;
    QWidget* area_ = nullptr;
    QvFullArrangement* arrangement_ = nullptr;
    QvModOverlay* modOverlay_ = nullptr;
    PhoneLayout* compact_ = nullptr;
    QWidget* aboutOverlay_ = nullptr;
    QvAboutLicense* about_ = nullptr;
    QAbstractButton* shortcut_ = nullptr;
    QPointer<QvEscapeKeyCatcher> catcher_;
    bool catcherPresent_ = false;
    QPointer<QObject> hoverWatched_;

    foundation::Subscription coversWatch_;
    foundation::Subscription maximizedWatch_;
    foundation::Subscription aboutWatch_;
    foundation::Subscription loadTokenWatch_;
    foundation::Subscription compactHeadPosWatch_;
    foundation::Subscription compactFreezeWatch_;
};

} // namespace MirelumeApp
