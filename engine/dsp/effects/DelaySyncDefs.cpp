#include "effects/DelaySyncDefs.h"

namespace DelaySyncDefs {

// Dotted rows are 4/3 and 8/3 beats; the plain dotted quarter (1.5 beats) is "3/8".
const std::array<SyncDivision, kSyncDivisionCount> kSyncDivisions = {{
    {0.0625f, "1/64"},
    {0.125f, "1/32"},
    {1.0f / 6.0f, "1/16T"},
    {0.25f, "1/16"},
    {1.0f / 3.0f, "1/8T"},
    {0.5f, "1/8"},
    {2.0f / 3.0f, "1/4T"},
    {1.0f, "1/4"},
    {4.0f / 3.0f, "1/4D"},
    {1.5f, "3/8"},
    {2.0f, "1/2"},
    {8.0f / 3.0f, "1/2D"},
    {4.0f, "1/1"},
    {6.0f, "3/2"},
    {8.0f, "2/1"},
    {16.0f, "4/1"},
}};

} // namespace DelaySyncDefs
