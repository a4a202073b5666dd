#pragma once
// A wrapping grid of chips that works as one selector: an optional caption 6 points above, then as
// many columns of at least `minimum` points as fit, rows 6 apart, each chip at its natural width
// centred in its cell. A click writes the option's value through the caller's binding, even when it
// is already chosen. Chips are made only for the rows on screen and one row either side (those about
// to scroll in), so a long list costs a few rows of widgets.
#include "kit/OvColor.h"
#include "kit/model/ChipGridLayout.h"
#include "kit/model/OrvaneOption.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace MirelumeApp {

class OrvaneChip;
class SelectorCaption;

// The grid without its caption.
class ChipGridBody final : public QWidget {
public:
    ChipGridBody(std::shared_ptr<ChoiceList> choices, double minimum, QColor tint, QWidget* parent = nullptr);
    ~ChipGridBody() override;

    void setChoices(std::shared_ptr<ChoiceList> choices);
    ChoiceList* choices() const { return choices_.get(); }
    ChipGridLayout gridLayout() const;
    double rowHeight() const;
    // The rows whose chips exist now, and the chip of an option (null when its row is not built).
    RowRange builtRows() const { return built_; }
    OrvaneChip* chipAt(std::size_t index) const;
    std::size_t chipCount() const { return chips_.size(); }
    // Makes and drops chips for the part of the grid that is on screen (also run on every move,
    // resize or scroll of the grid or an ancestor).
    void refreshCells();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF visibleBand() const;
    void watchAncestors();
    void unwatchAncestors();
    void dropAllChips();

    std::shared_ptr<ChoiceList> choices_;
    double minimum_;
    QColor tint_;
    std::map<std::size_t, OrvaneChip*> chips_;
    RowRange built_;
    std::vector<QPointer<QWidget>> watched_;
};

class OrvaneChipGrid final : public QWidget {
public:
    OrvaneChipGrid(std::optional<QString> title, std::shared_ptr<ChoiceList> choices, double minimum,
                   QColor tint = ovColor(OvTheme::accent), QWidget* parent = nullptr);

    template <class Value>
    OrvaneChipGrid(std::optional<QString> title, OvBinding<Value> selection,
                   std::vector<OrvaneOption<Value>> options, double minimum,
                   QColor tint = ovColor(OvTheme::accent), QWidget* parent = nullptr)
        : OrvaneChipGrid(std::move(title), makeChoices(std::move(selection), std::move(options)), minimum,
                         tint, parent) {}

    void setChoices(std::shared_ptr<ChoiceList> choices) { body_->setChoices(std::move(choices)); }
    ChipGridBody* body() const { return body_; }
    SelectorCaption* caption() const { return caption_; }

private:
    SelectorCaption* caption_ = nullptr;
    ChipGridBody* body_ = nullptr;
};

} // namespace MirelumeApp
