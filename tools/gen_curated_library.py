#!/usr/bin/env python3
"""Writes the curated library's 19 patch documents (OrvaneKit/library/*.json).

Each document is the compact form of a version-13 patch as the kit writes it (keys in byte order,
no white space, 32-bit floats as their shortest decimals) without the sung-voice keys, voiceWidth
and the tamer switches. The telling values are fixed by the sound design tables; the remaining
values are chosen here, per sound, from a seeded generator within musical ranges, so rerunning the
script reproduces the files. Usage: gen_curated_library.py <repo root>
"""
import json
import random
import struct
import sys
from pathlib import Path

SALT = "curated-t:"

OMITTED = {"vocalSynth", "vocalToResonator", "vocalDirect", "vocalTension", "vocalVibrato", "vocalBody",
           "vocalGlide", "vocalDynamics", "vocalVocalize", "voiceWidth", "tameMultiband", "tameSpectral"}

# name: (file, scaleID, rootNote, hasHostTuningState)
SOUNDS = [
    ("Stretch Goals", 5, 48, False), ("Stretch Chorus", 5, 48, False), ("Distortion Stretch", 0, 60, True),
    ("Stretch and Scrape", 2, 65, True), ("Shimmer Saw", 5, 43, True), ("Lofi Octave Down", 2, 60, True),
    ("Ensemble Chorus Pad", 8, 48, True), ("Ensemble Down an Octave", 8, 48, True),
    ("Ensemble Tremolo", 1, 45, False), ("Organ Field", 1, 45, False), ("Frozen Choir", 5, 48, False),
    ("Haunted Home", 7, 55, True), ("Looping Strings", 1, 55, False), ("Auto-wah Minor Delay", 3, 57, True),
    ("FM Train", 2, 41, False), ("Exploring", 0, 48, True), ("Dorian Grey Gardens", 5, 45, False),
    ("Grain Cloud Wash", 5, 53, False), ("Granular Autumn", 2, 41, False),
]

# resonatorModel, resonatorPolyphony, cloudEngineMode, cloudTapeMode, particlesClock, parallelMode,
# exciterMode, exciterSlotAKind, tempoBpm, headPitch
INTS = {
    "Stretch Goals": (1, 2, 2, 0, 1, 1, 0, 0, 103, [0, 12, 19]),
    "Stretch Chorus": (7, 4, 2, 0, 1, 2, 0, 0, 106, [-12, 0, 0]),
    "Distortion Stretch": (1, 2, 2, 3, 0, 3, 0, 0, 119, [-12, 0, 12]),
    "Stretch and Scrape": (2, 2, 2, 0, 1, 2, 2, 0, 126, [-12, 0, -12]),
    "Shimmer Saw": (1, 4, 2, 3, 1, 3, 0, 0, 110, [-12, 12, -7]),
    "Lofi Octave Down": (0, 4, 2, 3, 0, 3, 0, 10, 117, [-12, 0, 0]),
    "Ensemble Chorus Pad": (10, 4, 2, 0, 0, 3, 0, 0, 97, [-12, 12, -12]),
    "Ensemble Down an Octave": (10, 4, 2, 0, 0, 1, 0, 0, 94, [-12, 12, -12]),
    "Ensemble Tremolo": (10, 4, 0, 0, 1, 3, 0, 0, 114, [0, 0, 12]),
    "Organ Field": (10, 4, 1, 0, 1, 3, 0, 0, 101, [-5, 0, 12]),
    "Frozen Choir": (5, 4, 0, 0, 1, 2, 0, 0, 90, [12, 7, 12]),
    "Haunted Home": (6, 4, 0, 3, 1, 2, 0, 6, 99, [-12, 12, -12]),
    "Looping Strings": (2, 4, 1, 0, 1, 2, 1, 0, 121, [-12, 0, 12]),
    "Auto-wah Minor Delay": (0, 4, 1, 0, 1, 1, 0, 5, 123, [0, 12, -12]),
    "FM Train": (3, 2, 1, 0, 1, 2, 0, 0, 130, [-12, 0, 12]),
    "Exploring": (1, 4, 1, 0, 1, 1, 1, 6, 128, [0, 7, -5]),
    "Dorian Grey Gardens": (2, 4, 0, 0, 1, 2, 3, 0, 108, [0, 0, 12]),
    "Grain Cloud Wash": (4, 4, 0, 0, 0, 3, 2, 0, 92, [0, 12, 0]),
    "Granular Autumn": (3, 2, 0, 0, 1, 2, 0, 0, 112, [0, 0, 12]),
}

