/*
 * Hosts one control over a real engine facade, drives it with synthetic window events and keeps
 * one ordered log of route lines and host calls. Standard output is redirected to a temporary
 * file; drainOutput reads it back, moves lines with the route prefix into log_ and forwards the
 * rest to the real output. Each recorded host call drains first, so lines printed before it stand
 * ahead of it in the log. The event methods end in runDue, which runs due main-queue jobs and
 * drains again. They need the control and its native window, so host has to come first.
 */
#include "shell/GestureFixture.h"

#include "KitEvents.h"
#include "KitTestApp.h"

#include "kit/ViewEnvironment.h"
#include "model/QvRouteLog.h"

#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace MirelumeTest {

using MirelumeApp::QvParamField;
using MirelumeApp::QvRoutedValue;

// Standard output goes to a file of the fixture's own while it lives, so the route lines can be
// merged with the host calls in the order they were written; everything else is passed on.
struct GestureFixture::StdoutTap {
    StdoutTap() {
        std::fflush(stdout);
        char path[] = "/tmp/mirelume_gesture_fixture_XXXXXX";
        // mkstemp fills in the X's, which is why path is a writable array. The name is unlinked
        // right after, and the file lives on through its descriptor until the destructor closes
        // it.
        file = ::mkstemp(path);
        if (file < 0) throw std::runtime_error("no temporary file for standard output");
        ::unlink(path);
        saved = ::dup(STDOUT_FILENO);
        ::dup2(file, STDOUT_FILENO);
    }
    ~StdoutTap() {
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        ::close(file);
    }

    // The whole lines written since the last call.
    std::vector<std::string> drain() {
        std::fflush(stdout);
        char buffer[4096];
        // Standard output and file share one file position, so a plain read would move the place
        // where the next output lands. pread leaves it alone, and offset keeps the reader's own
        // place.
        for (ssize_t n; (n = ::pread(file, buffer, sizeof buffer, offset)) > 0; offset += n)
            pending.append(buffer, static_cast<std::size_t>(n));
        std::vector<std::string> lines;
        // An unfinished last line stays in pending for the next call: "ab\ncd" gives "ab" and
        // keeps "cd".
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
            lines.push_back(pending.substr(0, nl));
        return lines;
    }

    // Goes straight to the saved descriptor, since printing to stdout would put the line back into
    // the file being drained.
    void passOn(const std::string& line) const {
        const std::string whole = line + "\n";
        [[maybe_unused]] const auto written = ::write(saved, whole.data(), whole.size());
    }

    int file = -1;
    int saved = -1;
    off_t offset = 0;
    std::string pending;
};

namespace {

// Aliases an empty owner, so the pointer has no reference count and never deletes the object; the
// object must outlive its users.
template <class T> std::shared_ptr<T> borrowed(T* object) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), object);
}

} // namespace

GestureFixture::GestureFixture(Options options) : options_(std::move(options)) {
    kitApp();
    const auto index = MirelumeApp::paramIndex(options_.field);
    if (!index) throw std::invalid_argument("the gesture fixture binds a host field");
    index_ = *index;
    tap_ = std::make_unique<StdoutTap>();
    MirelumeApp::QvRouteLog::setEnabledForTesting(true);

    delegate_ = std::make_shared<FakeEditorDelegate>(port_, real_.h());
    delegate_->record = [this](const std::string& event) {
        drainOutput();
        log_.push_back(event);
        hostCallTimes_.emplace_back(event, now());
    };
    for (const auto& [i, plain] : options_.defaultOverrides) delegate_->overrideDefault(i, plain);

    // The starting value is in the document the plug-in kept, so the facade starts from it.
    OrvaneKit::OrvanePresetParams starting;
    MirelumeApp::write(options_.field, QvRoutedValue::ofFloat(options_.start), starting);
    const std::string document = *starting.encode();
    port_.storeEditorState(port_.plugin(), reinterpret_cast<const std::uint8_t*>(document.data()),
                           static_cast<int>(document.size()));

    store_ = std::make_shared<MirelumeApp::QvParamStore>();
    store_->setBeginToHost([this](int i) { delegate_->beginInformHostOfParamChangeFromUI(i); });
    store_->setSendToHost([this](int i, double v) { delegate_->sendParameterValueFromUI(i, v); });
    store_->setEndToHost([this](int i) { delegate_->endInformHostOfParamChangeFromUI(i); });

    editorPrefs_ = foundation::PreferenceSuite::inMemory("editor");
    standardPrefs_ = foundation::PreferenceSuite::inMemory("standard");
    MirelumeApp::QvEngineFacade::Services services;
    services.port = &port_;
    services.editorPrefs = editorPrefs_;
    services.standardPrefs = standardPrefs_;
    services.envHooks = [](MirelumeApp::QvEnvHooksSetup& setup) { setup.env = {}; };
    facade_ = MirelumeApp::QvEngineFacade::make(
        real_.h(), port_.plugin(), store_, RealEngine::kRate, RealEngine::kBlock,
        [this](int i) { return std::pair(delegate_->getParameterMin(i), delegate_->getParameterMax(i)); },
        [this](int i) { return delegate_->getParameterDefault(i); }, std::move(services));

    // The window stands for the root view: the facade's objects for every control inside it.
    window_ = std::make_unique<QWidget>();
    window_->setObjectName(QStringLiteral("gesture-fixture-window"));
    window_->resize(400, 300);
    namespace Env = MirelumeApp::Env;
    MirelumeApp::ViewEnvironment::set(window_.get(), Env::desktopControlGesture, facade_->gestureRelay());
    MirelumeApp::ViewEnvironment::set(window_.get(), Env::desktopParamDefaults, facade_->paramDefaults());
    MirelumeApp::ViewEnvironment::set(window_.get(), Env::desktopModBridge, facade_->modBridge());
    MirelumeApp::ViewEnvironment::set(window_.get(), Env::movementValuesBox, facade_->modValuesBox());
    MirelumeApp::ViewEnvironment::set(window_.get(), Env::midiLearnSession, borrowed(&facade_->midiLearn()));

    // Whatever the set-up itself printed or sent is dropped, so a test's log starts empty.
    runDue();
    clear();
}

