#pragma once
// Everything the engine kit offers.
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/ExciterMode.h"
#include "OrvaneKit/ExciterSlotKind.h"
#include "OrvaneKit/KitError.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvaneModSlot.h"
#include "OrvaneKit/OrvaneModTarget.h"
#include "OrvaneKit/ResonatorChord.h"
#include "OrvaneKit/ResonatorModel.h"
#include "OrvaneKit/TextureMode.h"
#include "OrvaneKit/VocalBoardReading.h"
#include "OrvaneKit/VocalWords.h"
