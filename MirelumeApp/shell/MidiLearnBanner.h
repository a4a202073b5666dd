#pragma once
// The banner shown while MIDI learn is active, observing its session: visible exactly while the
// session is active, showing the session's status text. A plain body until the MIDI views' own
// banner replaces it.
#include <foundation/Published.h>

#include <QWidget>

namespace MirelumeApp {

class MidiLearnSession;

class MidiLearnBanner final : public QWidget {
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 34;

    explicit MidiLearnBanner(MidiLearnSession& session, QWidget* parent = nullptr);
    MidiLearnSession& session() const { return session_; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MidiLearnSession& session_;
    foundation::Subscription active_;
    foundation::Subscription status_;
};

} // namespace MirelumeApp
