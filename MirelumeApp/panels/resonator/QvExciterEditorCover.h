#pragma once
// The exciter panel in its chain-editor face over the hero area, scaled to fit the available
// height, on a dark rounded card with an accent outline. The owner keeps it in its tree at all
// times (so opening is instant) and drives it by `isShowing` and `openToken`: hidden, it is not
// shown at all — clicks reach what lies beneath, it has no Escape catcher and is hidden from
// accessibility; showing, Escape or the panel's DONE call `onDone`. A new open token is the
// panel's reseed token, so it re-reads the patch on every opening.
#include "kit/QvKeyCatchers.h"
#include "panels/resonator/ResonatorPanel.h"

#include <foundation/Published.h>

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace MirelumeApp {

class QvEngineFacade;
class QvEscapeKeyCatcher;
class QvFitToHeight;

class QvExciterEditorCover final : public QWidget {
public:
    QvExciterEditorCover(std::shared_ptr<QvEngineFacade> facade, bool isShowing, std::int64_t openToken,
                         std::function<void()> onDone, QWidget* parent = nullptr);
    ~QvExciterEditorCover() override;

    static constexpr int kPadding = 12;
    static constexpr qreal kCornerRadius = 8;

    bool isShowing() const { return showing_; }
    void setShowing(bool showing);
    std::int64_t openToken() const { return openToken_; }
    void setOpenToken(std::int64_t token);
    void setOnDone(std::function<void()> onDone) { onDone_ = std::move(onDone); }
    // 1 while showing, 0 while hidden.
    qreal opacity() const { return showing_ ? 1.0 : 0.0; }

    ResonatorPanel* panel() const { return panel_; }
    QvFitToHeight* fit() const { return fit_; }
    // Present only while showing.
    QvEscapeKeyCatcher* escapeCatcher() const { return catcher_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ResonatorPanelInputs panelInputs() const;
    void done() const;

    std::shared_ptr<QvEngineFacade> facade_;
    bool showing_ = false;
    std::int64_t openToken_ = 0;
    std::function<void()> onDone_;
    ResonatorPanel* panel_ = nullptr;
    QvFitToHeight* fit_ = nullptr;
    QPointer<QvEscapeKeyCatcher> catcher_;
    foundation::Subscription loadTokenWatch_;
};

} // namespace MirelumeApp
