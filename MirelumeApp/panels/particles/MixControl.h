#pragma once
// The texture-mix fader as one bare row (no card of its own): the caption "MIX", an OrvaneFader
// taking the remaining width ("Mix", reset 0.65, tinted bloom, fine adjustment, no detents), and
// the readout, 48 points wide, trailing. Every write goes through MixControlModel: the caller's
// mix, then the engine, then the patch. The particles panel embeds it in its header when the mix
// sits there. objectNames: "qv-mix-caption", "qv-mix-readout"; the fader's accessible
// name is "Mix" and its accessible value the readout.
#include "model/MixControlModel.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace MirelumeApp {

class OrvaneFader;

class MixControl final : public QWidget {
public:
    MixControl(OrvaneKit::OrvaneEngine& engine, std::function<float()> mix, std::function<void(float)> setMix,
               OrvaneKit::OrvanePatch& patch, bool embedded = true, QWidget* parent = nullptr);

    MixControlModel& model() { return model_; }
    OrvaneFader* fader() const { return fader_; }
    QLabel* readoutLabel() const { return readout_; }
    // Re-reads the mix (after the caller changed it elsewhere).
    void refresh();

private:
    MixControlModel model_;
    OrvaneFader* fader_ = nullptr;
    QLabel* readout_ = nullptr;
};

} // namespace MirelumeApp
