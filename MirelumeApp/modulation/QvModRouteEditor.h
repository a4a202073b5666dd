#pragma once
// The TARGETS block of the slot detail: one row per route of the slot (target menu, depth fader,
// depth readout, live contribution, remove button), then "Add target" and a footnote. It keeps no
// state: after every slot write it reads the slot again, updating rows in place while the number
// of routes stays and building them anew (renumbered by position) when it changes.
#include "modulation/QvModTick.h"
#include "modulation/QvModWidgets.h"

#include <OrvaneKit/OrvaneModTarget.h>

#include <foundation/Published.h>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QVBoxLayout;

namespace MirelumeApp {

class OrvaneFader;
class QvEngineFacade;

// The slot's live value × the route's depth, "%+.2f", redrawn at every preview tick while shown.
class QvModRouteContribution final : public QvModLabel {
public:
    QvModRouteContribution(std::shared_ptr<QvEngineFacade> facade, int slotIndex, float depth,
                           QWidget* parent = nullptr);
    void setDepth(float depth);
    void evaluate();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<QvEngineFacade> facade_;
    int slotIndex_;
    float depth_;
    std::optional<QvModTick::Listening> listening_;
};

// A borderless button showing the route's target that pops up (never `exec`) the menu of targets
// the route may take.
class QvModTargetMenuButton final : public QAbstractButton {
public:
    explicit QvModTargetMenuButton(QWidget* parent = nullptr);
    QMenu* menu() const { return menu_; }
    void setMenuBuilder(std::function<void(QMenu&)> build) { build_ = std::move(build); }
    void openMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(QMenu&)> build_;
    QPointer<QMenu> menu_;
};

class QvModRouteRow final : public QWidget {
public:
    QvModRouteRow(std::shared_ptr<QvEngineFacade> facade, int slotIndex, std::size_t routeIndex,
                  QWidget* parent = nullptr);
    void refresh();

    QvModTargetMenuButton* targetMenu() const { return target_; }
    OrvaneFader* depthFader() const { return fader_; }
    QvModLabel* depthReadout() const { return readout_; }
    QvModRouteContribution* contribution() const { return contribution_; }
    QAbstractButton* removeButton() const { return remove_; }

private:
    float storedDepth() const;
    void buildMenu(QMenu& menu);

    std::shared_ptr<QvEngineFacade> facade_;
    int slotIndex_;
    std::size_t routeIndex_;
    QvModTargetMenuButton* target_ = nullptr;
    OrvaneFader* fader_ = nullptr;
    QvModLabel* readout_ = nullptr;
    QvModRouteContribution* contribution_ = nullptr;
    QAbstractButton* remove_ = nullptr;
};

class QvModRouteEditor final : public QWidget {
public:
    QvModRouteEditor(std::shared_ptr<QvEngineFacade> facade, int slotIndex, QWidget* parent = nullptr);

    void setSlotIndex(int slotIndex);
    int slotIndex() const { return slotIndex_; }
    void refresh();

    std::size_t rowCount() const { return rows_.size(); }
    QvModRouteRow* row(std::size_t index) const { return index < rows_.size() ? rows_[index] : nullptr; }
    QAbstractButton* addButton() const { return add_; }
    QvModLabel* footnote() const { return footnote_; }

private:
    void rebuildRows(std::size_t count);

    std::shared_ptr<QvEngineFacade> facade_;
    int slotIndex_;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<QvModRouteRow*> rows_;
    QAbstractButton* add_ = nullptr;
    QvModLabel* footnote_ = nullptr;
    std::vector<foundation::Subscription> bag_;
};

} // namespace MirelumeApp
