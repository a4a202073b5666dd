#pragma once
// The banner over the editor while MIDI learn is on: a dot (faint while listening, accent while a
// control is armed), "MIDI LEARN" over the session's status line, and "Done", which ends learning.
// The widget spans the card and its 16-point margins left and right; it has no content at all
// (it is hidden) while learning is off. Its owner gives it its width (at most 560 points).
#include <foundation/Published.h>

#include <QWidget>

class QLabel;

namespace MirelumeApp {

class MidiLearnSession;
class SettingsTextButton;

class MidiLearnBanner final : public QWidget {
public:
    static constexpr int kMaxWidth = 560; // margins included
    static constexpr int kMargin = 16;
    static constexpr int kPadX = 14;
    static constexpr int kPadY = 10;
    static constexpr int kSpacing = 12;
    static constexpr int kDot = 8;
    static constexpr qreal kRadius = 10;

    explicit MidiLearnBanner(MidiLearnSession& session, QWidget* parent = nullptr);
    MidiLearnSession& session() const { return session_; }

    // The banner's width in a space `available` points wide, and its height.
    static int widthIn(int available);
    QSize sizeHint() const override;

    QLabel* statusLabel() const { return status_; }
    SettingsTextButton* doneButton() const { return done_; }
    // Whether the dot shows a control armed (accent) rather than listening (faint).
    bool dotArmed() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshAccessibility();

    MidiLearnSession& session_;
    QWidget* dot_ = nullptr;
    QLabel* status_ = nullptr;
    SettingsTextButton* done_ = nullptr;
    foundation::Subscription active_;
    foundation::Subscription armed_;
    foundation::Subscription statusText_;
};

} // namespace MirelumeApp