# bloom, textureMix, cloudFeedback, cloudSize, cloudDensity, droneLevel, reverbMix, reverbShimmer, delayMix
FLOATS = {
    "Stretch Goals": "0.46 0.65 0.148 0.90933335 0.46933335 1 0.3 0 0",
    "Stretch Chorus": "0 0.8 0.47200003 0.5 0.5 1 0.5 0 0",
    "Distortion Stretch": "0.09336445 0.74393845 0.15273845 0.90880007 0.6 0.10617274 0.23809232 6.684554 0",
    "Stretch and Scrape": "0.5606998 0.5159384 0.4788718 0.9108308 0.28519392 0.7702395 0 0 0",
    "Shimmer Saw": "0 0.5076308 0.41235933 1 0.5 0.6762856 0.19316925 7.223631 0.349634",
    "Lofi Octave Down": "0 0.7259692 0.5692533 0.8459077 0.8695385 1 0.26647225 0 0.19150807",
    "Ensemble Chorus Pad": "0.093211114 0 0.40924618 0.6482461 0.68984616 0.7263794 0 0 0",
    "Ensemble Down an Octave": "0.093211114 0.44473848 0.40924618 0.6482461 0.68984616 0.574368 0 0 0",
    "Ensemble Tremolo": "0.16068047 0.68266666 0.57066673 0.15333325 0.32266665 0.36597943 0.24000001 0 0",
    "Organ Field": "0.16068047 0.58266664 0.57066673 0.7706666 0.6 0.36597943 0.24000001 0 0",
    "Frozen Choir": "0 0.5181538 0.47200003 0.9279385 0.82344615 1 0 0 0",
    "Haunted Home": "0 0.4761846 0.8029077 0.8863384 0.9189539 0.69925267 0 0 0",
    "Looping Strings": "0.098682284 0.5466666 0.6386667 0.9906666 0.6 0.28800002 0 0 0",
    "Auto-wah Minor Delay": "0.093211114 0.41991216 0.3994462 0.82793844 0.68984616 1 0 0 0",
    "FM Train": "0.442344 0.5466666 0.66666675 0.9906666 0.6 0.28800002 0.19866668 0 0",
    "Exploring": "0.120907724 0.532 0.55600005 0.5 0.6 1 0 0 0.404",
    "Dorian Grey Gardens": "0.11153114 0.5466666 0.6880001 0.85466665 0.68533343 0.6041512 0.3146667 3.5040002 0",
    "Grain Cloud Wash": "0 0.5490154 0.6863485 0.73879945 0.8562461 1 0.35 0 0",
    "Granular Autumn": "0.442344 0.5466666 0.66666675 0.68266666 0.52000004 0.28800002 0.19866668 0 0",
}


def slot(kind=0, shape=0, division=1.0, routes=()):
    return {"type": kind, "shape": shape, "sync": True, "rateHz": 1.0, "divisionBeats": float(division),
            "bipolar": True, "euHits": 4, "euSteps": 8, "euRotation": 0, "euMorph": 0.0,
            "routes": [{"targetRaw": t, "depth": d} for t, d in routes]}


def slots_for(name):
    slots = [slot() for _ in range(8)]
    if name in ("Ensemble Chorus Pad", "Ensemble Down an Octave", "Haunted Home"):
        slots[0] = slot(1, 0, 8)
    elif name == "Auto-wah Minor Delay":
        slots[0] = slot(1, 0, 16, [(16, 0.25)])
    elif name == "Exploring":
        slots[0] = slot(1, 5, 2, [(16, 0.17285715)])
        slots[1] = slot(1, 0, 8, [(20, 0.25)])
        slots[2] = slot(1, 5, 1, [(29, 0.25)])
    return slots


def f32(x):
    return struct.unpack("f", struct.pack("f", float(x)))[0]


def shortest(x):
    """The kit's writing of a 32-bit float: its shortest round-trip decimal, as a JSON double."""
    v = f32(x)
    for p in range(1, 10):
        s = "%.*g" % (p, v)
        if f32(float(s)) == v:
            return float(s)
    raise ValueError(x)


