#pragma once
// Recording fake of the engine's flat C interface, for tests of call order and argument
// conversion. Each call is logged as its name and arguments (texts: floats in their shortest
// form, the engine handle as "h", arrays and records as copies in braces). Reads answer what the
// test set, else the values of a fresh 48 kHz engine / the header's neutral values.
#include <orvane.h>
#include <qv_viz.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace flat_recorder {

struct Call {
    std::string name;
    std::vector<std::string> args;

    std::string text() const; // "name(a, b)"
};

struct FunctionInfo {
    const char* name;
    bool isRead;
    double freshValue;
};

// Every function of the three public headers, as generated.
const std::vector<FunctionInfo>& functions();

// Clears the log and every answer; orve_create answers the dummy handle again.
void reset();
// Clears the log only; the answers stay.
void clearCalls();
const std::vector<Call>& calls();
// The log as texts, without reads (functions that only answer a value) when asked.
std::vector<std::string> callTexts(bool withReads = false);
// Calls to one function.
std::vector<Call> callsTo(std::string_view name);

void setAnswer(std::string_view function, double value);
void setTextAnswer(std::string_view function, std::string value);
void setCreateFails(bool fails);
// Records a function that fills a caller's array copies in (as many as fit), whatever count it
// answers; for qv_viz_telemetry_build, the playhead records.
void setRecordBytes(std::string_view function, std::vector<unsigned char> bytes, std::size_t recordSize);
template <class T> void setRecords(std::string_view function, const std::vector<T>& records) {
    std::vector<unsigned char> bytes(records.size() * sizeof(T));
    if (!bytes.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
    setRecordBytes(function, std::move(bytes), sizeof(T));
}
// The frame qv_viz_telemetry_build answers (all zero until set; head_count is the number of
// playhead records copied).
void setVizFrame(const QvVizTelemetryFrameC& frame);
// The handle qv_viz_telemetry_create answers ("t" in the log).
::QvVizTelemetry* dummyTelemetry();
::OrvaneEngine* dummyHandle();

// Used by the generated definitions.
void record(const char* name, std::vector<std::string> args);
double answer(const char* name);
const char* textAnswer(const char* name);
::OrvaneEngine* createAnswer();
std::string handleText(const void* handle);
std::string textArg(const char* text);
std::string realArg(double value);
std::string realArg(float value);
std::string pointerArg(const void* p);
std::string arrayArg(const float* values, int count);
std::string arrayArg(const std::uint8_t* values, int count);
std::string modSlotArg(const OrvaneModSlotC* slot);
// Copies the records set for `name` into out, as many as fit; how many it copied.
int fillRecords(const char* name, void* out, std::size_t recordSize, int capacity);
QvVizTelemetryFrameC vizFrameAnswer();

} // namespace flat_recorder
