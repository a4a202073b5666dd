#pragma once
// The plug-in object behind the opaque pointer the editor's flat functions take.
#include "Mirelume.h"

inline Mirelume* plug(void* p) { return static_cast<Mirelume*>(p); }
