#pragma once
// A control hosted under a real engine facade the way the root view hosts it, for widget tests of
// gestures: a real engine; the fake plug-in with a host delegate that records begin, send and end
// and applies every send to the engine as the plug-in does; the facade's gesture relay, parameter
// defaults, modulation bridge, movement values and MIDI learn session in the control's
// environment; the control's value bound to one routed host field of the patch (normalised through
// the host range), its starting value already in the facade's starting parameters so it routes
// nothing; the route log on. Events go through the control's QWindow; after each one the main-queue
// jobs due at that time run on the fake clock. Route lines and host calls are recorded in the order
// they happen ("[QV-D4-ROUTE] …", "begin(12)", "send(12, 0.5200)", "end(12)").
#include "model/FakeEditorDelegate.h"
#include "model/FakePluginPort.h"
#include "model/RealEngine.h"

#include "model/QvEngineFacade.h"
#include "model/QvParamField.h"

#include <foundation/PreferenceSuite.h>

#include <QPointF>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QWindow;

namespace MirelumeTest {

class GestureFixture {
public:
    struct Options {
        MirelumeApp::QvParamField field = MirelumeApp::QvParamField::reverbMix; // a host field
        float start = 0.5f;                                                     // plain value
        // Host defaults other than the engine table's (plain values by host index).
        std::map<int, double> defaultOverrides;
    };

    explicit GestureFixture(Options options);
    ~GestureFixture();
    GestureFixture(const GestureFixture&) = delete;
    GestureFixture& operator=(const GestureFixture&) = delete;

    // Puts the control into the fixture's window at (20, 20) and shows it; the fixture owns it.
    void host(QWidget* control);
    QWidget* control() const { return control_; }
    QWindow* window() const;

    // The binding: the field's value normalised through the host range, and a control value
    // written into the field as a panel writes it.
    float value() const;
    void write(float normalized);
    // The field's plain value in the patch.
    float fieldValue() const;

    // ---- events through the control's window, each followed by the jobs due now ----
    QPointF centre() const;
    void wheelLines(double lines);
    void press(QPointF local);
    void move(QPointF local);
    void release(QPointF local);
    void doubleClick(QPointF local);
    void rightClick();
    // Chooses an item of the menu the last right click opened; false when there is none.
    bool chooseMenuItem(const QString& text);
    // Moves the fake clock, running each job when it falls due.
    void advance(double seconds);
    double now() const { return real_.mainQueue.nowSeconds(); }

    // ---- the record ----
    // Route lines and host calls so far, in order; `clear` forgets them.
    const std::vector<std::string>& log();
    void clear();
    // How many recorded entries equal `entry`.
    int count(const std::string& entry);
    // When each host call was recorded (fake-clock seconds), in order.
    const std::vector<std::pair<std::string, double>>& hostCallTimes() const { return hostCallTimes_; }

    RealEngine& real() { return real_; }
    FakePluginPort& port() { return port_; }
    FakeEditorDelegate& delegate() { return *delegate_; }
    MirelumeApp::QvEngineFacade& facade() { return *facade_; }

private:
    struct StdoutTap;
    void drainOutput();
    void runDue();

    Options options_;
    int index_ = 0;
    RealEngine real_;
    FakePluginPort port_;
    std::shared_ptr<FakeEditorDelegate> delegate_;
    std::shared_ptr<foundation::PreferenceSuite> editorPrefs_;
    std::shared_ptr<foundation::PreferenceSuite> standardPrefs_;
    std::shared_ptr<MirelumeApp::QvParamStore> store_;
    std::shared_ptr<MirelumeApp::QvEngineFacade> facade_;
    std::unique_ptr<QWidget> window_;
    QWidget* control_ = nullptr;
    std::unique_ptr<StdoutTap> tap_;
    std::vector<std::string> log_;
    std::vector<std::pair<std::string, double>> hostCallTimes_;
};

} // namespace MirelumeTest
