#pragma once
// The editor's one popover presenter: a frameless popup window attached below an anchor, with an
// arrow on its top edge pointing at it, sized to its content (again whenever the content's size
// changes while it is open). It always lies wholly on the available area of the anchor's screen:
// above the anchor when only there is room, else on the side with more room, cut to it, with the
// content scrolling (the mouse wheel then scrolls it rather than turning a control under it). Its content is
// made anew by the owner's function on every opening and deleted after it closes, so nothing of an earlier
// opening survives but what the owner's models keep. A click outside or Escape closes it; every closing,
// whoever asked for it, is reported once through `closed` (where the owner writes its flag false).
//
// The window is a child of its owner widget: it stays on the editor's own window (inside a plug-in
// never on the host's) and goes with the owner, so removing the editor with a popover open leaves
// no window behind. Main thread only.
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace MirelumeApp {

class QvPopover final : public QWidget {
public:
    // Where the arrow sits along the top edge: under the anchor's centre with the panel centred on
    // it, or near the panel's left end with the panel opening to the right of the anchor.
    enum class Arrow { centred, leading };
    // What the popover hangs from: the anchor's bounds, or only its bottom edge (a popover that
    // flips above then covers the anchor). Either way below is preferred and above taken only when
    // the screen has no room below.
    enum class Attach { bounds, bottomEdge };

    static constexpr int kArrow = 8;
    static constexpr int kLeadingArrowX = 24;
    static constexpr qreal kCornerRadius = 10;

    using ContentMaker = std::function<QWidget*()>;

    QvPopover(QString objectName, ContentMaker makeContent, std::function<void()> closed, QWidget* owner,
              Arrow arrow = Arrow::centred);
    ~QvPopover() override;

    // Builds the content and shows the popover under `anchor`; nothing when it is open already.
    // An anchor that is not shown opens nothing and reports a closing at once.
    void open(QWidget* anchor, Attach attach = Attach::bounds);
    // Closes it (reporting the closing); nothing when it is closed.
    void dismiss();
    bool isOpen() const { return isVisible(); }

    // The content of the current opening (null while closed).
    QWidget* content() const { return content_; }
    QWidget* anchor() const { return anchor_; }
    // Where the arrow's tip is, in the popover's coordinates.
    QPoint arrowTip() const { return {arrowX_, pointsUp_ ? 0 : height()}; }
    // Whether the popover hangs below its anchor (arrow on top) or above it.
    bool isBelowAnchor() const { return pointsUp_; }
    // The area the content shows in; it scrolls when the screen cuts the popover.
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Sizes the popover to its content and hangs it from the anchor again.
    void fit(QWidget* anchor);

    ContentMaker makeContent_;
    std::function<void()> closed_;
    Arrow arrow_;
    QPointer<QWidget> content_;
    QPointer<QWidget> anchor_;
    QScrollArea* scroll_ = nullptr;
    bool fitting_ = false;
    Attach attach_ = Attach::bounds;
    int arrowX_ = kLeadingArrowX;
    bool pointsUp_ = true;
};

} // namespace MirelumeApp
