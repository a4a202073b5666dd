#!/usr/bin/env python3
"""Builds the embedded English pronunciation dictionary of the sung voice.

Source data: the CMU Pronouncing Dictionary (Carnegie Mellon University), as shipped by
Debian's festlex-cmu package in /usr/share/festival/dicts/cmu/cmudict-0.4.out. Its licence
is permissive (BSD-style: use, copy and modify freely, keep the copyright notice). Only the
word/pronunciation data is read; nothing else from that package is used.

The script keeps the thirteen hundred or so words a singer is likely to type (the list below),
converts each entry from the lexicon's syllabified lower-case phones to flat ARPAbet with
a stress digit on every vowel, and writes

  vocalith/phonetics/english/pronunciations.tsv      word TAB pronunciation, sorted
  vocalith/phonetics/english/EmbeddedPronunciations.cpp  the same text compiled in

Run from the repository root:  python3 tools/gen_pronunciation_dict.py
"""

import os
import re
import sys

LEXICON = "/usr/share/festival/dicts/cmu/cmudict-0.4.out"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "vocalith", "phonetics", "english")

# Words the lyric reader must be able to look up: every function word the weak forms
# know about. The script fails if one of them is missing from the lexicon.
FUNCTION_WORDS = (
    "a an the of to in on at by for from with as and or but nor so if is am are was were be "
    "been do does did has have had will would can could should shall may might must it its i "
    "you he she we they me him her us them my your his our their this that than then there "
    "not no"
).split()

# Words the converter must spell out with its letter-to-sound rules or its hyphen split,
# so they stay out of the dictionary even though the lexicon knows them.
LEFT_OUT = set("x ray nation zing zinger blorp bake hopes cats bees".split())

# Entries whose reading the lexicon's first variant does not give (the converter relies on
# these exact readings).
FIXED = {
    "a": "AH0",
    "of": "AH1 V",
    "read": "R EH1 D",
}

