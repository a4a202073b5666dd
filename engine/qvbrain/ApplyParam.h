#pragma once
// Turns one plain host parameter value into the matching engine call, with the scaling that
// sits between the host's value and the engine setter. Stateless; callable from any thread
// on which the engine's setters may be called.
#include "orvane.h"

namespace qvbrain {

// Returns the current plain value of a parameter (kParams row) from the caller's own store.
using ParamReadFn = double (*)(void* context, int index);

// Applies row `index` with plain value `value`. Non-finite values and rows outside the table are
// ignored. Rows whose engine setter takes two parameters at once (vocal tension/vibrato, vocal
// sends) read their partner through `read`, which may be null: the partner's default is used then,
// and also when `read` returns a non-finite value.
void applyParam(OrvaneEngine* engine, int index, double value, ParamReadFn read, void* context);

// Applies every row in table order from one consistent set of values.
void applyAllParams(OrvaneEngine* engine, ParamReadFn read, void* context);

// The value `read` gives for `index`, or `fallback` when there is no read function or the value
// is not finite.
double readParamOr(ParamReadFn read, void* context, int index, double fallback);

// Read functions over a caller's array of kParamCount values (context points at element 0),
// such as a factory preset's `params`. A null context or a row outside the array reads NaN.
double readParamFromFloats(void* context, int index);
double readParamFromDoubles(void* context, int index);

} // namespace qvbrain
