#pragma once
// The voice block of the chrome bar without its widget: whether it shows (the sung voice is the
// patch's exciter), the two sends written into the patch and then sent together, and the word
// board's passages the sung voice can sing: the switch, pushing the current passage's words (or
// clearing them), the next passage seven further on, and the switch's state re-read from the
// engine each time the sheet opens. Passages come from a corpus read by index modulo its 370
// entries; the shared passage index belongs to the word board's link and is reached through two
// functions.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
struct OrvanePresetParams;
} // namespace OrvaneKit

namespace MirelumeApp {

// The word board's passages with their attributions, indexed 0..count() − 1.
class PassageCorpus {
public:
    virtual ~PassageCorpus() = default;
    virtual std::int64_t count() const = 0;
    virtual std::string passage(std::int64_t index) const = 0;
    virtual std::string attribution(std::int64_t index) const = 0;
};

// The corpus the block reads unless it is given one: the word board's, once installed by the
// code that builds it in (none until then: the block then shows and sends no passage).
std::shared_ptr<const PassageCorpus> defaultPassageCorpus();
void installDefaultPassageCorpus(std::shared_ptr<const PassageCorpus> corpus);

class VoiceBlockModel {
public:
    static constexpr std::int64_t kPassages = 370;
    static constexpr std::int64_t kStep = 7;

    struct PassageLink {
        std::function<std::int64_t()> get;
        std::function<void(std::int64_t)> set;
    };

    VoiceBlockModel(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch, PassageLink link,
                    std::shared_ptr<const PassageCorpus> corpus = defaultPassageCorpus())
        : engine_(engine), patch_(patch), link_(std::move(link)), corpus_(std::move(corpus)) {}

    // Content only while the sung voice is on and the exciter mode is 6.
    static bool visible(const OrvaneKit::OrvanePresetParams& p);
    bool visible() const;
    // Any integer into 0..369.
    static std::int64_t passageIndex(std::int64_t passage);

    float toResonator() const;
    float direct() const;
    // Writes the field, then sends both sends as the patch now holds them.
    void setToResonator(float v);
    void setDirect(float v);

    bool wordsOn() const { return wordsOn_; }
    // A change runs Push words; the same value does nothing.
    void setWordsOn(bool on);
    // The switch's words: the current passage while on, none while off.
    void pushWords();
    // Seven passages on (wrapping at 370), then Push words.
    void nextPassage();
    // The sheet's content appeared: the switch follows whether the engine sings words.
    void sheetAppeared();

    std::int64_t currentIndex() const;
    std::string currentPassage() const;
    std::string currentAttribution() const;

private:
    void sendSends();

    OrvaneKit::OrvaneEngine* engine_;
    OrvaneKit::OrvanePatch* patch_;
    PassageLink link_;
    std::shared_ptr<const PassageCorpus> corpus_;
    bool wordsOn_ = false;
};

} // namespace MirelumeApp