GestureFixture::~GestureFixture() {
    // The window goes first because its environment holds a bare pointer to the facade's MIDI
    // learn session. The tap goes last, so output printed while the facade is torn down is still
    // drained and passed on.
    window_.reset();
    QApplication::processEvents();
    facade_.reset();
    drainOutput();
    MirelumeApp::QvRouteLog::setEnabledForTesting(false);
    tap_.reset();
}

// Parenting hands ownership to the window. Showing the window creates the native window that
// window() returns and the events are sent to.
void GestureFixture::host(QWidget* control) {
    control_ = control;
    control->setParent(window_.get());
    control->move(20, 20);
    window_->show();
    QApplication::processEvents();
    runDue();
}

QWindow* GestureFixture::window() const { return window_->windowHandle(); }

float GestureFixture::fieldValue() const {
    return MirelumeApp::extract(options_.field, facade_->patch().params.get()).asFloat().value_or(0.0f);
}

// Maps the plain value onto the host range: with a range of 0 to 100, a field at 25 gives 0.25. An
// empty range gives 0 instead of dividing by zero.
float GestureFixture::value() const {
    const double lo = port_.paramMin(static_cast<unsigned>(index_));
    const double hi = port_.paramMax(static_cast<unsigned>(index_));
    return hi > lo ? static_cast<float>((fieldValue() - lo) / (hi - lo)) : 0.0f;
}

void GestureFixture::write(float normalized) {
    const double lo = port_.paramMin(static_cast<unsigned>(index_));
    const double hi = port_.paramMax(static_cast<unsigned>(index_));
    const auto plain = static_cast<float>(lo + static_cast<double>(normalized) * (hi - lo));
    facade_->patch().edit([&](OrvaneKit::OrvanePresetParams& p) {
        MirelumeApp::write(options_.field, QvRoutedValue::ofFloat(plain), p);
    });
}

QPointF GestureFixture::centre() const { return QPointF(control_->width() / 2.0, control_->height() / 2.0); }

void GestureFixture::wheelLines(double lines) {
    KitEvents::wheelLines(window(), KitEvents::windowPoint(control_, centre()), lines);
    runDue();
}

void GestureFixture::press(QPointF local) {
    KitEvents::press(window(), KitEvents::windowPoint(control_, local));
    runDue();
}

void GestureFixture::move(QPointF local) {
    KitEvents::move(window(), KitEvents::windowPoint(control_, local));
    runDue();
}

void GestureFixture::release(QPointF local) {
    KitEvents::release(window(), KitEvents::windowPoint(control_, local));
    runDue();
}

void GestureFixture::doubleClick(QPointF local) {
    KitEvents::doubleClick(window(), KitEvents::windowPoint(control_, local));
    runDue();
}

void GestureFixture::rightClick() {
    KitEvents::rightClick(window(), KitEvents::windowPoint(control_, centre()));
    runDue();
}

// When no menu is the active popup, the visible top-level widgets are searched and the last menu
// found is used. Due jobs run even when nothing was chosen.
bool GestureFixture::chooseMenuItem(const QString& text) {
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    }
    const bool chosen = menu && KitEvents::chooseMenuItem(menu, text);
    runDue();
    return chosen;
}

void GestureFixture::advance(double seconds) {
    real_.mainQueue.advance(seconds);
    drainOutput();
}

void GestureFixture::runDue() {
    real_.mainQueue.runPending();
    drainOutput();
}

// Does nothing without a tap. rfind at position 0 tests only for the prefix, so a line with the
// tag further along is passed on.
void GestureFixture::drainOutput() {
    if (!tap_) return;
    for (const std::string& line : tap_->drain()) {
        if (line.rfind("[QV-D4-ROUTE] ", 0) == 0)
            log_.push_back(line);
        else
            tap_->passOn(line);
    }
}

const std::vector<std::string>& GestureFixture::log() {
    drainOutput();
    return log_;
}

// Drains before clearing, or lines already printed would turn up in the log afterwards.
void GestureFixture::clear() {
    drainOutput();
    log_.clear();
    hostCallTimes_.clear();
}

// Compares whole entries, so "end(1)" does not count "end(12)".
int GestureFixture::count(const std::string& entry) {
    const auto& all = log();
    return static_cast<int>(std::count(all.begin(), all.end(), entry));
}

} // namespace MirelumeTest
