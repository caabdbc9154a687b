#!/usr/bin/env python3
"""Synthesises every sound effect and music loop of Nine Lives.

    python3 tools/sound/make_sound.py            # writes assets/sounds/ and assets/music/

Python 3 standard library only (wave, struct, math, random with fixed seeds), and Debian's
oggenc (vorbis-tools) to compress, so the output is the same on every run. Every clip is
rendered as 22050 Hz mono 16-bit samples and kept as Ogg Vorbis at quality 2 (about 37 kbit/s
for the music): the browser and SDL_mixer both play it, it keeps the exact sample count (a
clip's length is the same as the samples'), and it is a ninth of the WAV's size. Music loops
are rendered on a ring: a note that rings past the end of the loop continues at its start, and
the final filter runs twice round the ring, so each loop joins itself without a click.
"""

import argparse
import json
import math
import os
import random
import struct
import subprocess
import tempfile
import wave

RATE = 22050
TAU = 2 * math.pi
# Vorbis quality: at 0 the encoder adds hiss above 5 kHz to the music and at -1 it dulls it;
# from 2 up the decoded high band matches the samples' and 4 only costs 30 % more bytes.
OGG_QUALITY = 2

# ---------------------------------------------------------------------------------------------
# Building blocks


def secs(t):
    return int(round(t * RATE))


def midi_freq(n):
    return 440.0 * 2 ** ((n - 69) / 12.0)


NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note_freq(name):
    """'A4', 'F#5', 'Bb3' -> Hz."""
    n = NOTE_INDEX[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        n += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return midi_freq(12 * (int(rest) + 1) + n)


def osc(kind, phase, duty=0.5):
    """One sample of a waveform at phase (in cycles, any real)."""
    p = phase - math.floor(phase)
    if kind == "square":
        return 1.0 if p < duty else -1.0
    if kind == "triangle":
        return 4.0 * p - 1.0 if p < 0.5 else 3.0 - 4.0 * p
    if kind == "saw":
        return 2.0 * p - 1.0
    return math.sin(TAU * p)


def envelope(i, n, attack, decay, sustain, release):
    """ADSR level of sample i of a note n samples long (release inside the n samples)."""
    a, d, r = secs(attack), secs(decay), secs(release)
    if i < a:
        return i / max(a, 1)
    if i < a + d:
        return 1.0 - (1.0 - sustain) * (i - a) / max(d, 1)
    if i >= n - r:
        return sustain * max(0.0, (n - i) / max(r, 1))
    return sustain


def tone(dur, freq, kind="square", vol=1.0, duty=0.5, env=(0.005, 0.05, 0.7, 0.05),
         vibrato=(0.0, 0.0)):
    """A note whose frequency may change: freq is a number or a function of t in 0..1."""
    n = secs(dur)
    out = [0.0] * n
    phase = 0.0
    f_of = freq if callable(freq) else (lambda t, f=freq: f)
    vr, vd = vibrato
    for i in range(n):
        t = i / n
        f = f_of(t)
        if vd:
            f *= 1.0 + vd * math.sin(TAU * vr * i / RATE)
        phase += f / RATE
        out[i] = osc(kind, phase, duty) * envelope(i, n, *env) * vol
    return out


def noise(dur, vol=1.0, env=(0.001, 0.05, 0.5, 0.05), rng=None, hold=1):
    """White noise; hold > 1 repeats each value (a darker, crunchier noise)."""
    rng = rng or random.Random(1)
    n = secs(dur)
    out = [0.0] * n
    v = 0.0
    for i in range(n):
        if i % hold == 0:
            v = rng.uniform(-1.0, 1.0)
        out[i] = v * envelope(i, n, *env) * vol
    return out


def lowpass(xs, cutoff):
    """One-pole low-pass; cutoff is Hz or a function of t in 0..1."""
    out = [0.0] * len(xs)
    y = 0.0
    n = len(xs)
    for i, x in enumerate(xs):
        c = cutoff(i / n) if callable(cutoff) else cutoff
        a = 1.0 - math.exp(-TAU * c / RATE)
        y += a * (x - y)
        out[i] = y
    return out


def highpass(xs, cutoff):
    low = lowpass(xs, cutoff)
    return [x - l for x, l in zip(xs, low)]


def mix_into(dst, src, at=0, gain=1.0, ring=False):
    n = len(dst)
    for i, v in enumerate(src):
        j = at + i
        if ring:
            j %= n
        elif j >= n:
            break
        dst[j] += v * gain


def silence(dur):
    return [0.0] * secs(dur)


def fade(xs, fin=0.002, fout=0.01):
    a, b = secs(fin), secs(fout)
    n = len(xs)
    for i in range(min(a, n)):
        xs[i] *= i / a
    for i in range(min(b, n)):
        xs[n - 1 - i] *= i / b
    return xs


def normalise(xs, peak=0.85, rms=None):
    """Scale to the given peak or, when rms is given, to that loudness if it is the quieter of
    the two (square-wave effects would otherwise sound far louder than noisy ones)."""
    m = max(abs(v) for v in xs) or 1.0
    g = peak / m
    if rms:
        r = math.sqrt(sum(v * v for v in xs) / len(xs)) or 1.0
        g = min(g, rms / r)
    return [v * g for v in xs]


def write_ogg(path, xs):
    """Writes the samples as Ogg Vorbis; the file is left alone when its bytes are unchanged."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ints = [max(-32767, min(32767, int(round(v * 32767)))) for v in xs]
    data = struct.pack("<%dh" % len(ints), *ints)
    old = None
    if os.path.exists(path):
        with open(path, "rb") as f:
            old = f.read()
    with tempfile.TemporaryDirectory() as tmpdir:
        wav = os.path.join(tmpdir, "clip.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(data)
        ogg = os.path.join(tmpdir, "clip.ogg")
        # A fixed stream number: the same samples give the same file on every run.
        subprocess.run(["oggenc", "--quiet", "--quality", str(OGG_QUALITY), "--serial", "1",
                        "--output", ogg, wav], check=True)
        with open(ogg, "rb") as f:
            new = f.read()
    if new != old:
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(new)
        os.replace(tmp, path)
    # The clip's uncompressed file of older versions would only be a second copy.
    stale = os.path.splitext(path)[0] + ".wav"
    if os.path.exists(stale):
        os.remove(stale)


# ---------------------------------------------------------------------------------------------
# Sound effects. Each returns a list of samples.


def sfx_jump():
    s = tone(0.18, lambda t: 320 + 480 * t ** 0.7, "square", 0.5, 0.5, (0.002, 0.04, 0.7, 0.08))
    return lowpass(s, 5000)


def sfx_double_jump():
    out = silence(0.26)
    mix_into(out, tone(0.11, lambda t: 520 + 420 * t, "square", 0.45, 0.25,
                       (0.002, 0.03, 0.7, 0.04)))
    mix_into(out, tone(0.15, lambda t: 760 + 700 * t, "square", 0.45, 0.25,
                       (0.002, 0.03, 0.7, 0.07)), secs(0.09))
    mix_into(out, tone(0.12, 2093, "triangle", 0.25, env=(0.001, 0.03, 0.3, 0.08)), secs(0.13))
    return lowpass(out, 6000)


def sfx_slam():
    rng = random.Random(11)
    out = silence(0.4)
    whoosh = lowpass(noise(0.12, 0.6, (0.01, 0.05, 0.8, 0.03), rng), lambda t: 3000 - 2500 * t)
    mix_into(out, whoosh)
    mix_into(out, tone(0.28, lambda t: 140 * (1 - t) + 38, "sine", 1.0,
                       env=(0.001, 0.06, 0.6, 0.18)), secs(0.1))
    mix_into(out, lowpass(noise(0.08, 0.7, (0.001, 0.03, 0.3, 0.04), rng, 3), 1200), secs(0.1))
    return out


def sfx_die():
    rng = random.Random(12)
    out = silence(0.5)
    mix_into(out, tone(0.45, lambda t: 620 * (1 - t) ** 1.3 + 140, "square", 0.5, 0.5,
                       (0.002, 0.05, 0.8, 0.12), vibrato=(22, 0.05)))
    mix_into(out, lowpass(noise(0.07, 0.5, (0.001, 0.02, 0.4, 0.04), rng, 2), 2500))
    return lowpass(out, 4500)


def sfx_coin():
    out = silence(0.34)
    mix_into(out, tone(0.075, note_freq("B5"), "square", 0.4, 0.5, (0.001, 0.02, 0.8, 0.01)))
    mix_into(out, tone(0.26, note_freq("E6"), "square", 0.4, 0.5, (0.001, 0.03, 0.6, 0.2)),
             secs(0.075))
    return lowpass(out, 7000)


def click(freq, dur, vol, rng):
    s = tone(dur, freq, "sine", vol, env=(0.0005, 0.01, 0.25, dur * 0.6))
    mix_into(s, highpass(noise(0.006, vol * 0.7, (0.0005, 0.002, 0.4, 0.003), rng), 2500))
    return s


def sfx_ticking():
    """One second, tick and tock; plays as a seamless loop."""
    rng = random.Random(13)
    out = silence(1.0)
    mix_into(out, click(2100, 0.035, 0.8, rng), 0, ring=True)
    mix_into(out, click(1500, 0.035, 0.6, rng), secs(0.5), ring=True)
    return out


def sfx_spikes_trigger():
    rng = random.Random(14)
    out = silence(0.45)
    mix_into(out, highpass(noise(0.05, 0.6, (0.001, 0.02, 0.5, 0.02), rng), 3000))
    for f, v in ((1840, 0.35), (2630, 0.25), (3410, 0.18), (4470, 0.1)):
        mix_into(out, tone(0.42, lambda t, f=f: f * (0.96 + 0.04 * min(1, t * 8)), "sine", v,
                           env=(0.002, 0.05, 0.5, 0.35)), secs(0.01))
    return out


def sfx_spikes_moving():
    rng = random.Random(15)
    n = secs(0.7)
    grind = lowpass(noise(0.7, 0.9, (0.05, 0.05, 1.0, 0.15), rng, 2), 1400)
    out = [0.0] * n
    for i in range(n):
        ratchet = 0.55 + 0.45 * (1.0 if (i * 28 // RATE) % 2 == 0 else -0.3)
        out[i] = grind[i] * ratchet
    mix_into(out, tone(0.7, 88, "square", 0.12, 0.3, (0.05, 0.05, 1.0, 0.15)))
    return lowpass(out, 2500)


def sfx_spikes_falling():
    rng = random.Random(16)
    out = silence(0.55)
    mix_into(out, tone(0.5, lambda t: 1500 - 1100 * t, "sine", 0.45, env=(0.01, 0.1, 0.8, 0.1)))
    mix_into(out, lowpass(noise(0.5, 0.5, (0.05, 0.1, 0.8, 0.15), rng),
                          lambda t: 500 + 2500 * t))
    return out


def sfx_electricity():
    rng = random.Random(17)
    n = secs(0.55)
    out = [0.0] * n
    phase = 0.0
    flicker = 1.0
    for i in range(n):
        if i % 220 == 0:
            flicker = rng.uniform(0.4, 1.0)
        phase += 120.0 / RATE
        s = osc("saw", phase) * 0.5 + osc("square", phase * 3.01, 0.3) * 0.2
        out[i] = s * flicker * envelope(i, n, 0.005, 0.05, 0.8, 0.12)
    for k in range(9):
        at = rng.randint(0, n - secs(0.04))
        mix_into(out, highpass(noise(0.03, 0.8, (0.001, 0.01, 0.3, 0.015), rng), 2000), at)
    return lowpass(out, 6000)


def sfx_click():
    rng = random.Random(18)
    out = silence(0.06)
    mix_into(out, click(1250, 0.05, 0.8, rng))
    return out


def sfx_purchase():
    out = silence(0.6)
    for k, name in enumerate(("C6", "E6", "G6", "C7")):
        mix_into(out, tone(0.12 if k < 3 else 0.35, note_freq(name), "square", 0.35, 0.25,
                           (0.001, 0.03, 0.6, 0.08 if k < 3 else 0.3)), secs(0.07 * k))
    return lowpass(out, 7000)


def sfx_level_complete():
    out = silence(1.4)
    for k, (name, at, dur) in enumerate((("C5", 0.0, 0.14), ("E5", 0.14, 0.14),
                                         ("G5", 0.28, 0.14), ("C6", 0.42, 0.9))):
        mix_into(out, tone(dur, note_freq(name), "square", 0.35, 0.5,
                           (0.002, 0.05, 0.7, min(0.1, dur * 0.5) if k < 3 else 0.6),
                           vibrato=(6, 0.006) if k == 3 else (0, 0)), secs(at))
    for name in ("E4", "G4", "C5"):
        mix_into(out, tone(0.9, note_freq(name), "triangle", 0.25, env=(0.01, 0.1, 0.7, 0.6)),
                 secs(0.42))
    mix_into(out, tone(0.9, note_freq("C3"), "triangle", 0.4, env=(0.01, 0.1, 0.7, 0.6)),
             secs(0.42))
    return lowpass(out, 6000)


def sfx_level_over():
    out = silence(1.5)
    for k, name in enumerate(("G4", "F#4", "F4", "E4")):
        dur = 0.3 if k < 3 else 0.8
        mix_into(out, tone(dur, note_freq(name), "triangle", 0.5,
                           env=(0.005, 0.05, 0.7, 0.1 if k < 3 else 0.6),
                           vibrato=(5, 0.01) if k == 3 else (0, 0)), secs(0.3 * k))
        mix_into(out, tone(dur, note_freq(name) / 2, "square", 0.12, 0.5,
                           env=(0.005, 0.05, 0.7, 0.1 if k < 3 else 0.6)), secs(0.3 * k))
    return lowpass(out, 3500)


def sfx_explosion():
    rng = random.Random(19)
    out = silence(0.9)
    mix_into(out, lowpass(noise(0.85, 1.0, (0.002, 0.1, 0.5, 0.6), rng, 2),
                          lambda t: 3000 * (1 - t) ** 2 + 200))
    mix_into(out, tone(0.4, lambda t: 90 * (1 - t) + 30, "sine", 0.9, env=(0.001, 0.1, 0.5, 0.25)))
    return out


def sfx_launch():
    out = tone(0.42, lambda t: 180 + 500 * t, "sine", 0.7, env=(0.002, 0.08, 0.6, 0.2),
               vibrato=(18, 0.12))
    mix_into(out, tone(0.42, lambda t: 360 + 1000 * t, "triangle", 0.2,
                       env=(0.002, 0.08, 0.5, 0.2), vibrato=(18, 0.12)))
    return out


def sfx_life_lost():
    # The death moment: a falling two-note wail over a soft low bell, long enough to carry
    # the cat's fall before it returns at its respawn point.
    out = silence(1.1)
    mix_into(out, tone(0.32, lambda t: 880 * (1 - 0.25 * t), "square", 0.4, 0.3,
                       (0.004, 0.05, 0.7, 0.1), vibrato=(7, 0.02)))
    mix_into(out, tone(0.6, lambda t: 660 * (1 - 0.45 * t), "square", 0.4, 0.3,
                       (0.004, 0.08, 0.7, 0.35), vibrato=(6, 0.03)), secs(0.3))
    mix_into(out, tone(0.95, note_freq("A3"), "triangle", 0.35, env=(0.005, 0.2, 0.4, 0.6)),
             secs(0.05))
    return lowpass(out, 4000)


def sfx_level_up():
    out = silence(1.0)
    for k, name in enumerate(("G5", "C6", "E6", "G6")):
        mix_into(out, tone(0.1 if k < 3 else 0.55, note_freq(name), "square", 0.32, 0.25,
                           (0.001, 0.03, 0.6, 0.06 if k < 3 else 0.4),
                           vibrato=(7, 0.008) if k == 3 else (0, 0)), secs(0.08 * k))
    mix_into(out, tone(0.7, note_freq("C5"), "triangle", 0.3, env=(0.01, 0.1, 0.6, 0.45)),
             secs(0.24))
    return lowpass(out, 7000)


# name -> (maker, what it is for, loops?). The first ten are the clips the game's components
# name in their settings; the others serve the menus, the level result and the barrels/pads.
SOUNDS = [
    ("sfxJump", sfx_jump, "the cat jumps from the ground", False),
    ("sfxDoubleJump", sfx_double_jump, "the cat's extra jump in the air", False),
    ("sfxSlam", sfx_slam, "the cat slams down onto the ground", False),
    ("sfxDie", sfx_die, "the cat is hit or dies (one clip for both)", False),
    ("sfxCoin", sfx_coin, "a coin is taken", False),
    ("sfxTicking", sfx_ticking, "a timed door switch ticks while it is on (looping player)",
     True),
    ("sfxSpikesTrigger", sfx_spikes_trigger, "hidden spikes pop out", False),
    ("sfxSpikesMoving", sfx_spikes_moving,
     "hidden spikes sink back; fallen spikes slide back into place", False),
    ("sfxSpikesFalling", sfx_spikes_falling, "falling spikes drop from the ceiling", False),
    ("sfxElectricity", sfx_electricity, "an electric fence sparks", False),
    ("sfxClick", sfx_click, "a button or control is pressed", False),
    ("sfxPurchase", sfx_purchase, "a shop purchase or a home upgrade goes through", False),
    ("sfxLevelComplete", sfx_level_complete, "the level is won", False),
    ("sfxLevelOver", sfx_level_over, "the level is lost (no lives left)", False),
    ("sfxExplosion", sfx_explosion, "an explosive barrel goes off", False),
    ("sfxLaunch", sfx_launch, "a launch pad shoots out", False),
    ("sfxLifeLost", sfx_life_lost, "the cat dies and loses a life (before it respawns)", False),
    ("sfxLevelUp", sfx_level_up, "the player reaches a new level", False),
]


# ---------------------------------------------------------------------------------------------
# Music: melody + bass + chord arpeggio + drums, rendered on a ring.

CHORDS = {
    "C": ("C", [0, 4, 7]), "Am": ("A", [0, 3, 7]), "F": ("F", [0, 4, 7]), "G": ("G", [0, 4, 7]),
    "Dm": ("D", [0, 3, 7]), "D": ("D", [0, 4, 7]), "Em": ("E", [0, 3, 7]), "E": ("E", [0, 4, 7]),
    "Bb": ("Bb", [0, 4, 7]), "Gm": ("G", [0, 3, 7]), "A": ("A", [0, 4, 7]),
}


def parse_line(text):
    """'E5:1 G5:.5 r:1' -> [(name or None, beats)]"""
    out = []
    for tok in text.split():
        name, beats = tok.split(":")
        out.append((None if name == "r" else name, float(beats)))
    return out


TRACKS = {
    "home": dict(
        bpm=98, lead="square", duty=0.5, lead_vol=0.20, arp=True, drums="soft",
        purpose="home scene \"Main\"",
        chords="C:4 Am:4 F:4 G:4 C:4 Am:4 Dm:2 G:2 C:4",
        melody="E5:1 G5:1 E5:.5 D5:.5 C5:1 | A4:1 C5:1 E5:1.5 r:.5 | F5:1 E5:.5 D5:.5 C5:1 A4:1 |"
               " B4:1 D5:1 G5:2 | E5:.5 F5:.5 G5:1 C6:1 G5:1 | A5:1 G5:.5 E5:.5 C5:2 |"
               " D5:1 F5:1 B4:1 D5:1 | C5:3 r:1",
        bass="walk"),
    "world1": dict(
        bpm=140, lead="square", duty=0.25, lead_vol=0.19, arp=False, drums="pop",
        purpose="levels of world 1 (green meadow)",
        chords="G:4 D:4 Em:4 C:4 G:4 D:4 C:4 D:4 Em:4 C:4 Am:2 D:2 G:4",
        melody="G5:.5 B5:.5 D6:1 B5:.5 G5:.5 A5:1 | F#5:.5 A5:.5 D6:1 A5:1 F#5:1 |"
               " E5:.5 G5:.5 B5:1 A5:.5 G5:.5 E5:1 | G5:1 E5:.5 G5:.5 C6:1.5 r:.5 |"
               " D6:.5 B5:.5 G5:.5 B5:.5 D6:1 E6:1 | F#6:1 E6:.5 D6:.5 A5:2 |"
               " G5:.5 A5:.5 B5:.5 C6:.5 E6:1 D6:1 | C6:.5 B5:.5 A5:1 F#5:1 r:1 |"
               " B5:1 G5:.5 E5:.5 B5:1 C6:1 | C6:.5 B5:.5 G5:1 E5:1 G5:1 |"
               " A5:1 C6:1 D6:.5 C6:.5 A5:1 | G5:2 D5:1 r:1",
        bass="bounce"),
    "world2": dict(
        bpm=105, lead="square", duty=0.125, lead_vol=0.21, arp=True, drums="desert",
        purpose="levels of world 2 (desert canyon)",
        chords="Am:4 G:4 F:4 E:4 Am:4 G:4 F:4 E:4",
        melody="A4:1.5 C5:.5 E5:1 D5:.5 C5:.5 | B4:1.5 D5:.5 G5:1 F5:.5 E5:.5 |"
               " A5:1.5 G5:.5 F5:1 E5:.5 D5:.5 | E5:1 G#4:1 B4:1 E5:1 |"
               " C6:1 B5:.5 A5:.5 E5:1 A5:1 | G5:1 F5:.5 E5:.5 D5:1 B4:1 |"
               " C5:.5 D5:.5 F5:1 A5:.5 G5:.5 F5:1 | E5:2 G#5:1 B5:.5 r:.5",
        bass="dotted"),
    "world3": dict(
        bpm=90, lead="triangle", duty=0.5, lead_vol=0.30, arp=True, drums="brush",
        purpose="levels of world 3 (snowy night)",
        chords="Dm:4 Bb:4 F:4 C:4 Dm:4 Bb:4 Gm:4 A:4",
        melody="D5:1 F5:1 A5:2 | Bb5:1 A5:.5 G5:.5 F5:2 | A5:1 C6:1 F5:2 | E5:1 G5:1 C6:1 Bb5:1 |"
               " A5:1.5 G5:.5 F5:1 E5:1 | D5:1 F5:1 Bb5:2 | G5:1 Bb5:1 D6:1 C6:1 |"
               " C#6:2 A5:1 E5:1",
        bass="long"),
}


def chord_notes(chord, octave):
    root, ivs = CHORDS[chord]
    base = note_freq(root + str(octave))
    return [base * 2 ** (i / 12.0) for i in ivs]


def drum_kick(vol):
    return tone(0.16, lambda t: 150 * (1 - t) ** 2 + 45, "sine", vol, env=(0.001, 0.05, 0.5, 0.1))


def drum_snare(vol, rng):
    s = highpass(noise(0.13, vol, (0.001, 0.04, 0.35, 0.08), rng), 1200)
    mix_into(s, tone(0.08, 190, "triangle", vol * 0.6, env=(0.001, 0.03, 0.3, 0.04)))
    return s


def drum_hat(vol, rng, dur=0.035):
    return highpass(noise(dur, vol, (0.001, 0.01, 0.3, dur * 0.6), rng), 6000)


DRUMS = {
    # pattern per bar in eighth notes: k kick, s snare, h hat, o open hat, . nothing
    "soft":   list("khshkhsh"),
    "pop":    list("k.skk.s."),
    "desert": list("k..kh.k."),
    "brush":  list("k...h..."),
}
HATS = {"soft": True, "pop": True, "desert": True, "brush": False}


def render_track(name, cfg):
    bpm = cfg["bpm"]
    spb = RATE * 60 // bpm            # samples per beat (a whole number for these tempos)
    assert RATE * 60 % bpm == 0, "pick a tempo that divides 1323000 evenly"
    chords = [(c.split(":")[0], float(c.split(":")[1])) for c in cfg["chords"].split()]
    beats = sum(b for _, b in chords)
    bars = [parse_line(b) for b in cfg["melody"].split("|")]
    for k, bar in enumerate(bars):
        assert abs(sum(b for _, b in bar) - 4) < 1e-9, "%s bar %d does not fill 4 beats" % (name, k + 1)
    assert len(bars) * 4 == beats, "%s: melody and chords differ in length" % name
    n = int(beats * spb)
    lead, bass, arp, drums = [0.0] * n, [0.0] * n, [0.0] * n, [0.0] * n
    rng = random.Random(sum(map(ord, name)))

    # melody
    t = 0.0
    for bar in bars:
        for note, b in bar:
            if note:
                dur = b * spb / RATE
                s = tone(dur * 0.95 + 0.04, note_freq(note), cfg["lead"], 1.0, cfg["duty"],
                         (0.006, 0.08, 0.65, 0.06), vibrato=(5.5, 0.004 if b >= 1 else 0.0))
                mix_into(lead, s, int(t * spb), ring=True)
            t += b

    # bass and arpeggio follow the chords
    t = 0.0
    for chord, b in chords:
        notes = chord_notes(chord, 2)
        root, fifth = notes[0], notes[2]
        style = cfg["bass"]
        if style == "walk":
            pattern = [(0, 1, root), (1, 1, root), (2, 1, fifth), (3, 1, root * 2)]
        elif style == "bounce":
            pattern = [(i * 0.5, 0.5, root if i % 2 == 0 else root * 2) for i in range(8)]
        elif style == "dotted":
            pattern = [(0, 1.5, root), (1.5, 0.5, fifth), (2, 1, root), (3, 1, root * 2)]
        else:
            pattern = [(0, 4, root)]
        for off, dur, f in pattern:
            if off >= b:
                continue
            dur = min(dur, b - off)
            s = tone(dur * spb / RATE * 0.92, f, "triangle", 1.0, env=(0.004, 0.05, 0.8, 0.05))
            mix_into(bass, s, int((t + off) * spb), ring=True)
        if cfg["arp"]:
            tones = chord_notes(chord, 4)
            seq = tones + [tones[0] * 2] + tones[::-1][1:]
            steps = int(b * 2)  # eighth notes
            for k in range(steps):
                f = seq[k % len(seq)]
                kind = "triangle" if cfg["lead"] == "triangle" else "square"
                s = tone(0.5 * spb / RATE, f, kind, 1.0, 0.125, (0.002, 0.06, 0.35, 0.05))
                mix_into(arp, s, int((t + k * 0.5) * spb), ring=True)
        t += b

    # drums
    pat = DRUMS[cfg["drums"]]
    for bar in range(int(beats // 4)):
        for k, hit in enumerate(pat):
            at = int((bar * 4 + k * 0.5) * spb)
            if hit == "k":
                mix_into(drums, drum_kick(0.8), at, ring=True)
            elif hit == "s":
                mix_into(drums, drum_snare(0.6, rng), at, ring=True)
            elif hit == "h":
                mix_into(drums, drum_hat(0.35, rng), at, ring=True)
            if HATS[cfg["drums"]] and hit != "h":
                mix_into(drums, drum_hat(0.22, rng), at, ring=True)

    out = [0.0] * n
    gains = (cfg["lead_vol"], 0.26, 0.06 if cfg["arp"] else 0.0, 0.3 if cfg["drums"] != "brush"
             else 0.18)
    for i in range(n):
        out[i] = lead[i] * gains[0] + bass[i] * gains[1] + arp[i] * gains[2] + drums[i] * gains[3]
    # gentle low-pass, run twice round the ring so that the end joins the start
    a = 1.0 - math.exp(-TAU * 5500 / RATE)
    y = 0.0
    for i in range(n):          # first pass only settles the filter state
        y += a * (out[i] - y)
    for i in range(n):
        y += a * (out[i] - y)
        out[i] = y
    return normalise(out, 0.8), n / RATE, bpm


# ---------------------------------------------------------------------------------------------


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=None, help="assets folder (default: the repository's)")
    args = ap.parse_args()
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    assets = args.out or os.path.join(repo, "assets")
    index = {"sampleRate": RATE, "format": "Ogg Vorbis, mono (rendered as 16-bit PCM)",
             "paths": "relative to assets/", "sounds": {}, "music": {}}
    for name, maker, purpose, loop in SOUNDS:
        xs = maker()
        xs = normalise(xs, 0.8, rms=0.2)
        if not loop:
            xs = fade(xs)
        write_ogg(os.path.join(assets, "sounds", name + ".ogg"), xs)
        index["sounds"][name] = {"file": "sounds/%s.ogg" % name, "for": purpose, "loop": loop,
                                 "seconds": round(len(xs) / RATE, 3)}
    for name, cfg in TRACKS.items():
        xs, seconds, bpm = render_track(name, cfg)
        write_ogg(os.path.join(assets, "music", name + ".ogg"), xs)
        index["music"][name] = {"file": "music/%s.ogg" % name, "for": cfg["purpose"],
                                "loop": True, "seconds": round(seconds, 3), "bpm": bpm}
    with open(os.path.join(assets, "sounds", "sounds.json"), "w") as f:
        json.dump(index, f, indent=1)
        f.write("\n")
    print("wrote %d sounds and %d music loops to %s" % (len(SOUNDS), len(TRACKS), assets))


if __name__ == "__main__":
    main()
