// The voice block under a real facade with a generated corpus of 370 passages: shown only while
// the sung voice is the exciter, the gear and its sheet, the faders bound to the patch with their
// readouts and resets, the switch sending the passage or clearing it, NEXT PASSAGE, the passage of
// any link index, a new block following the engine's words when its sheet opens, and the
// passage readout refreshed every 0.5 s. Pictures of the element and of the sheet, off and on.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OrvaneFader.h"
#include "kit/OrvaneSheet.h"
#include "panels/voice/QvVoiceBlock.h"
#include "visualizers/VizFrameInput.h"

#include <orvane.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

class Corpus final : public PassageCorpus {
public:
    std::int64_t count() const override { return 370; }
    // Upper-case letters and spaces, as the board's passages: passage i names i in letters.
    std::string passage(std::int64_t i) const override {
        return "THE BOARD SINGS PASSAGE " + letters(i) + " NOW";
    }
    std::string attribution(std::int64_t i) const override { return "SOURCE " + letters(i % 33); }
    static std::string letters(std::int64_t i) {
        std::string s;
        do {
            s += static_cast<char>('A' + i % 26);
            i /= 26;
        } while (i > 0);
        return s;
    }
};

class VoiceBlockView : public PanelFixture {
protected:
    QvVoiceBlock* make() {
        QvVoiceBlockInputs in;
        in.facade = facade.get();
        in.patch = &facade->patch();
        in.corpus = std::make_shared<Corpus>();
        block = host(new QvVoiceBlock(in, window.get()), QRect(10, 10, 200, 30));
        return block;
    }
    void singingExciter(bool vocalSynth, std::int64_t mode) {
        facade->patch().edit([&](OrvaneKit::OrvanePresetParams& p) {
            p.vocalSynth = vocalSynth;
            p.exciterMode = mode;
        });
        turn();
    }
    QvVoiceSheetContent* open() {
        block->gear()->click();
        turn();
        return block->content();
    }
    std::string passageText(std::int64_t i) const { return Corpus().passage(i); }

    QvVoiceBlock* block = nullptr;
};

TEST_F(VoiceBlockView, ShownOnlyWhileTheSungVoiceIsTheExciter) {
    singingExciter(true, 5);
    make();
    EXPECT_EQ(block->element(), nullptr);
    EXPECT_EQ(block->sizeHint(), QSize(0, 0));
    EXPECT_EQ(window->findChild<QWidget*>("qv-voice-block"), nullptr);
    singingExciter(false, 6);
    EXPECT_EQ(block->element(), nullptr);
    singingExciter(true, 6);
    ASSERT_NE(block->element(), nullptr);
    EXPECT_EQ(block->element()->objectName(), "qv-voice-block");
    EXPECT_GT(block->sizeHint().width(), 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(block->gear())->text(QAccessible::Name),
              "VOICE ROUTING settings");
    QvVoiceSheetContent* content = open();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(block->gear()->sheet()->title(), "VOICE ROUTING");
    singingExciter(true, 1);
    EXPECT_EQ(block->element(), nullptr) << "gone as soon as the patch changes";
}

TEST_F(VoiceBlockView, FadersAreThePatchsSends) {
    singingExciter(true, 6);
    make();
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) {
        p.vocalToResonator = 0.3f;
        p.vocalDirect = 0.8f;
    });
    QvVoiceSheetContent* content = open();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->toResonatorReadout()->text(), "30%");
    EXPECT_EQ(content->directReadout()->text(), "80%");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(content->toResonatorFader())->text(QAccessible::Name),
              "Vocal synth to resonator");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(content->directFader())->text(QAccessible::Name),
              "Vocal synth direct");
    // Double-click resets through the sheet's window: TO RESONATOR 0, DIRECT 1, each written into
    // the patch and sent with the other.
    for (OrvaneFader* fader : {content->toResonatorFader(), content->directFader()}) {
        Ev::doubleClick(Ev::windowOf(fader), Ev::windowPoint(fader, QPointF(fader->width() / 2.0, 22)));
        turn();
    }
    EXPECT_EQ(facade->patch().params.get().vocalToResonator, 0.0f);
    EXPECT_EQ(facade->patch().params.get().vocalDirect, 1.0f);
    EXPECT_EQ(content->toResonatorReadout()->text(), "0%");
    EXPECT_EQ(content->directReadout()->text(), "100%");
}

TEST_F(VoiceBlockView, TheSwitchAndNextPassage) {
    singingExciter(true, 6);
    make();
    facade->vocalLink()->passage = 365;
    QvVoiceSheetContent* content = open();
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(content->wordsSwitch()->isChecked());
    EXPECT_FALSE(content->nextButton()->isVisibleTo(content));
    content->wordsSwitch()->click();
    turn();
    EXPECT_TRUE(block->model()->wordsOn());
    EXPECT_GT(orve_voice_sim_words_syllables(real.h()), 0);
    EXPECT_EQ(facade->engine().vocalWords().size(), 6u);
    EXPECT_EQ(content->passage()->text().toStdString(), passageText(365));
    EXPECT_TRUE(content->nextButton()->isVisibleTo(content));
    content->nextButton()->click();
    turn();
    EXPECT_EQ(facade->vocalLink()->passage, 2);
    EXPECT_EQ(facade->engine().vocalWords()[4], Corpus::letters(2));
    EXPECT_EQ(content->passage()->text().toStdString(), passageText(2));
    content->wordsSwitch()->click();
    turn();
    EXPECT_TRUE(facade->engine().vocalWords().empty());
    EXPECT_EQ(orve_voice_sim_words_syllables(real.h()), 0);
}

TEST_F(VoiceBlockView, ANewBlockFollowsTheEngineAndTheReadoutTheLink) {
    singingExciter(true, 6);
    facade->engine().setVocalWords("STILL SINGING");
    facade->vocalLink()->passage = -1;
    make();
    QvVoiceSheetContent* content = open();
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->wordsSwitch()->isChecked()) << "turned on by itself";
    EXPECT_EQ(content->passage()->text().toStdString(), passageText(369));
    EXPECT_EQ(facade->engine().vocalWords()[4], Corpus::letters(369)) << "the passage is sent again";
    // The word board chooses another passage: the readout follows within 0.5 s.
    facade->vocalLink()->passage = 44;
    EXPECT_EQ(content->passage()->text().toStdString(), passageText(369));
    advance(0.5);
    EXPECT_EQ(content->passage()->text().toStdString(), passageText(44));
}

TEST_F(VoiceBlockView, Pictures) {
    singingExciter(true, 6);
    make();
    Pic::save(Pic::widget(block->element(), 16, 2), "_element");
    facade->vocalLink()->passage = 17;
    QvVoiceSheetContent* content = open();
    ASSERT_NE(content, nullptr);
    OrvaneSheet* sheet = block->gear()->sheet();
    sheet->resize(sheet->sizeHint().width(), 520);
    turn();
    Pic::save(Pic::widget(sheet, 0, 2), "_sheet_off");
    content->wordsSwitch()->click();
    turn();
    Pic::save(Pic::widget(sheet, 0, 2), "_sheet_on");
}

} // namespace
