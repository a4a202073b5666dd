#pragma once
// Moved down to the editor model (the modulation rules and the bench's poller read it without the
// kit); this forwards includes written before the move.
#include "model/OvTheme.h"
