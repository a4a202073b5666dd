/*
 * Links the voice controls to the patch, the engine and the passage corpus. A level edit is stored
 * in the patch and then sent to the engine with its partner. The words switch and the passage step
 * both end in pushWords, which sends the current passage, or none when the switch is off or the
 * corpus does not hold exactly kPassages entries.
 */
#include "panels/voice/model/VoiceBlockModel.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

namespace MirelumeApp {

namespace {
// A function-local static, so it exists on first use; it holds null until a corpus is installed.
std::shared_ptr<const PassageCorpus>& installedCorpus() {
    static std::shared_ptr<const PassageCorpus> corpus;
    return corpus;
}
} // namespace

std::shared_ptr<const PassageCorpus> defaultPassageCorpus() { return installedCorpus(); }

void installDefaultPassageCorpus(std::shared_ptr<const PassageCorpus> corpus) {
    installedCorpus() = std::move(corpus);
}

bool VoiceBlockModel::visible(const OrvaneKit::OrvanePresetParams& p) {
    return p.vocalSynth && p.exciterMode == 6;
}

bool VoiceBlockModel::visible() const { return patch_ && visible(patch_->params.get()); }

// Wraps both ways: C++'s remainder keeps the sign, so -1 needs the added kPassages to land on the
// last passage.
std::int64_t VoiceBlockModel::passageIndex(std::int64_t passage) {
    return ((passage % kPassages) + kPassages) % kPassages;
}

float VoiceBlockModel::toResonator() const { return patch_ ? patch_->params.get().vocalToResonator : 0.0f; }
float VoiceBlockModel::direct() const { return patch_ ? patch_->params.get().vocalDirect : 1.0f; }

void VoiceBlockModel::sendSends() {
    if (engine_ && patch_) engine_->setVocalSends(toResonator(), direct());
}

void VoiceBlockModel::setToResonator(float v) {
    if (patch_) patch_->edit([v](OrvaneKit::OrvanePresetParams& p) { p.vocalToResonator = v; });
    sendSends();
}

void VoiceBlockModel::setDirect(float v) {
    if (patch_) patch_->edit([v](OrvaneKit::OrvanePresetParams& p) { p.vocalDirect = v; });
    sendSends();
}

void VoiceBlockModel::setWordsOn(bool on) {
    if (on == wordsOn_) return;
    wordsOn_ = on;
    pushWords();
}

std::int64_t VoiceBlockModel::currentIndex() const { return passageIndex(link_.get ? link_.get() : 0); }

std::string VoiceBlockModel::currentPassage() const {
    return corpus_ && corpus_->count() == kPassages ? corpus_->passage(currentIndex()) : std::string();
}

std::string VoiceBlockModel::currentAttribution() const {
    return corpus_ && corpus_->count() == kPassages ? corpus_->attribution(currentIndex()) : std::string();
}

void VoiceBlockModel::pushWords() {
    if (!engine_) return;
    if (wordsOn_ && corpus_ && corpus_->count() == kPassages)
        engine_->setVocalWords(corpus_->passage(currentIndex()));
    else
        engine_->setVocalWords(std::nullopt);
}

void VoiceBlockModel::nextPassage() {
    const std::int64_t i = currentIndex();
    if (link_.set) link_.set((i + kStep) % kPassages);
    pushWords();
}

// Takes the switch from the engine; if that flips wordsOn_, setWordsOn also pushes words.
void VoiceBlockModel::sheetAppeared() { setWordsOn(engine_ && !engine_->vocalWords().empty()); }

} // namespace MirelumeApp
