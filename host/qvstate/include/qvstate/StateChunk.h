#pragma once
// The host state chunk: parameter block (with the session block in its last values), then the
// editor-state tail.
#include "qvstate/EditorStateTail.h"
#include "qvstate/ParamBlock.h"
#include "qvstate/SessionBlock.h"
#include "qvstate/StoredState.h"
