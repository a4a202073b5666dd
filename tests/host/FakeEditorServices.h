#pragma once
// A stand-in editor side behind the registration hook: it records what the plug-in asks of it
// and answers what the test set. Registered while an instance lives (before the plug-in object is
// made, as the products do) and unregistered when it goes. One at a time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qv_editor.h"

namespace host_test {

class FakeEditorServices {
public:
    struct OpenCall {
        void* parent;
        void* plugin;
        OrvaneEngine* engine;
        void* analysisRing;
        void* recordingRing;
    };

    FakeEditorServices() {
        current() = this;
        qv::registerEditorServices(&table());
    }
    ~FakeEditorServices() {
        qv::registerEditorServices(nullptr);
        current() = nullptr;
    }
    FakeEditorServices(const FakeEditorServices&) = delete;
    FakeEditorServices& operator=(const FakeEditorServices&) = delete;

    // What the fake answers.
    std::vector<std::uint8_t> initialPatch; // desktopInitPatch (empty: none)
    bool pushSucceeds = true;               // pushPatch
    // What a pushed patch does to the engine beyond the answer (null: nothing).
    std::function<void(OrvaneEngine*)> onPush;
    int pushedMode = 3, pushedSlotB = 10, pushedSlotA = 4;
    std::vector<std::uint8_t> baselineResult; // factoryBaseline (empty: none)
    // factoryState: the merged document (empty: none).
    std::function<std::vector<std::uint8_t>(const std::string& factory,
                                            const std::vector<std::uint8_t>& current, bool hold)>
        merge;

    // What it saw.
    std::vector<OpenCall> opens;
    std::vector<void*> closes;
    std::vector<void*> reseeds;
    std::vector<std::vector<std::uint8_t>> pushes;
    std::vector<std::vector<std::uint8_t>> baselines;
    std::vector<std::pair<int, float>> engineTargets;
    struct MergeCall {
        std::string factory;
        std::vector<std::uint8_t> current;
        bool hold;
        double tempo;
    };
    std::vector<MergeCall> merges;
    int controllersMade = 0;
    std::vector<std::string> log; // "open", "close", "reseed", "push", "baseline" in order

    // The controller and view pointers the fake hands out (one controller per open).
    void* controllerFor(int n) { return &controllers_[n % kControllers]; }
    void* viewFor(void* controller) { return static_cast<char*>(controller) + 1; }

private:
    static constexpr int kControllers = 8;

    static FakeEditorServices*& current() {
        static FakeEditorServices* fake = nullptr;
        return fake;
    }
    static FakeEditorServices& self() { return *current(); }

    static const qv::EditorServices& table() {
        static const qv::EditorServices t = {
            [](void* parent, void* plugin, OrvaneEngine* engine, void* analysis, void* recording) -> void* {
                auto& f = self();
                f.opens.push_back({parent, plugin, engine, analysis, recording});
                f.log.push_back("open");
                return f.controllerFor(f.controllersMade++);
            },
            [](void* controller) -> void* { return self().viewFor(controller); },
            [](void* controller) {
                self().closes.push_back(controller);
                self().log.push_back("close");
            },
            [](void*, std::uint8_t*, int) { return 0; },
            [](void* controller) {
                self().reseeds.push_back(controller);
                self().log.push_back("reseed");
            },
            [](void*, std::uint16_t target, float value) {
                self().engineTargets.emplace_back(target, value);
            },
            [](void*) { return 0.5f; },
            [](void*, float) {},
            [](OrvaneEngine*, double, int, const std::uint8_t*, int) { return 0; },
            [](OrvaneEngine* engine, double, int, const std::uint8_t* bytes, int count, int* mode, int* slotB,
               int* slotA) {
                auto& f = self();
                f.pushes.emplace_back(bytes, bytes + count);
                f.log.push_back("push");
                if (f.onPush) f.onPush(engine);
                if (!f.pushSucceeds) {
                    // A failing editor may have scribbled on its outs; the caller must not see it.
                    *mode = -7;
                    return false;
                }
                *mode = f.pushedMode;
                *slotB = f.pushedSlotB;
                *slotA = f.pushedSlotA;
                return true;
            },
            [](const std::uint8_t* factory, int factoryCount, const std::uint8_t* current, int currentCount,
               bool hold, double tempo, std::vector<std::uint8_t>& out) {
                auto& f = self();
                MergeCall call{std::string(reinterpret_cast<const char*>(factory),
                                           static_cast<std::size_t>(factoryCount)),
                               current ? std::vector<std::uint8_t>(current, current + currentCount)
                                       : std::vector<std::uint8_t>{},
                               hold, tempo};
                f.merges.push_back(call);
                f.log.push_back("merge");
                if (f.merge) out = f.merge(call.factory, call.current, hold);
                return !out.empty();
            },
            [](std::vector<std::uint8_t>& out) {
                out = self().initialPatch;
                return !out.empty();
            },
            [](const std::uint8_t* bytes, int count, std::vector<std::uint8_t>& out) {
                auto& f = self();
                f.baselines.emplace_back(bytes, bytes + count);
                f.log.push_back("baseline");
                out = f.baselineResult;
                return !out.empty();
            },
        };
        return t;
    }

    char controllers_[kControllers][2] = {};
};

} // namespace host_test
