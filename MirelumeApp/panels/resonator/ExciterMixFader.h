#pragma once
// The A-to-B exciter blend: the letters A and B either side of a channel (track, fill from the A
// end, thumb), lying flat or upright. One box layout switched by the axis, so the children keep
// their identity when the axis changes. A press acts at once and a drag follows; a double click
// restores the default. One accessible element, "A to B blend", valued in whole percent.
#include "panels/resonator/model/ExciterMixFaderModel.h"

#include <QWidget>

class QBoxLayout;

namespace MirelumeApp {

class ExciterMixFader final : public QWidget {
public:
    explicit ExciterMixFader(ExciterMixFaderInputs inputs, QWidget* parent = nullptr);

    ExciterMixFaderModel& model() { return model_; }
    const ExciterMixFaderInputs& inputs() const { return model_.inputs(); }
    void setInputs(ExciterMixFaderInputs inputs);
    // Re-reads the binding after the embedder changed the value.
    void refresh();

    QWidget* channel() const;
    QWidget* letterA() const;
    QWidget* letterB() const;
    // The channel's length along the axis.
    double channelLength() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Channel;
    class Letter;
    void applyAxis();

    ExciterMixFaderModel model_;
    QBoxLayout* layout_ = nullptr;
    Letter* letterA_ = nullptr;
    Channel* channel_ = nullptr;
    Letter* letterB_ = nullptr;
};

} // namespace MirelumeApp
