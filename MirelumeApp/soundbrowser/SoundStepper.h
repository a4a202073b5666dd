#pragma once
// The previous/next sound control: a chevron button on each side of a name button that shows the
// current sound (upper case, with an optional badge before it) and opens the sound browser. It
// keeps no state: stepping (−1, +1) and opening are its owner's. The compact form is the chrome
// bar's (as wide as its content, the name on a dark plate); the large form widens to the whole
// width with bigger chevrons and no plate.
#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace MirelumeApp {

// A small drawing shown before the name (the unsaved-changes dot).
struct SoundStepperBadge {
    QSizeF size;
    std::function<void(QPainter&, const QRectF&)> paint;
};

struct SoundStepperInputs {
    QString soundLabel;
    bool compact = true;
    std::optional<SoundStepperBadge> badge;
    // A fixed width for the name's label; none: the label's own width.
    std::optional<qreal> nameWidth;
    std::function<void(int)> onStep;
    std::function<void()> onOpenBrowser;
};

class SoundStepper final : public QWidget {
public:
    struct Form {
        int spacing;
        qreal chevronSize;
        QSize chevronFrame;
        qreal chevronRadius;
        qreal labelSize;
        qreal tracking;
        int namePadding;
        int nameMinHeight;
    };
    static constexpr Form kCompact{6, 10, {22, 26}, 5, 11, 1.4, 8, 26};
    static constexpr Form kLarge{12, 13, {34, 44}, 7, 12, 2.0, 0, 30};
    static constexpr qreal kChevronPlateOpacity = 0.55;
    static constexpr qreal kNamePlateOpacity = 0.6;
    static constexpr int kNameRowSpacing = 6;
    static constexpr qreal kWaveformSize = 10;
    static constexpr qreal kChevronDownSize = 8;
    // How far the name shrinks before it is cut.
    static constexpr qreal kMinimumScale = 0.7;

    explicit SoundStepper(SoundStepperInputs inputs, QWidget* parent = nullptr);

    const SoundStepperInputs& inputs() const { return inputs_; }
    // New inputs (a new name or badge); the control re-lays itself out.
    void setInputs(SoundStepperInputs inputs);

    QAbstractButton* previousButton() const { return previous_; }
    QAbstractButton* nameButton() const { return name_; }
    QAbstractButton* nextButton() const { return next_; }
    const Form& form() const { return inputs_.compact ? kCompact : kLarge; }

    // The name as drawn: the label in upper case, the font it fits in (shrunk down to 0.7 of its
    // size) and whether it still had to be cut, for a label `width` wide.
    struct NameFit {
        QString text;
        QFont font;
        bool cut = false;
    };
    NameFit fitName(qreal width) const;
    // The label's natural width (uncut, full size).
    qreal naturalNameWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class ChevronButton;
    class NameButton;

    QFont nameFont(qreal scale) const;
    void layOut();

    SoundStepperInputs inputs_;
    QAbstractButton* previous_ = nullptr;
    QAbstractButton* name_ = nullptr;
    QAbstractButton* next_ = nullptr;
};

} // namespace MirelumeApp
