/*
 * Pairs each preset key with a pointer to its member and hands the pairs to a visitor one after
 * another. No preset object is involved here: the visitor applies each pointer to whatever object
 * it holds, or to two objects when it compares them. Nothing is returned and the walk has no early
 * exit, so a visitor that finds a difference or an error has to remember it itself.
 */
#pragma once
// The patch's fields with their document keys, in table order. Reading, writing and equality all
// walk this one list, so a field cannot be forgotten by one of them.
#include "OrvaneKit/OrvanePresetParams.h"

namespace OrvaneKit::preset_fields {

using P = OrvanePresetParams;

// Calls visit(key, &OrvanePresetParams::field) for every field in table order.
template <class Visit> void forEach(Visit&& visit) {
    // The visitor is called as an lvalue for each row, so state it gathers carries over from one
    // row to the next. Its call operator has to accept the pointer type of each row, which in
    // practice means a generic lambda or a template. The key is a separate literal: renaming a
    // member leaves the key alone, while editing the literal changes what visitors look up or
    // write.
    visit("resonatorModel", &P::resonatorModel);
    visit("resonatorStructure", &P::resonatorStructure);
    visit("resonatorBrightness", &P::resonatorBrightness);
    visit("excitationCutoffHz", &P::excitationCutoffHz);
    visit("excitationResonance", &P::excitationResonance);
    visit("excitationMode", &P::excitationMode);
    visit("excitationKeyTrack", &P::excitationKeyTrack);
    visit("resonatorDamping", &P::resonatorDamping);
    visit("resonatorPosition", &P::resonatorPosition);
    visit("resonatorPolyphony", &P::resonatorPolyphony);
    visit("resonatorChord", &P::resonatorChord);
    visit("chordTable", &P::chordTable);
    visit("resonatorLevel", &P::resonatorLevel);
    visit("internalExciter", &P::internalExciter);
    visit("exciterMode", &P::exciterMode);
    visit("vocalSynth", &P::vocalSynth);
    visit("vocalToResonator", &P::vocalToResonator);
    visit("vocalDirect", &P::vocalDirect);
    visit("vocalTension", &P::vocalTension);
    visit("vocalVibrato", &P::vocalVibrato);
    visit("vocalBody", &P::vocalBody);
    visit("vocalGlide", &P::vocalGlide);
    visit("vocalDynamics", &P::vocalDynamics);
    visit("vocalVocalize", &P::vocalVocalize);
    visit("friction", &P::friction);
    visit("impactHardness", &P::impactHardness);
    visit("structureEnvelope", &P::structureEnvelope);
    visit("exciterDelay", &P::exciterDelay);
    visit("exciterAttack", &P::exciterAttack);
    visit("exciterDecay", &P::exciterDecay);
    visit("exciterSustain", &P::exciterSustain);
    visit("exciterRelease", &P::exciterRelease);
    visit("exciterSpread", &P::exciterSpread);
    visit("exciterSlotAKind", &P::exciterSlotAKind);
    visit("exciterSlotBKind", &P::exciterSlotBKind);
    visit("exciterMix", &P::exciterMix);
    // Slot B has its own friction and hardness rows, apart from friction and impactHardness above.
    // Where two members share a type, swapping their pointers still compiles and puts values under
    // the wrong key, so check key against member when moving rows.
    visit("exciterSlotBFriction", &P::exciterSlotBFriction);
    visit("exciterSlotBHardness", &P::exciterSlotBHardness);
    visit("bloom", &P::bloom);
    visit("parallelMode", &P::parallelMode);
    visit("droneLevel", &P::droneLevel);
    visit("droneDetune", &P::droneDetune);
    visit("voiceWidth", &P::voiceWidth);
    visit("tameMultiband", &P::tameMultiband);
    visit("tameSpectral", &P::tameSpectral);
    visit("textureMix", &P::textureMix);
    visit("motorSpeed", &P::motorSpeed);
    visit("motorRateHz", &P::motorRateHz);
    visit("motorDepth", &P::motorDepth);
    visit("cloudPosition", &P::cloudPosition);
    visit("cloudSize", &P::cloudSize);
    visit("cloudPitch", &P::cloudPitch);
    visit("cloudDensity", &P::cloudDensity);
    visit("cloudTexture", &P::cloudTexture);
    visit("cloudSpread", &P::cloudSpread);
    visit("cloudFeedback", &P::cloudFeedback);
    visit("cloudTone", &P::cloudTone);
    visit("cloudSeedDeterministic", &P::cloudSeedDeterministic);
    visit("cloudPositionJitter", &P::cloudPositionJitter);
    visit("cloudTapeMode", &P::cloudTapeMode);
    visit("cloudEngineMode", &P::cloudEngineMode);
    visit("particlesClock", &P::particlesClock);
    visit("headEnabled", &P::headEnabled);
    visit("headSpeedPercent", &P::headSpeedPercent);
    visit("headPitch", &P::headPitch);
    visit("headPosition", &P::headPosition);
    visit("headPan", &P::headPan);
    visit("headSync", &P::headSync);
    visit("headSyncBeats", &P::headSyncBeats);
    visit("headLoopLength", &P::headLoopLength);
    visit("stretchHeadsLocked", &P::stretchHeadsLocked);
    visit("tempoBpm", &P::tempoBpm);
    visit("bufferSync", &P::bufferSync);
    visit("bufferLengthSeconds", &P::bufferLengthSeconds);
    visit("bufferSyncBeats", &P::bufferSyncBeats);
    visit("reverbMix", &P::reverbMix);
    visit("reverbSize", &P::reverbSize);
    visit("reverbDamping", &P::reverbDamping);
    visit("reverbShimmer", &P::reverbShimmer);
    visit("reverbPredelayMs", &P::reverbPredelayMs);
    visit("delayMix", &P::delayMix);
    visit("delayFeedback", &P::delayFeedback);
    visit("delayTime", &P::delayTime);
    visit("delaySync", &P::delaySync);
    visit("delayPingPong", &P::delayPingPong);
    visit("delayTone", &P::delayTone);
    visit("rootNote", &P::rootNote);
    visit("scaleID", &P::scaleID);
    // A visitor working in order has handled this row before the tuning rows that follow it.
    visit("hasHostTuningState", &P::hasHostTuningState);
    visit("tuningBankName", &P::tuningBankName);
    visit("tuningCustomSclName", &P::tuningCustomSclName);
    visit("tuningCustomSclText", &P::tuningCustomSclText);
    visit("tuningRefA4", &P::tuningRefA4);
    visit("customScaleIntervals", &P::customScaleIntervals);
    visit("modSlots", &P::modSlots);
    visit("fxInput", &P::fxInput);
    // The version is visited last, so a visitor that needs it to interpret other fields must fetch
    // it before the walk. A member added to the struct but not given a row here still compiles,
    // yet the walk passes over it. Each key should appear once, since a repeated row would be
    // visited twice.
    visit("presetVersion", &P::presetVersion);
}

} // namespace OrvaneKit::preset_fields
