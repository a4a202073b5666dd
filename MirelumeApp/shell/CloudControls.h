#pragma once
// The particles panel lives with the sound panels; the layouts include it from here.
#include "panels/CloudControls.h"
