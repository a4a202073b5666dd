/*
 * Keeps one process-wide state holding a log of calls and the answers a test has prepared. A fake
 * function turns its arguments into text with the helpers below, logs them through record(), then
 * fetches its result from the answer functions. Tests set answers before running the code under
 * test and compare the logged texts afterwards. Nothing locks the state, so calls must come from
 * one thread at a time.
 */
#include "FlatRecorder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace flat_recorder {

namespace {
struct State {
    std::vector<Call> calls;
    std::map<std::string, double, std::less<>> answers;
    std::map<std::string, std::string, std::less<>> textAnswers;
    bool createFails = false;
    struct Records {
        std::vector<unsigned char> bytes;
        std::size_t size = 0;
    };
    std::map<std::string, Records, std::less<>> records;
    QvVizTelemetryFrameC vizFrame{};
};

// Built on first use, so a call made during another file's static initialization still finds a
// constructed state.
State& state() {
    static State s;
    return s;
}

// Only the address matters, as a recognizable non-null handle; the bytes are never read here.
alignas(16) unsigned char dummyEngine[16];

const FunctionInfo* info(std::string_view name) {
    for (const FunctionInfo& f : functions()) {
        if (name == f.name) {
            return &f;
        }
    }
    return nullptr;
}

// to_chars without a precision gives the shortest digits that read back as the same value of type
// T. Such text for a float or double fits easily in 64 characters, so the error code is not
// checked.
template <class T> std::string shortest(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
} // namespace

std::string Call::text() const {
    std::string s = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        s += (i ? ", " : "") + args[i];
    }
    return s + ")";
}

void reset() { state() = State{}; }
void clearCalls() { state().calls.clear(); }
const std::vector<Call>& calls() { return state().calls; }

// A function missing from the table is kept in the list, so an unknown call is not silently
// hidden.
std::vector<std::string> callTexts(bool withReads) {
    std::vector<std::string> out;
    for (const Call& c : state().calls) {
        const FunctionInfo* f = info(c.name);
        if (withReads || !f || !f->isRead) {
            out.push_back(c.text());
        }
    }
    return out;
}

std::vector<Call> callsTo(std::string_view name) {
    std::vector<Call> out;
    for (const Call& c : state().calls) {
        if (c.name == name) {
            out.push_back(c);
        }
    }
    return out;
}

void setAnswer(std::string_view function, double value) { state().answers[std::string(function)] = value; }
void setTextAnswer(std::string_view function, std::string value) {
    state().textAnswers[std::string(function)] = std::move(value);
}
void setCreateFails(bool fails) { state().createFails = fails; }

void setRecordBytes(std::string_view function, std::vector<unsigned char> bytes, std::size_t recordSize) {
    state().records[std::string(function)] = {std::move(bytes), recordSize};
}

void setVizFrame(const QvVizTelemetryFrameC& frame) { state().vizFrame = frame; }

// Returns 0 unless records of exactly this size were set, so bytes of another type are never
// copied. Capacity is tested before its cast, because a negative value would become a huge size_t.
// With 24 bytes stored, records of 8 and capacity 2, min(3, 2) copies 16 bytes and returns 2.
int fillRecords(const char* name, void* out, std::size_t recordSize, int capacity) {
    auto it = state().records.find(std::string_view(name));
    if (!out || capacity <= 0 || it == state().records.end() || it->second.size != recordSize) return 0;
    const std::size_t n = std::min(it->second.bytes.size() / recordSize, static_cast<std::size_t>(capacity));
    if (n > 0) std::memcpy(out, it->second.bytes.data(), n * recordSize);
    return static_cast<int>(n);
}

QvVizTelemetryFrameC vizFrameAnswer() { return state().vizFrame; }
::OrvaneEngine* dummyHandle() { return reinterpret_cast<::OrvaneEngine*>(dummyEngine); }

void record(const char* name, std::vector<std::string> args) {
    state().calls.push_back({name, std::move(args)});
}

// A value set by the test wins, then the table's fresh value, then 0 for a name the table lacks.
double answer(const char* name) {
    if (auto it = state().answers.find(std::string_view(name)); it != state().answers.end()) {
        return it->second;
    }
    const FunctionInfo* f = info(name);
    return f ? f->freshValue : 0.0;
}

// The pointer refers to the stored string, so it holds only until that answer is replaced or
// reset() runs.
const char* textAnswer(const char* name) {
    auto it = state().textAnswers.find(std::string_view(name));
    return it == state().textAnswers.end() ? nullptr : it->second.c_str();
}

::OrvaneEngine* createAnswer() { return state().createFails ? nullptr : dummyHandle(); }

std::string handleText(const void* handle) {
    if (handle == nullptr) {
        return "null";
    }
    return handle == dummyEngine ? "h" : "other";
}

std::string textArg(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }
std::string realArg(double value) { return shortest(value); }
// Needs its own overload: widened to double, 0.1f would log as 0.10000000149011612 instead of 0.1.
std::string realArg(float value) { return shortest(value); }
std::string pointerArg(const void* p) { return p ? "ptr" : "null"; }

std::string arrayArg(const float* values, int count) {
    if (!values) {
        return "null";
    }
    std::string s = "{";
    for (int i = 0; i < count; ++i) {
        s += (i ? ", " : "") + shortest(values[i]);
    }
    return s + "}";
}

// to_string takes each byte as a number, so 65 logs as 65, not as a letter. Null gives "null" and
// a count of 0 gives "{}".
std::string arrayArg(const std::uint8_t* values, int count) {
    if (!values) {
        return "null";
    }
    std::string s = "{";
    for (int i = 0; i < count; ++i) {
        s += (i ? ", " : "") + std::to_string(values[i]);
    }
    return s + "}";
}

std::string modSlotArg(const OrvaneModSlotC* c) {
    if (!c) {
        return "null";
    }
    std::string s = "{type " + std::to_string(c->type) + ", shape " + std::to_string(c->shape) + ", sync " +
                    std::to_string(c->sync) + ", rate " + shortest(c->rateHz) + ", div " +
                    shortest(c->divisionBeats) + ", bipolar " + std::to_string(c->bipolar) + ", eu " +
                    std::to_string(c->euHits) + "/" + std::to_string(c->euSteps) + "/" +
                    std::to_string(c->euRotation) + "/" + shortest(c->euMorph) + ", routes " +
                    std::to_string(c->routeCount) + " [";
    // Logs the four target and depth pairs whatever routeCount says, so values left beyond the
    // count show up in comparisons too.
    for (int i = 0; i < 4; ++i) {
        s += (i ? ", " : "") + std::to_string(c->targets[i]) + ":" + shortest(c->depths[i]);
    }
    return s + "]}";
}

} // namespace flat_recorder
