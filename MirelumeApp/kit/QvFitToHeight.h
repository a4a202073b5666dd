#pragma once
// A panel in a slot of fixed height: the panel is laid out wider than the slot (the width the fit
// search finds) and shown scaled down uniformly by slot width / laid-out width about its top
// centre, so it covers exactly the slot's width, starts at the top and ends at or above the
// bottom, with no scroll bar. The panel reads the slot width as `orvanePanelWidth`.
//
// Qt Widgets cannot transform a widget subtree, so the panel is shown through a graphics proxy in
// a frameless view without scroll bars; input, focus, menus, the view environment and the pointer
// registry all reach through the proxy to the scaled controls. The content is shown only while the
// fit is: a hidden fit's controls take no routed wheel or right press, and they join their
// window's pointer registry when the fit appears in it. The panel's natural height at a
// width is its heightForWidth where it answers one (its layout's, or its own), else its size
// hint's height.
#include "kit/model/PanelFit.h"

#include <QPointer>
#include <QWidget>

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;

namespace MirelumeApp {

class QvFitToHeight final : public QWidget {
public:
    // Takes the content (it becomes the proxy's widget).
    explicit QvFitToHeight(QWidget* content, QWidget* parent = nullptr);
    ~QvFitToHeight() override;

    static double scale(double outer, double inner) { return fitScale(outer, inner); }

    QWidget* content() const { return content_; }
    QGraphicsView* view() const { return view_; }
    QGraphicsProxyWidget* proxy() const { return proxy_; }
    const QvPanelFitLayout& fitLayout() const { return layout_; }

    // The content's laid-out size and the scale it is shown at.
    QSize laidOutSize() const;
    double contentScale() const { return scale_; }
    // The content's height as shown (laid-out height × scale).
    double scaledHeight() const { return laidOutSize().height() * scale_; }
    // Every natural-height measurement made so far (for tests and benchmarks).
    long measurements() const { return measurements_; }

    // The content's natural height laid out `width` wide.
    static int naturalHeight(QWidget* content, int width);

    // Fits again now (the slot's size changes and the content's layout requests do this by
    // themselves).
    void refit();

    // The layout takes what it is offered; on its own the fit asks for nothing (10 × 10).
    QSize sizeHint() const override { return {10, 10}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> content_;
    QGraphicsScene* scene_ = nullptr;
    QGraphicsView* view_ = nullptr;
    QGraphicsProxyWidget* proxy_ = nullptr;
    QvPanelFitLayout layout_;
    double scale_ = 1.0;
    long measurements_ = 0;
    bool fitting_ = false;
};

} // namespace MirelumeApp
