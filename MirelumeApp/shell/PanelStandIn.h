#pragma once
// The body every panel shows until its own view lands: a dark card with the panel's type name in
// faint ink. A stand-in keeps exactly the inputs its panel takes; a new load token makes it read the
// patch again, as the panel will.
#include "kit/model/OrvaneOption.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace MirelumeApp {

class PanelStandInBody : public QWidget {
public:
    explicit PanelStandInBody(QString typeName, QSize naturalSize, QWidget* parent = nullptr);
    const QString& typeName() const { return typeName_; }
    QSize sizeHint() const override { return naturalSize_; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    // How many times it read the patch (once when made, then once per new load token).
    int rereads() const { return rereads_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void reread() { ++rereads_; }

private:
    QString typeName_;
    QSize naturalSize_;
    int rereads_ = 1;
};

// Inputs with a `loadToken`: setting them with another token re-reads the patch.
template <class Inputs> class PanelStandIn : public PanelStandInBody {
public:
    PanelStandIn(QString typeName, QSize naturalSize, Inputs inputs, QWidget* parent = nullptr)
        : PanelStandInBody(std::move(typeName), naturalSize, parent), inputs_(std::move(inputs)) {}

    const Inputs& inputs() const { return inputs_; }
    void setInputs(Inputs inputs) {
        const bool newToken = inputs.loadToken != inputs_.loadToken;
        inputs_ = std::move(inputs);
        if (newToken) reread();
    }

private:
    Inputs inputs_;
};

} // namespace MirelumeApp