# Common words of song lyrics and everyday English, by theme. Words the lexicon lacks are
# skipped with a note.
COMMON_WORDS = """
about above across after again against ago ahead air all almost alone along already also
although always among another answer any anybody anymore anyone anything anyway anywhere
apart around arms ask asked asking away awake

baby back bad bag ball band bang bare be beach beat beautiful beauty became because become bed
been before began begin beginning behind believe bell belong below beneath beside best better
between beyond big bird birds birthday bit bitter black blame blind blood bloom blow blue blues
body bold bone book born both bottle bottom bound box boy boys brave bread break breaking
breath breathe breeze bridge bright bring broke broken brother brought brown build burn burning
bus busy buy bye

call called calling calm came candle car care careful carry case catch caught cause change
chance chase cheap cheek child children choice choose chorus church circle city clap clean
clear climb clock close closer clothes cloud clouds coast cold color come comes coming cool
corner count country couple course cover crazy cried crowd crown cry crying cup cut cute

dad dance dancer dancing danger dare dark darkness darling daughter dawn day days dead deal
dear death deep deeper desire destiny devil diamond die died different dinner dirt dirty
doing dollar done door doors doubt down dream dreamer dreaming dreams dress drink drive driving
drop drown drum drums dry dust dusk

each early earth easy eat edge else empty end ending enemy enough even evening ever every
everybody everyone everything everywhere eye eyes

face fade fail fair faith fall falling fame family far farewell fast fate father fault fear
feel feeling feelings feet fell felt fever few field fight fighting fill final find fine fire
first fish five fix flame flesh flew flight float floor flow flower flowers fly flying follow
food fool foolish foot forever forget forgive forgot forgotten form forward found four free
freedom friend friends front frozen fruit full fun funny future

game garden gate gave gentle get gets getting ghost gift girl girls give given giving glad
glass glory glow go god goes going gold golden gone good goodbye got grace grass gray great
green grew ground grow growing guess guitar gun

hair half hall hand hands hang happen happy hard harm hate head heal hear heard heart hearts
heat heaven heavy hell hello help here hero hey hi hide high hill hills history hit hold
holding hole holy home honest honey hope hot hour hours house how however human hundred hungry
hurry hurt hurts husband

ice idea imagine inside into island

job join joy jump june just

keep kept key kid kids kill kind king kiss kissed kitchen knee knew know knowing known

lady laid lake land language large last late later laugh laughing laughter law lay lazy lead
learn least leave leaving led left leg legs less lesson let letter lie lies life lift light
lights like line lion lip lips listen little live lived lives living lonely long longer look
looking lose losing lost lot loud love loved lover lovers loves loving low lucky lullaby

machine mad made magic main make making mama man many map mark marry matter maybe mean meet
melody memory men mercy met middle midnight mile miles mind mine minute mirror miss missed
missing mister moment money moon more morning most mother mountain mountains mouth move moving
much music myself mystery

naked name near need needed needs neither nervous never new news next nice night nights nobody
noise none north nothing now number

ocean off office often oh oil okay old once one only open or other out outside over own

pain paint pair paper paradise pardon parents part party pass past path pay peace people
perfect perhaps person phone pick picture piece pieces pink place plan plane play played
playing please pocket poem point poison poor power pray prayer pretty price pride prince
promise proud pull pure push put

queen question quick quiet quite

radio rain rainbow raise ran rather reach ready real reality really reason red remember rest
return rhythm rich ride right ring rise river road rock roll roof room rose round run running
rush

sad safe said sail same sand sang save saw say saying scared scene school sea search season
second secret see seem seems seen sell send sense sent set seven shadow shadows shake shame
shape share shine shining ship shoes short shot shoulder shout show shut shy sick side sight
sign silence silent silver simple since sing singer singing single sister sit sky sleep
sleeping slip slow slowly small smile smoke snow soft softly soldier some somebody someday
somehow someone something sometimes somewhere son song songs soon sorrow sorry soul souls
sound south space speak special speed spend spin spirit spring stand star stars start state
stay steal step still stone stop store storm story straight strange stranger street strong
stuck summer sun sunday sunlight sunrise sunset sunshine sure surprise sweet swim

table take taken taking talk talking taste taught tea teach tear tears tell ten tender
thank thanks these thing things think thinking third thirty those though thought thousand
three threw through throw thunder ticket tide tight till time times tired today together told
tomorrow tonight too took top touch toward town train tree trees tried trouble true trust
truth try trying turn twenty twice two

under understand until up upon use used

very view visit voice

wait waiting wake walk walked walking wall want wanted war warm wash watch watching water wave
waves way ways wear weather wedding week weight welcome well went west wet what whatever
when where whether which while whisper white who whole whom whose why wide wife wild window
winds wine wing wings winter wish without woke woman women wonder wonderful wood word words
work world worried worry worth wrong wrote

yeah year years yell yellow yes yesterday yet young yours yourself youth

able afraid age agree alive allow alright amazing angel angels anger angry animal apple arm
army art asleep aunt autumn

bank bar battle bear bee beer bend bet bike bite bless blessed blossom boat bones bored boss
bottle bow brain branch breakfast bride brush butterfly

cake camera card castle cat chain chair champion charm chest chicken choir christmas class
coat coffee comfort cook copy crash cream crime cross cruel crystal curtain

daylight decide desert dig distance doctor dog double draw drift drunk during duty

eagle ear east echo egg eight eleven emotion enjoy escape eternal evil exactly excuse expect

fairy famous fantasy farm feather fifteen fifty finger finish flag flash forest fortune forty
fresh friday frost

gather giant glitter goal grand grave grey grief guard guilty

harmony harvest hat heartbeat hers herself hidden highway himself horizon horse hug hunger

illusion innocent instead iron itself

jealous jesus jewel journey judge

kingdom knife knock

lamp lane leaf lemon liar liberty lock lord lovely lyrics

madness mask master meadow memories message midnight milk million miracle mist monday monster
month moonlight mud

nature neck neighbor nest nine noon nose note november

obey october orange order

palace pale paris passion patience pearl piano pillow pilot planet plant pleasure poet
precious present prison prize problem protect purple

rabbit race rage rainy rebel regret release remain rescue rhyme ribbon rope roses royal rule

sacred saint salt saturday scar scream seed september shelter shirt shore sigh silk sin sir
six sixteen skin smooth snake sober spark sparkle spell spot stage steel stream strength
string struggle stupid sugar sweetheart swing sword

tale teacher telephone thief thin thirteen throat throne thursday tiger tiny tongue tower toy
track treasure trip tuesday tune twelve twilight

uncle universe valley velvet victory village violin vision

wander warning warrior weak weary wednesday weekend wheel whiskey whistle wicked win wise
witch wolf worse worst wound

ah oh ooh la na yeah whoa hey

ain't
"""


