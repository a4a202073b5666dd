/*
 * Builds the settings column once, then keeps it in step with the facade. The constructor lays out
 * the widgets from a first reading of the model state and ends in refresh(), which sets what can
 * change later. User input goes to the facade through closures, and the facade's announcements
 * come back as queued refreshes on the main queue. The MIDI settings are built by
 * ensureMidiSettings() when refresh() first needs them; after that they are hidden, not destroyed.
 */
#include "shell/QvGlobalSettings.h"

#include "kit/DarkAppearance.h"
#include "kit/KitFonts.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneSwitch.h"
#include "kit/OvColor.h"
#include "model/QvEngineFacade.h"
#include "shell/MidiSettingsView.h"
#include "shell/SettingsWidgets.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace MirelumeApp {

using Mode = OrvaneKit::OrvaneEngine::DelayTimeChangeMode;
using Model = QvGlobalSettingsModel;

QvGlobalSettings::QvGlobalSettings(std::shared_ptr<QvEngineFacade> facade,
                                   std::function<void()> onAboutLicense, std::function<void()> onMidiLearn,
                                   QWidget* parent)
    : QWidget(parent), facade_(std::move(facade)), onAboutLicense_(std::move(onAboutLicense)),
      onMidiLearn_(std::move(onMidiLearn)) {
    setObjectName(QStringLiteral("qv-global-settings"));
    applyDarkAppearance(this);
    // Read before any widget is made, because showsSwitch() decides below whether the switch and
    // its caption exist at all; refresh() updates them later but never creates them.
    state_ = Model::state(*facade_);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(16);

    // 1. The title.
    QFont titleFont = ovFont(11, OvWeight::semibold);
    setTracking(titleFont, 1.2);
    stack->addWidget(settingsLabel(QStringLiteral("SETTINGS"), titleFont, OvTheme::inkDim, this));

    // 2. The delay block.
    auto* delay = new QVBoxLayout;
    delay->setSpacing(6);
    delay->addWidget(settingsLabel(QStringLiteral("DELAY TIME CHANGE"), ovFont(10, OvWeight::medium),
                                   OvTheme::inkDim, this));
    // The control closures hold the facade weakly, so they do not prolong its life. Once it is
    // gone the picker reads Fade and writes do nothing.
    std::weak_ptr<QvEngineFacade> weak = facade_;
    OvBinding<Mode> mode{[weak] {
                             const auto f = weak.lock();
                             return f ? f->delayTimeChangeMode() : Mode::fade;
                         },
                         [weak](Mode m) {
                             if (const auto f = weak.lock()) f->setDelayTimeChangeMode(m);
                         }};
    delayPicker_ =
        new OrvaneSelector(std::nullopt, std::move(mode),
                           std::vector<OrvaneOption<Mode>>{{"Fade", Mode::fade}, {"Tape", Mode::tape}},
                           ovColor(OvTheme::accent), false, false, this);
    delayPicker_->setObjectName(QStringLiteral("qv-delay-time-change"));
    delay->addWidget(delayPicker_);
    delay->addWidget(
        settingsLabel(QString::fromLatin1(Model::kDelayHelp), ovFont(10), OvTheme::inkDim, this, true));
    stack->addLayout(delay);

    // 3. The MIDI block.
    midiBlock_ = new QVBoxLayout;
    midiBlock_->setSpacing(6);
    midiBlock_->addWidget(
        settingsLabel(QStringLiteral("MIDI"), ovFont(10, OvWeight::medium), OvTheme::inkDim, this));
    if (state_.showsSwitch()) {
        switch_ = new OrvaneSwitch(QString::fromLatin1(Model::kSwitchLabel), OrvaneSwitch::Size::mini,
                                   ovColor(OvTheme::accent), true, this);
        switch_->setLabelFont(ovFont(11));
        switch_->setObjectName(QStringLiteral("qv-midi-cc-enabled"));
        // The setChecked() in refresh() does not emit clicked, so showing the facade's value never
        // writes it back.
        QObject::connect(switch_, &QAbstractButton::clicked, this, [weak](bool on) {
            if (const auto f = weak.lock()) f->setPluginMidiCcEnabled(on);
        });
        midiBlock_->addWidget(switch_, 0, Qt::AlignLeft);
        caption_ = settingsLabel(QString(), ovFont(10), OvTheme::inkDim, this, true);
        caption_->setObjectName(QStringLiteral("qv-midi-cc-caption"));
        midiBlock_->addWidget(caption_);
    }
    stack->addLayout(midiBlock_);

    // 4. to 6. The divider, the About button and the spacer that keeps everything at the top.
    stack->addWidget(new SettingsDivider(OvTheme::cardEdgeLight, 1.0, this));
    QFont aboutFont = ovFont(13);
    about_ = new SettingsTextButton(QStringLiteral("About & License..."),
                                    SettingsTextButton::Look::plain(aboutFont, OvTheme::inkPrimary), this);
    about_->setObjectName(QStringLiteral("qv-about-license"));
    QObject::connect(about_, &QAbstractButton::clicked, this, [this] {
        if (onAboutLicense_) onAboutLicense_();
    });
    stack->addWidget(about_, 0, Qt::AlignLeft);
    stack->addStretch(0);

    // Announcements within one turn are merged: the first sets the flag and posts a refresh, the
    // rest return early. Three in a row give one refresh.
    announcements_ = facade_->onObjectWillChange([this, queued = refreshQueued_] {
        if (*queued) return;
        *queued = true;
        // The posted block may run after the panel is gone, so it holds the flag weakly and
        // touches this only if the lock succeeds. The flag is cleared before refresh(), so an
        // announcement made during the refresh queues another.
        std::weak_ptr<bool> alive = refreshQueued_;
        foundation::MainQueue::main().post([this, alive] {
            const auto flag = alive.lock();
            if (!flag) return;
            *flag = false;
            refresh();
        });
    });
    refresh();
}

