#pragma once
// The auto-play panel's compact dropdown: a menu button drawn as a small dark capsule with the
// current choice in monospaced type and a chevron, no menu indicator of the platform. The caller
// fills its menu; the button's accessible name is the caller's label and its value the title.
#include <QAbstractButton>
#include <QPointer>

#include <optional>

class QMenu;

namespace MirelumeApp {

class PanelDropdown final : public QAbstractButton {
public:
    static constexpr int kPadding = 10;
    static constexpr int kSpacing = 6;
    static constexpr int kMinimumSpacer = 4;
    static constexpr int kChevronSize = 8;
    static constexpr int kMinimumHeight = 26;

    PanelDropdown(const QString& title, int minWidth, std::optional<int> maxWidth,
                  const QString& accessibilityLabel, QWidget* parent = nullptr);

    // The caller's items; the menu opens below the button on a press.
    QMenu* menu() const { return menu_; }
    QString title() const { return text(); }
    void setTitle(const QString& title);
    int minWidth() const { return minWidth_; }
    std::optional<int> maxWidth() const { return maxWidth_; }

    // The ideal size: the label's own width within the minimum and maximum widths.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openMenu();

    QMenu* menu_ = nullptr;
    int minWidth_;
    std::optional<int> maxWidth_;
};

} // namespace MirelumeApp
