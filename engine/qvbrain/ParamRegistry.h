#pragma once
// Lookups over the host parameter table: counts, rows, host addresses and the groups of
// auto-player rows that the plug-in shell treats specially.
#include "ParamTable.h"

namespace qvbrain {

int paramCount();
// Row i of kParams; callers pass 0..kParamCount - 1 (no range check).
const ParamInfo* paramInfo(int i);
// The stable host address of row i, or -1 when i is not a row.
int auAddressForParam(int i);
// The row with this host address, or -1 for an unused address.
int paramForAuAddress(int address);

// autoSync, autoDivision, autoRateFree: kept across a preset load while the auto-player is held.
bool isAutoTransportParam(int i);
// The five autoTuring* rows, kept likewise.
bool isAutoPatternParam(int i);

// Register length for a value of the Auto Turing Length row; a non-finite value gives 8.
int autoTuringLengthSteps(double value);

} // namespace qvbrain
