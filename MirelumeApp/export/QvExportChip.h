#pragma once
// The hero's export chip: while an export runs, a film symbol, a short progress bar, the
// percentage and Cancel on the hero chips' plate, following the export session whoever started
// the export. Its face comes from `exportChipFace`. Main thread only.
#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <vector>

#include "export/model/QvExportChipFace.h"
#include "foundation/Published.h"

namespace MirelumeApp {

class QvExportSession;
class QvLinearProgress;

class QvExportChip final : public QWidget {
public:
    static constexpr int kBarWidth = 56;

    explicit QvExportChip(QvExportSession& session, QWidget* parent = nullptr);

    const QvExportChipFace& face() const { return face_; }
    QvLinearProgress* bar() const { return bar_; }
    QLabel* percent() const { return percent_; }
    QAbstractButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QvExportSession& session_;
    bool cancelRequested_ = false;
    QvExportChipFace face_;
    QvLinearProgress* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    std::vector<foundation::Subscription> bag_;
};

} // namespace MirelumeApp
