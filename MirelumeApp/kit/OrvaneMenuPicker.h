#pragma once
// A menu-style picker: a flat button showing the chosen row's text and a small chevron, in the
// accent colour and an 11-pixel monospaced font, at its ideal size. A press pops up a menu of
// checkable rows (never a nested event loop: a host's process may be running its own); choosing
// a row writes its tag through the binding. The hidden title is the accessible name. Disabled, it
// draws at 0.35.
#include "kit/model/OrvaneOption.h"

#include <QAbstractButton>
#include <QPointer>

#include <cstdint>
#include <vector>

class QMenu;

namespace MirelumeApp {

struct MenuPickerRow {
    QString text;
    std::int64_t tag = 0;
    bool enabled = true;
};

class OrvaneMenuPicker final : public QAbstractButton {
public:
    OrvaneMenuPicker(const QString& title, std::vector<MenuPickerRow> rows, OvBinding<std::int64_t> selection,
                     QWidget* parent = nullptr);

    QString title() const { return title_; }
    const std::vector<MenuPickerRow>& rows() const { return rows_; }
    void setRows(std::vector<MenuPickerRow> rows);
    // The chosen row's text, or nothing when the bound value names no row.
    QString shownText() const;
    // Re-reads the binding after the owner changed the value.
    void refresh();
    // The open menu (null while closed).
    QMenu* menu() const { return menu_; }
    // Opens the menu below the button, as a press does.
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal kDisabledOpacity = 0.35;
    static constexpr qreal kChevronSize = 8;
    static constexpr qreal kGap = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void choose(std::int64_t tag);

    QString title_;
    std::vector<MenuPickerRow> rows_;
    OvBinding<std::int64_t> selection_;
    QPointer<QMenu> menu_;
};

} // namespace MirelumeApp
