#pragma once
// The desktop auto-play panel's own small controls: the Turing length stepper, the "Tuning…"
// button, the playing-options disclosure button, and the tempo stepper the compact configuration
// shares. Each shows what its owner tells it and calls
// back; the panel's model decides what they mean.
#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "OrvaneKit/ArpPattern.h"

class QLabel;

namespace MirelumeApp {

class OrvaneStepper;
class OrvaneChipGrid;

// The arpeggio pattern chips over a pattern list, tinted `bloom`, reading and choosing through the
// caller's functions.
OrvaneChipGrid* makeArpPatternGrid(const std::vector<std::pair<std::string, OrvaneKit::ArpPattern>>& patterns,
                                   std::function<OrvaneKit::ArpPattern()> selection,
                                   std::function<void(OrvaneKit::ArpPattern)> choose, double chipMinimum,
                                   QWidget* parent);

// The manual tempo's stepper (whole beats per minute over the player's range, its readout text),
// shown where no host tempo drives the player.
OrvaneStepper* makeTempoStepper(const QString& label, std::function<double()> bpm,
                                std::function<void(double)> setBpm, QWidget* parent);

// "−" | count | "+" on a small dark capsule, 26 high; one accessibility element "Length".
class AutoLengthStepper final : public QWidget {
public:
    static constexpr int kButton = 26;
    static constexpr int kCountWidth = 30;

    AutoLengthStepper(std::function<void(int delta)> step, QWidget* parent = nullptr);
    // The count shown and which ends may step.
    void present(const QString& count, bool canShorten, bool canLengthen);
    QAbstractButton* shorter() const { return shorter_; }
    QAbstractButton* longer() const { return longer_; }
    QString count() const { return count_; }
    QSize sizeHint() const override { return {2 * kButton + 2 + kCountWidth, kButton}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(int)> step_;
    QAbstractButton* shorter_ = nullptr;
    QAbstractButton* longer_ = nullptr;
    QString count_;
};

// "Tuning…" in a capsule like the dropdowns; accented while a tuning is active.
class AutoTuningButton final : public QAbstractButton {
public:
    explicit AutoTuningButton(QWidget* parent = nullptr);
    void present(bool active, const QString& currentLabel);
    bool active() const { return active_; }
    QColor labelColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = false;
};

// The full-width "Playing options" row with a chevron turned down while open.
class AutoDisclosureButton final : public QAbstractButton {
public:
    explicit AutoDisclosureButton(QWidget* parent = nullptr);
    void present(bool open);
    bool open() const { return open_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool open_ = false;
};

} // namespace MirelumeApp