def chosen(name):
    """The values the design tables leave open, drawn per sound within playable ranges."""
    r = random.Random(SALT + name)
    u = lambda lo, hi: round(r.uniform(lo, hi), 2)
    fine = lambda lo, hi: round(r.uniform(lo, hi), 3)  # playhead placements, finer than knobs
    stretch = INTS[name][2] == 2
    return {
        "resonatorStructure": u(0.15, 0.75), "resonatorBrightness": u(0.25, 0.65),
        "resonatorDamping": u(0.45, 0.9), "resonatorPosition": u(0.2, 0.8), "resonatorLevel": u(0.6, 0.9),
        "friction": u(0.3, 0.7), "impactHardness": u(0.3, 0.7), "motorSpeed": r.randint(0, 2),
        "motorDepth": u(0.3, 0.8), "cloudPosition": u(0.05, 0.95), "cloudTexture": u(0.3, 0.8),
        "cloudSpread": u(0.4, 0.95), "cloudTone": u(0.35, 0.7), "cloudSeedDeterministic": r.random() < 0.5,
        "headEnabled": [True, True, r.random() < 0.8],
        "headSpeedPercent": [u(-50, 50) if not stretch else u(5, 25), u(0, 100), u(-100, 100)],
        "headPosition": [fine(0.01, 0.3), fine(0.3, 0.6), fine(0.6, 0.99)],
        "headPan": [fine(-0.2, 0.2), fine(-0.8, -0.3), fine(0.3, 0.8)],
        "headSyncBeats": [float(r.choice([0, 1, 2, 4])), float(r.choice([0, 2, 4])), float(r.choice([0, -2, 8]))],
        "headLoopLength": [u(0.2, 1.0) if stretch else r.choice([-1.0, u(0.2, 1.0)]) for _ in range(3)],
        "stretchHeadsLocked": stretch or r.random() < 0.5,
        "bufferLengthSeconds": float(r.choice([4.5, 6, 7.5, 9, 10.5, 12])), "bufferSyncBeats": float(r.choice([4, 8, 16])),
        "reverbSize": u(0.45, 0.9), "reverbDamping": u(0.3, 0.7), "delayFeedback": u(0.2, 0.6),
        "delayTime": u(0.2, 0.8), "delaySync": r.random() < 0.5, "delayPingPong": r.random() < 0.5,
        "delayTone": u(0.3, 0.7),
    }


def document(name, scale, root, host_tuning, defaults):
    doc = {k: v for k, v in defaults.items() if k not in OMITTED}
    doc.update(chosen(name))
    model, poly, engine, tape, clock, parallel, exciter, slot_a, tempo, pitch = INTS[name]
    doc.update({"resonatorModel": model, "resonatorPolyphony": poly, "cloudEngineMode": engine,
                "cloudTapeMode": tape, "particlesClock": clock, "parallelMode": parallel,
                "exciterMode": exciter, "exciterSlotAKind": slot_a, "tempoBpm": float(tempo),
                "headPitch": [float(p) for p in pitch], "scaleID": scale, "rootNote": root,
                "hasHostTuningState": host_tuning, "modSlots": slots_for(name)})
    keys = ["bloom", "textureMix", "cloudFeedback", "cloudSize", "cloudDensity", "droneLevel", "reverbMix",
            "reverbShimmer", "delayMix"]
    doc.update({k: float(v) for k, v in zip(keys, FLOATS[name].split())})

    # Whole floats are written without a fraction part (readers take both), which keeps every
    # document near 2.9 KB.
    def floats(value, key=""):
        if isinstance(value, float):
            v = shortest(value) if key != "tuningRefA4" else value
            return int(v) if v == int(v) else v
        if isinstance(value, list):
            return [floats(v) for v in value]
        if isinstance(value, dict):
            return {k: floats(v, k) for k, v in value.items()}
        return value

    doc = floats(doc)
    assert len(doc) == 82, len(doc)
    return json.dumps(doc, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def main():
    root = Path(sys.argv[1])
    defaults = json.loads((root / "tests/OrvaneKit/data/default_patch_compact.json").read_text())
    out = root / "OrvaneKit/library"
    out.mkdir(parents=True, exist_ok=True)
    for index, (name, scale, root_note, host_tuning) in enumerate(SOUNDS):
        text = document(name, scale, root_note, host_tuning, defaults)
        assert 2835 <= len(text.encode()) <= 2946, (name, len(text.encode()))
        (out / ("%02d.json" % (index + 1))).write_text(text)


if __name__ == "__main__":
    main()