def parse_lexicon(path):
    """First entry of every word: word -> list of (phone, syllable stress)."""
    entries = {}
    entry = re.compile(r'^\("([^"]*)" (\S+) \((.*)\)\)$')
    syllable = re.compile(r"\(\(([^()]*)\) (\d)\)")
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = entry.match(line.strip())
            if not m or m.group(1) in entries:
                continue
            phones = []
            for body, stress in syllable.findall(m.group(3)):
                for p in body.split():
                    phones.append((p, int(stress)))
            entries[m.group(1)] = phones
    return entries


VOWELS = set("aa ae ah ao aw ax ay eh er ey ih iy ow oy uh uw".split())


def to_arpabet(phones):
    out = []
    for p, stress in phones:
        if p == "ax":  # the lexicon's reduced vowel is ARPAbet's unstressed AH
            out.append("AH0")
        elif p in VOWELS:
            out.append(p.upper() + str(stress))
        else:
            out.append(p.upper())
    return " ".join(out)


def main():
    lexicon = parse_lexicon(LEXICON)
    words = set(FUNCTION_WORDS)
    for w in COMMON_WORDS.split():
        if re.fullmatch(r"[a-z]+", w):
            words.add(w)
    words |= set(FIXED)
    words -= LEFT_OUT

    rows = {}
    missing = []
    for w in sorted(words):
        if w in FIXED:
            rows[w] = FIXED[w]
        elif w in lexicon:
            rows[w] = to_arpabet(lexicon[w])
        else:
            missing.append(w)
    for w in FUNCTION_WORDS:
        if w not in rows:
            sys.exit("function word missing from the lexicon: " + w)
    if missing:
        print("not in the lexicon, skipped:", " ".join(missing), file=sys.stderr)

    text = "".join(f"{w}\t{rows[w]}\n" for w in sorted(rows))
    with open(os.path.join(OUT_DIR, "pronunciations.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)

    lines = [
        "// Generated by tools/gen_pronunciation_dict.py from pronunciations.tsv; do not edit.",
        "// Data: the CMU Pronouncing Dictionary (via Debian festlex-cmu), permissive licence.",
        '#include "phonetics/english/EmbeddedPronunciations.h"',
        "",
        "namespace vocalith::english {",
        "namespace {",
        "",
        "// clang-format off",
        "constexpr char kText[] =",
    ]
    for w in sorted(rows):
        lines.append(f'    "{w}\\t{rows[w]}\\n"')
    lines[-1] += ";"
    lines += [
        "// clang-format on",
        "",
        "} // namespace",
        "",
        "std::string_view embedded_pronunciations() { return {kText, sizeof(kText) - 1}; }",
        "",
        "} // namespace vocalith::english",
        "",
    ]
    with open(os.path.join(OUT_DIR, "EmbeddedPronunciations.cpp"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))
    print(f"{len(rows)} words, {len(text.encode('utf-8'))} bytes")


if __name__ == "__main__":
    main()
