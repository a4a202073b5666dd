#pragma once
// The segmented selector: an optional caption 6 points above a strip of one segment per option, the
// segment whose value is the current choice drawn chosen (read afresh at every repaint). A click on
// a segment writes its value through the caller's binding, even when it is already chosen. The
// selector keeps no choice of its own.
#include "kit/OvColor.h"
#include "kit/model/ChoiceMetrics.h"
#include "kit/model/OrvaneOption.h"
#include "kit/model/SelectorLayout.h"

#include <QAccessible>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace MirelumeApp {

class SelectorCaption;

// The strip on its own: segments, dividers, background and outline. One accessibility container
// with one button per segment.
class SelectorStrip final : public QWidget {
public:
    SelectorStrip(std::shared_ptr<ChoiceList> choices, QColor tint, bool compact, bool hugs,
                  QWidget* parent = nullptr);
    ~SelectorStrip() override;

    void setChoices(std::shared_ptr<ChoiceList> choices);
    ChoiceList* choices() const { return choices_.get(); }
    const ChoiceMetrics& metrics() const { return metrics_; }
    bool hugs() const { return hugs_; }
    QColor tint() const { return tint_; }

    // Where the segments and dividers lie at the current width.
    SelectorGeometry layout() const;
    // A segment's rectangle (its whole padded area, the hit area).
    QRectF segmentRect(int index) const;
    // The strip's height with the bundled fonts: the line height rounded up plus the padding.
    int stripHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Accessibility children of the segments (made on demand, dropped when the options change).
    QAccessibleInterface* segmentAccessible(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void optionsChanged();
    void dropSegmentAccessibles();

    std::shared_ptr<ChoiceList> choices_;
    QColor tint_;
    ChoiceMetrics metrics_;
    bool hugs_;
    int pressed_ = -1;
    std::vector<QAccessible::Id> segmentIds_;
};

class OrvaneSelector final : public QWidget {
public:
    OrvaneSelector(std::optional<QString> title, std::shared_ptr<ChoiceList> choices,
                   QColor tint = ovColor(OvTheme::accent), bool compact = false, bool hugs = false,
                   QWidget* parent = nullptr);

    template <class Value>
    OrvaneSelector(std::optional<QString> title, OvBinding<Value> selection,
                   std::vector<OrvaneOption<Value>> options, QColor tint = ovColor(OvTheme::accent),
                   bool compact = false, bool hugs = false, QWidget* parent = nullptr)
        : OrvaneSelector(std::move(title), makeChoices(std::move(selection), std::move(options)), tint,
                         compact, hugs, parent) {}

    // The owner rebuilds the options (the selection binding comes with them).
    void setChoices(std::shared_ptr<ChoiceList> choices);
    SelectorStrip* strip() const { return strip_; }
    SelectorCaption* caption() const { return caption_; }

private:
    SelectorCaption* caption_ = nullptr;
    SelectorStrip* strip_ = nullptr;
};

} // namespace MirelumeApp
