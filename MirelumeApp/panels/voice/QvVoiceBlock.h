#pragma once
// The chrome bar's voice block: "VOICE" and a gear that opens the "VOICE ROUTING" sheet, shown
// only while the sung voice is the patch's exciter (otherwise it has no size and no content; made
// anew, with its switch off, when the patch brings it back). The sheet holds the ROUTING card (the
// sung voice's send into the resonator and its direct level, bound straight to the patch) and the
// WORDS card (sing the word board's passages, the current passage refreshed every 0.5 s, NEXT
// PASSAGE).
#include "panels/voice/model/VoiceBlockModel.h"

#include <foundation/MainQueue.h>
#include <foundation/Published.h>

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;

namespace OrvaneKit {
class OrvanePatch;
}

namespace MirelumeApp {

class GearSheet;
class OrvaneFader;
class PlainTextButton;
class QvEngineFacade;

struct QvVoiceBlockInputs {
    QvEngineFacade* facade = nullptr;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::shared_ptr<const PassageCorpus> corpus = defaultPassageCorpus();
};

// What the sheet shows; made each time the sheet opens.
class QvVoiceSheetContent final : public QWidget {
public:
    QvVoiceSheetContent(VoiceBlockModel& model, OrvaneKit::OrvanePatch& patch, QWidget* parent = nullptr);

    OrvaneFader* toResonatorFader() const { return toResonator_; }
    OrvaneFader* directFader() const { return direct_; }
    QLabel* toResonatorReadout() const { return toResonatorReadout_; }
    QLabel* directReadout() const { return directReadout_; }
    QCheckBox* wordsSwitch() const { return switch_; }
    QLabel* passage() const { return passage_; }
    QLabel* attribution() const { return attribution_; }
    QLabel* hint() const { return hint_; }
    PlainTextButton* nextButton() const { return next_; }
    bool refreshing() const { return timer_.active(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showState();

    VoiceBlockModel& model_;
    OrvaneKit::OrvanePatch& patch_;
    OrvaneFader* toResonator_ = nullptr;
    OrvaneFader* direct_ = nullptr;
    QLabel* toResonatorReadout_ = nullptr;
    QLabel* directReadout_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QWidget* words_ = nullptr;
    QLabel* passage_ = nullptr;
    QLabel* attribution_ = nullptr;
    QLabel* hint_ = nullptr;
    PlainTextButton* next_ = nullptr;
    foundation::Subscription patchWatch_;
    foundation::Timer timer_;
};

class QvVoiceBlock final : public QWidget {
public:
    explicit QvVoiceBlock(QvVoiceBlockInputs inputs, QWidget* parent = nullptr);
    ~QvVoiceBlock() override;

    // The chrome element while shown (objectName "qv-voice-block"); null while hidden.
    QWidget* element() const { return element_; }
    GearSheet* gear() const { return gear_; }
    VoiceBlockModel* model() const { return model_.get(); }
    // The open sheet's content, if any.
    QvVoiceSheetContent* content() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void follow(const OrvaneKit::OrvanePresetParams& p);

    QvVoiceBlockInputs inputs_;
    std::unique_ptr<VoiceBlockModel> model_;
    QWidget* element_ = nullptr;
    GearSheet* gear_ = nullptr;
    foundation::Subscription patchWatch_;
};

} // namespace MirelumeApp