// The order matters: the subscription ends first so that no new block is posted, then the panel
// lets go of the flag, whose life a block already queued tests.
QvGlobalSettings::~QvGlobalSettings() {
    announcements_.cancel();
    refreshQueued_.reset();
}

void QvGlobalSettings::ensureMidiSettings() {
    if (midiScroll_) return;
    midiScroll_ = new QScrollArea(this);
    midiScroll_->setObjectName(QStringLiteral("qv-midi-scroll"));
    midiScroll_->setFrameShape(QFrame::NoFrame);
    midiScroll_->setWidgetResizable(true);
    midiScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    midiScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = midiScroll_->palette();
    palette.setColor(QPalette::Window, ovColor(OvTheme::background));
    midiScroll_->setPalette(palette);
    midiScroll_->viewport()->setAutoFillBackground(false);
    MidiSettingsView::Inputs inputs;
    inputs.session = &facade_->midiLearn();
    // Taken from state_ when the view is built, which is why refresh() reads the model before it
    // calls this method.
    inputs.channelNote = state_.channelNote();
    inputs.onLearn = [this] {
        if (onMidiLearn_) onMidiLearn_();
    };
    // Made without a parent: setWidget() below hands it to the scroll area, which then owns it.
    midiSettings_ = new MidiSettingsView(std::move(inputs));
    midiScroll_->setWidget(midiSettings_);
    midiBlock_->addWidget(midiScroll_, 1);
}

// Nothing is compared with the old state: each call reads the model and updates the widgets that
// exist. switch_ and caption_ stay null if the constructor left them out, midiScroll_ until the
// MIDI settings are first shown.
void QvGlobalSettings::refresh() {
    state_ = Model::state(*facade_);
    setFixedSize(Model::kWidth, state_.height());
    if (switch_) switch_->setChecked(state_.midiCcOn);
    if (caption_) caption_->setText(QString::fromStdString(state_.caption()));
    if (state_.showsMidiSettings()) {
        ensureMidiSettings();
        midiScroll_->show();
    } else if (midiScroll_) {
        midiScroll_->hide();
    }
    // The scroll area takes the height the frame leaves over; without it the last spacer does.
    if (auto* stack = static_cast<QVBoxLayout*>(layout()))
        stack->setStretchFactor(midiBlock_, state_.showsMidiSettings() ? 1 : 0);
    // The picker is given no value, only a repaint, since its binding reads the mode from the
    // facade.
    delayPicker_->strip()->update();
}

void QvGlobalSettings::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ovColor(OvTheme::background));
}

} // namespace MirelumeApp
