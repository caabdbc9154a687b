#!/usr/bin/env python3
"""Draws every sprite of Nine Lives and writes assets/sprites/ with its manifests.

    python3 tools/art/make_art.py                 # writes assets/sprites/
    python3 tools/art/make_art.py --sheet out.png # also writes a contact sheet of everything

Drawn with Pillow (python3-pil, through draw.py); the output is the same on every run (fixed seeds,
fixed order).
Scale: 64 pixels per world unit. The cat stands about one unit tall; a ground tile is 64x64.
"""

import argparse
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from draw import (Canvas, Capsule, Circle, Ellipse, Mirrored, Poly, RRect,  # noqa: E402
                  RadialGrad, Union, arc_points, bezier, darker, draw_text, hex_colour,
                  lighter, mix, regular_poly, star_poly, stroke, vgrad, with_alpha)

PPU = 64  # pixels per world unit

# ---------------------------------------------------------------------------------------------
# The one palette. Every colour in the game's art comes from here (shades are derived from
# these with darker/lighter/mix).

PALETTE = {
    "ink": "2a2138",          # outlines and darkest details
    "white": "ffffff",
    "paper": "fff6e3",        # UI panels, speech bubbles
    "shadow": "1b1526",

    # fur
    "fur_blue": "8d9cc0", "fur_blue_dark": "6b7aa3",
    "fur_white": "f6f2ec", "fur_grey": "cfcbd6",
    "fur_cream": "ffe3b8",
    "fur_orange": "f29a3c", "fur_orange_dark": "c86a1e",
    "fur_brown": "8a5a3c", "fur_brown_light": "b98762",
    "fur_black": "34303f", "fur_black_sheen": "5d4f86",
    "fur_siam": "f1dfc2", "fur_siam_point": "5b3b2f",
    "stripe": "3a2a24",
    "pink": "ff9fb2", "nose": "e56a88", "mouth": "8e2340", "blush": "ff7f9c",

    # eyes
    "eye_green": "7ed957", "eye_amber": "ffc23a", "eye_blue": "63c5ff",
    "eye_venom": "a6ff3d",
    "venom": "7cf04a", "venom_dark": "3b9e2a",

    # materials
    "gold": "ffd23f", "gold_dark": "d9951a", "gold_light": "fff3a3",
    "silver": "dfe6ef", "silver_dark": "98a5b8",
    "bronze": "e39a5b", "bronze_dark": "a85e2c",
    "gem": "52d8ff", "gem_dark": "2f86d9",
    "red": "ec4a4a", "red_dark": "a82837", "blood": "c8203a",
    "green": "5fcf4f", "green_dark": "34963a",
    "yellow": "ffe066", "orange": "ff9a33",
    "blue": "4d8fe0", "blue_dark": "2f5fae",
    "purple": "9a6bd6",
    "metal": "b3bdcc", "metal_dark": "6f7b90", "metal_light": "e8eef6",
    "rust": "a35a3a",
    "wood": "c98d52", "wood_dark": "8f5a30", "wood_light": "e3b07a",
    "spark": "fff7a8", "spark_blue": "8ff3ff",
    "fire": "ffb53d", "fire_hot": "fff1a0", "fire_red": "f0502f", "smoke": "8e8799",
    "acid": "9cf04e", "acid_dark": "4ea632",

    # world 1: green meadow
    "sky1_top": "7cc8ff", "sky1_bottom": "d8f1ff",
    "grass": "6fcf45", "grass_dark": "3f9a2e", "grass_light": "a4e86a",
    "dirt": "a26d42", "dirt_dark": "7a4c2b", "dirt_light": "c48b5a",
    "hill_far": "a6dba0", "hill_mid": "7cc86a", "hill_near": "55ad4a",
    "stone": "9aa0ad", "stone_dark": "6d7382", "moss": "7fbf4a",
    "cloud": "ffffff", "sun": "fff07a",

    # world 2: desert canyon
    "sky2_top": "ff9f68", "sky2_bottom": "ffe2a6",
    "sand": "f3cd7d", "sand_dark": "d9a655", "sand_light": "ffe6ad",
    "rock": "cd7445", "rock_dark": "99492b", "rock_light": "e49a63",
    "mesa_far": "f0b88a", "mesa_mid": "de8f5e", "mesa_near": "b8643d",
    "cactus": "5aa65a", "cactus_dark": "3d7d44",

    # world 3: snowy night
    "sky3_top": "121a40", "sky3_bottom": "34487f",
    "snow": "f3f8ff", "snow_shade": "c3d3ef",
    "ice": "9fdcff", "ice_dark": "5aa6d9",
    "nightstone": "566c99", "nightstone_dark": "3a4a72", "nightstone_light": "7b91bf",
    "mount_far": "3f5289", "mount_mid": "2f3f70", "pine": "1f2b52",
    "moon": "fff8d8", "star": "fffbe6",

    # home
    "wall_upper": "f7d9a8", "wall_upper_stripe": "f0c98e",
    "wall_lower": "b9d8c8", "wall_lower_stripe": "a7ccb9",
    "floorboard": "b77a47", "floorboard_dark": "8c5731",
    "beam": "7d4a2a", "rug": "d9675f", "rug_light": "f08f7c",
    "window_sky": "a9ddff", "screen": "3a4f7a", "screen_glow": "8fe3ff",
    "fridge": "e9f1f6", "fridge_shade": "b8c7d3",
    "bed": "8a6fd1", "cushion": "f6b6d0",
}

P = {k: hex_colour(v) for k, v in PALETTE.items()}
INK = P["ink"]
OUT = 1.8  # outline width in pixels for 64-ppu sprites


def C(name, alpha=1.0):
    return with_alpha(P[name], alpha)


# ---------------------------------------------------------------------------------------------
# Registry of sprites (written at the end, in this order).

SPRITES = []       # (name, canvas, pivot, extra)
ANIMATIONS = {}    # name -> [sprite names]


def add(name, cv, pivot=(0.5, 0.5), **extra):
    SPRITES.append((name, cv, pivot, extra))
    return name


def toon(cv, shape, colour, ol=OUT, shade=0.8, shine=0.28, d=2.2, ink=INK):
    """The house style: ink outline, flat fill, a darker crescent bottom-right and a soft
    lighter crescent top-left."""
    if ol > 0:
        cv.fill(shape.grow(ol), ink)
    cv.fill(shape, colour)
    if shade:
        cv.fill(shape - shape.moved(-d, -d), darker(colour, shade))
    if shine:
        cv.fill(shape - shape.moved(d * 0.8, d * 0.8), lighter(colour, 0.55), shine)


def canvas_for(shapes, pad=3, fixed=None):
    """A canvas just large enough for the shapes (in their own space)."""
    if fixed:
        x0, y0, x1, y1 = fixed
    else:
        boxes = [s.bbox() for s in shapes]
        x0 = min(b[0] for b in boxes) - pad
        y0 = min(b[1] for b in boxes) - pad
        x1 = max(b[2] for b in boxes) + pad
        y1 = max(b[3] for b in boxes) + pad
    x0, y0 = math.floor(x0), math.floor(y0)
    x1, y1 = math.ceil(x1), math.ceil(y1)
    return Canvas(x1 - x0, y1 - y0, x0, y0)


def pivot_of(cv, x, y):
    """Pivot fractions [from the left, from the bottom] of a shape-space point."""
    return (round((x - cv.ox) / cv.w, 4), round(1.0 - (y - cv.oy) / cv.h, 4))


# =============================================================================================
# The cat. Drawn in "cat space": pixels, x right, y down, origin at the feet centre, facing
# right in three-quarter view. Each part is cut out on its own canvas; its pivot is its joint.

CHARACTERS = {
    # name: fur, light (muzzle, belly), pattern, eye colour, inner ear colour
    "Beta":    dict(fur="fur_blue", light="fur_white", pattern="socks", eye="eye_green",
                    inner="pink"),
    "Mocha":   dict(fur="fur_brown", light="fur_cream", pattern="plain", eye="eye_amber",
                    inner="pink"),
    "Snow":    dict(fur="fur_white", light="white", pattern="snow", eye="eye_blue",
                    inner="pink"),
    "Tiger":   dict(fur="fur_orange", light="fur_cream", pattern="stripes", eye="eye_green",
                    inner="pink"),
    "Calico":  dict(fur="fur_white", light="white", pattern="calico", eye="eye_amber",
                    inner="pink"),
    "Siamese": dict(fur="fur_siam", light="white", pattern="points", eye="eye_blue",
                    inner="fur_siam_point"),
    "Venom":   dict(fur="fur_black", light="fur_black", pattern="venom", eye="eye_venom",
                    inner="venom_dark"),
}

PARTS = ["Head", "HeadDead", "HeadJump", "LeftEar", "RightEar", "LeftArm", "RightArm",
         "LeftLeg", "RightLeg", "Body", "Tail"]

# Joints (pivots) in cat space and the drawing order of the parts (higher is in front).
JOINTS = {
    "Tail": (-10, -17), "LeftArm": (-6, -31), "LeftLeg": (-7, -15), "Body": (0, -16),
    "RightLeg": (6, -15), "RightArm": (8, -31), "LeftEar": (-9, -54), "RightEar": (13, -54),
    "Head": (3, -29), "HeadDead": (3, -29), "HeadJump": (3, -29),
}
ORDER = {"Tail": 0, "LeftArm": 1, "LeftLeg": 2, "Body": 3, "RightLeg": 4, "RightArm": 5,
         "LeftEar": 6, "RightEar": 7, "Head": 8, "HeadDead": 8, "HeadJump": 8}
HAT_ORDER = 9


class Skin:
    def __init__(self, name):
        cfg = CHARACTERS[name]
        self.name = name
        self.pattern = cfg["pattern"]
        self.fur = P[cfg["fur"]]
        self.light = P[cfg["light"]]
        self.eye = P[cfg["eye"]]
        self.inner = P[cfg["inner"]]
        pat = self.pattern
        self.mark = {"stripes": P["stripe"], "points": P["fur_siam_point"],
                     "venom": P["venom"], "calico": P["fur_orange"]}.get(pat, self.fur)
        self.mark2 = P["fur_black"] if pat == "calico" else self.mark
        # paws/feet and tail tip
        self.paw = {"socks": P["fur_white"], "points": P["fur_siam_point"],
                    "venom": P["fur_black"]}.get(pat, self.fur)
        self.tip = {"socks": P["fur_white"], "points": P["fur_siam_point"],
                    "venom": P["venom"], "calico": P["fur_black"],
                    "stripes": P["stripe"], "snow": P["fur_white"]}.get(pat, darker(self.fur, 0.85))
        self.shine = 0.45 if pat == "venom" else 0.3

    def shade_of(self, c):
        return 0.75 if self.pattern != "venom" else 0.7


def fur_part(cv, skin, shape, colour=None, back=False, ol=OUT):
    colour = colour or skin.fur
    if back:
        colour = darker(colour, 0.86)
    cv.fill(shape.grow(ol), INK)
    cv.fill(shape, colour)


def fur_shading(cv, skin, shape, back=False, d=2.0):
    base = darker(skin.fur, 0.86) if back else skin.fur
    cv.fill(shape - shape.moved(-d, -d), darker(base, 0.78), 0.55)
    sheen = P["fur_black_sheen"] if skin.pattern == "venom" else lighter(base, 0.6)
    cv.fill(shape - shape.moved(d * 0.7, d * 0.9), sheen, skin.shine)


def draw_leg(skin, side):
    back = side == "Left"
    if back:
        hip, ankle, foot = (-7, -15), (-8, -5), (-5.5, -3.6)
    else:
        hip, ankle, foot = (6, -15), (7, -5), (9.5, -3.6)
    leg = Capsule(hip, ankle, 4.8)
    paw = Ellipse(foot[0], foot[1], 6.4, 3.8)
    whole = leg | paw
    cv = canvas_for([whole.grow(OUT)], pad=2)
    fur_part(cv, skin, whole, back=back)
    paw_zone = whole & RRect(-30, -8.0, 30, 5)
    if skin.pattern in ("socks", "points", "venom"):
        c = darker(skin.paw, 0.86) if back else skin.paw
        cv.fill(paw_zone, c)
    if skin.pattern == "stripes":
        for yy in (-12.5, -9.0):
            cv.fill(whole & Capsule((hip[0] - 8, yy + 1), (hip[0] + 8, yy - 1), 1.1), skin.mark)
    if skin.pattern == "calico" and not back:
        cv.fill(whole & Circle(hip[0] + 2, hip[1] + 1, 5.5), skin.mark)
    if skin.pattern == "venom":
        cv.fill(whole & Capsule((foot[0] - 7, -7.2), (foot[0] + 7, -7.2), 0.9), P["venom"])
    fur_shading(cv, skin, whole, back)
    # toes
    for dx in (1.8, 4.3):
        cv.fill(Capsule((foot[0] + dx, foot[1] + 0.8), (foot[0] + dx - 0.4, foot[1] + 3.3), 0.5),
                INK, 0.8)
    return cv, pivot_of(cv, *hip)


def draw_arm(skin, side):
    back = side == "Left"
    if back:
        shoulder, hand = (-6, -31), (-10.5, -21)
    else:
        shoulder, hand = (8, -31), (13, -21)
    arm = Capsule(shoulder, hand, 3.9)
    paw = Circle(hand[0] + (0.5 if not back else -0.3), hand[1] + 0.6, 4.3)
    whole = arm | paw
    cv = canvas_for([whole.grow(OUT)], pad=2)
    fur_part(cv, skin, whole, back=back)
    if skin.pattern in ("socks", "points"):
        c = darker(skin.paw, 0.86) if back else skin.paw
        cv.fill(whole & Circle(paw.cx, paw.cy + 0.5, 4.6), c)
    if skin.pattern == "stripes":
        for t in (0.35, 0.62):
            px = shoulder[0] + (hand[0] - shoulder[0]) * t
            py = shoulder[1] + (hand[1] - shoulder[1]) * t
            cv.fill(whole & Capsule((px - 6, py - 1.2), (px + 6, py + 1.2), 1.0), skin.mark)
    if skin.pattern == "calico" and back:
        cv.fill(whole & Circle(shoulder[0], shoulder[1] + 2, 5), skin.mark2)
    if skin.pattern == "venom":
        cv.fill(whole & Circle(paw.cx, paw.cy + 2.5, 3.0), P["venom"], 0.9)
    fur_shading(cv, skin, whole, back, d=1.6)
    cv.fill(Capsule((paw.cx + 1.0, paw.cy + 1.0), (paw.cx + 1.6, paw.cy + 3.4), 0.45), INK, 0.7)
    return cv, pivot_of(cv, *shoulder)


def body_shape():
    return Ellipse(0, -22, 13.5, 11.5) | Ellipse(0.5, -29.5, 10, 8)


def draw_body(skin):
    body = body_shape()
    cv = canvas_for([body.grow(OUT)], pad=2)
    fur_part(cv, skin, body)
    pat = skin.pattern
    if pat != "venom" and pat != "snow" and pat != "calico":
        cv.fill(body & Ellipse(5.0, -22.5, 7.5, 9.5, -8), skin.light)
    if pat == "snow":
        cv.fill(body & Ellipse(5.0, -22.5, 7.5, 9.5, -8), P["white"])
    if pat == "stripes":
        for x in (-9, -4.5, 0):
            pts = bezier((x - 2, -37), (x - 4.5, -28), (x + 1, -20), n=10)
            cv.fill(body & stroke(pts, [1.7] * 5 + [1.3] * 6) - Ellipse(5.0, -22.5, 7.5, 9.5, -8),
                    skin.mark)
    if pat == "calico":
        cv.fill(body & Ellipse(-7, -27, 8, 7, 20), P["fur_orange"])
        cv.fill(body & Ellipse(3, -16, 6.5, 4.5, -10), P["fur_black"])
    if pat == "points":
        cv.fill(body & Ellipse(-9, -28, 8, 10), darker(skin.fur, 0.88), 0.7)
    if pat == "venom":
        # two zig-zag marks down the back
        pts = [(-10, -35), (-6.5, -30), (-10, -26), (-6, -21), (-9, -16)]
        cv.fill(body & stroke(pts, 1.1), P["venom"])
    fur_shading(cv, skin, body, d=2.4)
    return cv, pivot_of(cv, *JOINTS["Body"])


def draw_tail(skin):
    pts = bezier((-10, -17), (-24, -15), (-31, -28), (-24, -42), n=18)
    radii = [4.2 - 1.2 * i / 18 for i in range(19)]
    tail = stroke(pts, radii)
    cv = canvas_for([tail.grow(OUT)], pad=2)
    fur_part(cv, skin, tail)
    tip = tail & stroke(pts[15:], 6)
    pat = skin.pattern
    if pat == "stripes":
        for i in (5, 9, 13):
            x, y = pts[i]
            nx, ny = pts[i + 1][0] - pts[i - 1][0], pts[i + 1][1] - pts[i - 1][1]
            L = math.hypot(nx, ny)
            px, py = -ny / L * 6, nx / L * 6
            cv.fill(tail & Capsule((x - px, y - py), (x + px, y + py), 1.4), skin.mark)
    if pat == "calico":
        cv.fill(tail & stroke(pts[3:10], 6), P["fur_orange"])
    if pat == "venom":
        cv.fill(tip, P["venom"])
    elif pat in ("socks", "points", "calico", "stripes"):
        cv.fill(tail & stroke(pts[13:], 6), skin.tip)
    fur_shading(cv, skin, tail, d=1.6)
    return cv, pivot_of(cv, *JOINTS["Tail"])


def ear_points(side):
    if side == "Left":
        return [(-15.5, -50), (-4.5, -55.5), (-13, -64.5)]
    return [(8, -55.5), (19, -50.5), (16.5, -64.5)]


def draw_ear(skin, side):
    tri = Poly(ear_points(side))
    ear = tri.grow(2.0)
    cv = canvas_for([ear.grow(OUT)], pad=2)
    colour = skin.fur
    if skin.pattern == "points":
        colour = P["fur_siam_point"]
    if skin.pattern == "calico":
        colour = P["fur_orange"] if side == "Left" else P["fur_black"]
    back = side == "Left"
    cv.fill(ear.grow(OUT), INK)
    cv.fill(ear, darker(colour, 0.9) if back else colour)
    cx = sum(p[0] for p in ear_points(side)) / 3
    cy = sum(p[1] for p in ear_points(side)) / 3
    inner = Poly([(cx + (x - cx) * 0.55, cy + (y - cy) * 0.55 + 1.0) for x, y in ear_points(side)])
    cv.fill(inner.grow(1.0), skin.inner, 0.9)
    if skin.pattern == "stripes":
        cv.fill(ear & Capsule((cx - 5, cy - 6), (cx + 5, cy - 6), 1.0), skin.mark, 0.8)
    return cv, pivot_of(cv, *JOINTS[side + "Ear"])


def head_shape():
    return Ellipse(3, -44, 19.5, 15.5) | Ellipse(3, -38.5, 18, 10.5)


EYES = [((1.5, -45.5), 3.9, 4.9), ((16.0, -45.5), 3.1, 4.6)]  # (centre, rx, ry): near, far
NOSE = (11.5, -39.6)


def draw_eye(cv, skin, centre, rx, ry, look=(0.6, 0.0)):
    cx, cy = centre
    cv.fill(Ellipse(cx, cy, rx + 1.0, ry + 1.0), INK)
    cv.fill(Ellipse(cx, cy, rx, ry), skin.eye)
    cv.fill(Ellipse(cx, cy + ry * 0.35, rx, ry * 0.7) & Ellipse(cx, cy, rx, ry),
            darker(skin.eye, 0.8), 0.6)
    if skin.pattern == "venom":
        cv.fill(Ellipse(cx + look[0], cy + look[1], rx * 0.28, ry * 0.85), INK)
    else:
        cv.fill(Ellipse(cx + look[0], cy + look[1], rx * 0.55, ry * 0.7), INK)
    cv.fill(Circle(cx - rx * 0.3 + look[0] * 0.5, cy - ry * 0.38 + look[1] * 0.5, 1.35), P["white"])
    cv.fill(Circle(cx + rx * 0.35, cy + ry * 0.35, 0.7), P["white"], 0.8)


def draw_head(skin, kind):
    head = head_shape()
    whisk = []
    for (a, b) in (((-3, -38.5), (-14, -40.5)), ((-3, -36.5), (-13, -35)),
                   ((21, -38.5), (26.5, -40)), ((21, -36.6), (26, -35.5))):
        whisk.append(Capsule(a, b, 0.45))
    cv = canvas_for([head.grow(OUT)] + whisk, pad=2)
    fur_part(cv, skin, head)
    pat = skin.pattern
    muzzle = Ellipse(NOSE[0] - 2.2, -36.5, 6.2, 4.6) | Ellipse(NOSE[0] + 2.6, -36.5, 5.4, 4.4)
    if pat == "stripes":
        for x, L in ((-1.0, 6), (3.5, 7.5), (8, 6)):
            cv.fill(head & stroke([(x, -60), (x + 0.3, -60 + L)], [1.7, 0.9]), skin.mark)
        for y in (-42.5, -39.5):
            cv.fill(head & stroke([(-18, y), (-11, y + 0.8)], [1.5, 0.7]), skin.mark)
    if pat == "calico":
        cv.fill(head & Ellipse(-9, -52, 12, 9.5, 15), P["fur_orange"])
        cv.fill(head & Ellipse(19, -51, 7.5, 8, -10), P["fur_black"])
    if pat == "points":
        pt = P["fur_siam_point"]
        cv.fill(head & Ellipse(8.5, -41.5, 13.5, 11),
                RadialGrad((8.5, -40.5), 13, [(0, with_alpha(pt, 0.9)), (0.55, with_alpha(pt, 0.8)),
                                              (1, with_alpha(pt, 0.0))], sy=0.85))
    if pat == "socks":
        cv.fill(head & (muzzle.grow(1.2) | Ellipse(9.5, -33, 8, 4)), skin.light)
        cv.fill(head & Poly([(8.8, -38), (10.2, -38), (9.9, -49), (9.3, -49.5)]).grow(0.9),
                skin.light)
    elif pat == "venom":
        cv.fill(head & stroke([(1, -58.5), (4.5, -54), (6, -58.5), (9.5, -54), (11, -58.5)], 0.9),
                P["venom"])
    elif pat != "points":
        cv.fill(head & muzzle, skin.light if pat != "snow" else P["white"])
    fur_shading(cv, skin, head, d=2.4)
    # blush
    if pat != "venom":
        cv.fill(head & Ellipse(-5.5, -38.5, 3.6, 2.2), P["blush"], 0.45)
        cv.fill(head & Ellipse(19.5, -38.5, 2.4, 2.0), P["blush"], 0.45)
    # eyes
    if kind == "dead":
        for (cx, cy), rx, ry in EYES:
            s = 2.6 if rx > 3.5 else 2.2
            cv.fill(Capsule((cx - s, cy - s), (cx + s, cy + s), 0.95), INK)
            cv.fill(Capsule((cx - s, cy + s), (cx + s, cy - s), 0.95), INK)
    else:
        look = (0.6, -1.0) if kind == "jump" else (0.6, 0.0)
        for c, rx, ry in EYES:
            draw_eye(cv, skin, c, rx, ry, look)
    # nose
    nx, ny = NOSE
    nose = Poly([(nx - 2.0, ny - 1.0), (nx + 2.0, ny - 1.0), (nx, ny + 1.2)]).grow(0.8)
    cv.fill(nose.grow(0.7), INK)
    cv.fill(nose, P["nose"] if pat != "venom" else P["venom_dark"])
    # mouth
    if kind == "idle":
        cv.fill(stroke(arc_points(nx - 1.7, ny + 1.6, 1.7, 1.4, 0, 160, 8), 0.55), INK)
        cv.fill(stroke(arc_points(nx + 1.7, ny + 1.6, 1.7, 1.4, 20, 180, 8), 0.55), INK)
        if pat == "venom":
            for fx in (nx - 2.4, nx + 2.4):
                cv.fill(Poly([(fx - 0.9, ny + 2.2), (fx + 0.9, ny + 2.2), (fx, ny + 4.6)]),
                        P["white"])
    elif kind == "jump":
        mouth = Ellipse(nx, ny + 4.4, 3.4, 3.2)
        cv.fill(mouth.grow(0.9), INK)
        cv.fill(mouth, P["mouth"])
        cv.fill(mouth & Ellipse(nx + 0.3, ny + 7.0, 2.6, 1.9), P["pink"])
        if pat == "venom":
            for fx in (nx - 1.7, nx + 1.7):
                cv.fill(Poly([(fx - 0.8, ny + 1.6), (fx + 0.8, ny + 1.6), (fx, ny + 3.8)]),
                        P["white"])
    else:  # dead: wobbly mouth, tongue out
        cv.fill(stroke([(nx - 3.5, ny + 3.0), (nx - 1.5, ny + 2.2), (nx + 0.5, ny + 3.0),
                        (nx + 2.5, ny + 2.2)], 0.55), INK)
        tongue = Capsule((nx + 0.8, ny + 3.3), (nx + 1.6, ny + 5.2), 1.4)
        cv.fill(tongue.grow(0.7), INK)
        cv.fill(tongue, P["pink"])
    for w in whisk:
        cv.fill(w, INK, 0.75)
    return cv, pivot_of(cv, *JOINTS["Head"])


def draw_hat():
    """A small top hat; its canvas reaches down to the head pivot so that placing the hat's
    pivot on the head's pivot puts it on the head."""
    hx, hy = JOINTS["Head"]
    cv = canvas_for([], fixed=(hx - 16, -80, hx + 18, hy))
    brim = Ellipse(6, -58.5, 11.5, 3.0, -8)
    crown = Poly([(-1.5, -59), (12.5, -61), (11.5, -75), (0.5, -73.5)]).grow(1.2)
    cv.fill(crown.grow(OUT) | brim.grow(OUT), INK)
    cv.fill(brim, P["purple"])
    cv.fill(crown, P["purple"])
    cv.fill(crown & Poly([(-4, -58), (16, -61), (16, -65), (-4, -62)]), P["gold"])
    cv.fill(crown - crown.moved(-2, -2), darker(P["purple"], 0.75), 0.7)
    cv.fill(crown - crown.moved(1.5, 1.5), lighter(P["purple"], 0.5), 0.4)
    cv.fill(Circle(3, -69.5, 1.3), P["white"], 0.6)
    return cv, pivot_of(cv, hx, hy)


def make_cats():
    rig = {"pixelsPerUnit": PPU,
           "origin": "feet centre; offsets in world units, x right, y up",
           "note": "place each part so that its sprite pivot lies at its offset; higher order "
                   "is drawn in front; the three heads share one place, one is shown at a time",
           "sprites": "cat/<Character>/<Part>",
           "characters": list(CHARACTERS),
           "parts": {}}
    for part in PARTS:
        jx, jy = JOINTS[part]
        rig["parts"][part] = {"offset": [round(jx / PPU, 5), round(-jy / PPU, 5)],
                              "order": ORDER[part]}
    rig["accessory"] = {"sprite": "cat/accessory_hat", "parent": "Head", "offset": [0, 0],
                        "order": HAT_ORDER}
    for name in CHARACTERS:
        skin = Skin(name)
        for part in PARTS:
            if part.startswith("Head"):
                kind = {"Head": "idle", "HeadDead": "dead", "HeadJump": "jump"}[part]
                cv, piv = draw_head(skin, kind)
            elif part.endswith("Ear"):
                cv, piv = draw_ear(skin, part[:-3])
            elif part.endswith("Arm"):
                cv, piv = draw_arm(skin, part[:-3])
            elif part.endswith("Leg"):
                cv, piv = draw_leg(skin, part[:-3])
            elif part == "Body":
                cv, piv = draw_body(skin)
            else:
                cv, piv = draw_tail(skin)
            add("cat/%s/%s" % (name, part), cv, piv)
    cv, piv = draw_hat()
    add("cat/accessory_hat", cv, piv)
    return rig


def assemble_cat(name, head="Head", hat=False, scale_sprites=None):
    """The figure built from its parts exactly as the rig says (for the contact sheet)."""
    lookup = {n: (cv, piv) for n, cv, piv, _ in SPRITES}
    cv = Canvas(96, 96)
    fx, fy = 48, 86  # feet centre on this canvas
    parts = [p for p in PARTS if not p.startswith("Head") or p == head]
    parts.sort(key=lambda p: ORDER[p])
    items = [(lookup["cat/%s/%s" % (name, p)], JOINTS[p]) for p in parts]
    if hat:
        items.append((lookup["cat/accessory_hat"], JOINTS["Head"]))
    for (src, piv), (jx, jy) in items:
        px = fx + jx - piv[0] * src.w
        py = fy + jy - (1 - piv[1]) * src.h
        cv.blit(src, int(round(px)), int(round(py)))
    return cv


# =============================================================================================
# Level tiles: three worlds. Ground tiles repeat seamlessly left to right (and the fill also
# top to bottom), so every detail is drawn again one tile to each side.

WORLDS = {
    "world1": dict(top="grass", top_dark="grass_dark", top_light="grass_light",
                   fill="dirt", fill_dark="dirt_dark", fill_light="dirt_light",
                   brick="stone", brick_dark="stone_dark", brick_cap="moss", style="grass"),
    "world2": dict(top="sand", top_dark="sand_dark", top_light="sand_light",
                   fill="rock", fill_dark="rock_dark", fill_light="rock_light",
                   brick="sand_dark", brick_dark="rock", brick_cap="sand_light", style="sand"),
    "world3": dict(top="snow", top_dark="snow_shade", top_light="white",
                   fill="nightstone", fill_dark="nightstone_dark", fill_light="nightstone_light",
                   brick="nightstone_light", brick_dark="nightstone_dark", brick_cap="snow",
                   style="snow"),
}

T = 64  # tile size in pixels


def wrapped(shape, dx=(-T, 0, T), dy=(0,)):
    return Union([shape.moved(x, y) for x in dx for y in dy])


def fill_texture(cv, w, region, seed):
    """Ground fill: base colour, strata or pebbles. region: the shape to paint within."""
    rng = random.Random(seed)
    cv.fill(region, P[w["fill"]])
    if w["style"] == "sand":
        for y, c in ((14, "fill_light"), (34, "fill_dark"), (52, "fill_light")):
            band = Poly([(-T, y), (2 * T, y - 3), (2 * T, y + 5), (-T, y + 7)])
            cv.fill(region & band, P[w[c]], 0.45)
    for i in range(9):
        x, y = rng.uniform(0, T), rng.uniform(0, T)
        rx, ry = rng.uniform(2.0, 4.5), rng.uniform(1.5, 3.0)
        c = P[w["fill_dark"]] if i % 3 else P[w["fill_light"]]
        peb = wrapped(Ellipse(x, y, rx, ry, rng.uniform(-20, 20)), dy=(-T, 0, T))
        cv.fill(region & peb, c, 0.8)
        cv.fill(region & peb.moved(-0.8, -0.8) & peb, lighter(c, 0.25), 0.5)
    if w["style"] == "snow":
        for i in range(5):
            x, y = rng.uniform(0, T), rng.uniform(0, T)
            cv.fill(region & wrapped(regular_poly(x, y, 2.2, 4, 45), dy=(-T, 0, T)),
                    P["ice"], 0.7)


def top_layer(cv, w, solid, top_y=4.0, band=16.0):
    """The grass/sand/snow layer along the top of a ground shape."""
    style = w["style"]
    bumps = []
    for k in range(-1, 6):
        x = 8 + 16 * k
        if style == "snow":
            bumps.append(Ellipse(x, top_y + band - 1, 7.5, 5.5))
            if k % 2 == 0:
                bumps.append(Capsule((x + 3, top_y + band), (x + 3.5, top_y + band + 6), 2.2))
        elif style == "sand":
            bumps.append(Ellipse(x * 2 + 8, top_y + band - 2, 17, 3.5))
        else:
            bumps.append(Circle(x, top_y + band - 2, 6.5))
    layer = (RRect(-T, top_y - 10, 2 * T, top_y + band - 2) | Union(bumps)) & solid
    cv.fill(layer.grow(1.2) & solid, P[w["top_dark"]])
    cv.fill(layer, P[w["top"]])
    cv.fill(layer & RRect(-T, top_y - 10, 2 * T, top_y + 3.5), P[w["top_light"]], 0.7)
    if style == "grass":
        for k in range(-1, 9):
            x = 4 + 8 * k
            cv.fill(solid & Poly([(x - 2, top_y + 6), (x + 1.5, top_y + 1.5), (x + 2, top_y + 6)]),
                    P["grass_light"])
        for x in (13, 45):
            cv.fill(solid & wrapped(Circle(x, top_y + 8, 1.6)), P["yellow"])
    elif style == "sand":
        for x in (10, 38):
            cv.fill(solid & wrapped(stroke(arc_points(x + 8, top_y + 10, 8, 2.5, 200, 340, 8),
                                           0.8)), P[w["top_dark"]], 0.8)
    else:
        for x in (12, 40, 56):
            cv.fill(solid & wrapped(Circle(x, top_y + 5, 1.1)), P["ice"], 0.9)


def tile_ground_fill(w, seed):
    cv = Canvas(T, T)
    fill_texture(cv, w, RRect(0, 0, T, T), seed)
    return cv


def tile_ground_top(w, seed):
    cv = Canvas(T, T)
    solid = RRect(-T, 3, 2 * T, 2 * T)
    cv.fill(solid.grow(2), INK)
    fill_texture(cv, w, solid, seed)
    top_layer(cv, w, solid)
    return cv


def tile_ground_left(w, seed, right=False):
    """Ground top ending at the left (or right) side. The texture is not mirrored, so the tile
    still joins its inner neighbour seamlessly."""
    side = (lambda s: Mirrored(s, T / 2)) if right else (lambda s: s)
    inward = -2.5 if right else 2.5
    cv = Canvas(T, T)
    solid = side(RRect(4, 3, 3 * T, 3 * T, 12))
    cv.fill(solid.grow(2), INK)
    fill_texture(cv, w, solid, seed)
    top_layer(cv, w, solid)
    # the side of the top layer curls down the edge a little
    cv.fill(solid & side(RRect(4, 3, 10, 26, 3)), P[w["top"]], 0.9)
    cv.fill(solid - solid.moved(inward, 0), darker(P[w["fill"]], 0.7), 0.5)
    return cv


def tile_ground_fill_left(w, seed, right=False):
    """The fill under a side edge: the same side line, carried on down."""
    side = (lambda s: Mirrored(s, T / 2)) if right else (lambda s: s)
    inward = -2.5 if right else 2.5
    cv = Canvas(T, T)
    solid = side(RRect(4, -T, 3 * T, 3 * T))
    cv.fill(solid.grow(2), INK)
    fill_texture(cv, w, solid, seed)
    cv.fill(solid - solid.moved(inward, 0), darker(P[w["fill"]], 0.7), 0.5)
    return cv


def tile_platform(w, seed):
    cv = Canvas(T, T // 2)
    solid = RRect(3, 4, 61, 28, 9)
    cv.fill(solid.grow(2), INK)
    fill_texture(cv, w, solid, seed)
    top_layer(cv, w, solid, top_y=4.0, band=10.0)
    cv.fill(solid - solid.moved(-2.5, -2.5), darker(P[w["fill"]], 0.75), 0.8)
    return cv


def tile_ramp(w, seed):
    cv = Canvas(T, T)
    solid = Poly([(-2, T + 2), (T + 2, -2), (T + 2, T + 2)])
    cv.fill(solid.grow(2), INK)
    fill_texture(cv, w, solid, seed)
    band = Poly([(-10, T + 2), (T + 2, -10), (T + 2, 12), (12, T + 2)]) & solid
    cv.fill(band.grow(1.2) & solid, P[w["top_dark"]])
    cv.fill(band, P[w["top"]])
    cv.fill(band & Poly([(-10, T + 2), (T + 2, -10), (T + 2, -4), (-4, T + 2)]),
            P[w["top_light"]], 0.7)
    if w["style"] == "grass":
        for k in range(1, 8):
            x = 8 * k
            y = T - x
            cv.fill(solid & Poly([(x - 1, y + 6), (x + 2.5, y + 1.0), (x + 3.5, y + 5)]),
                    P["grass_light"])
    return cv


def tile_wall(w, seed):
    rng = random.Random(seed)
    cv = Canvas(T, T)
    cv.fill(RRect(0, 0, T, T), P[w["brick_dark"]])
    for row in range(4):
        y0 = row * 16
        off = 0 if row % 2 == 0 else 16
        for k in range(-1, 3):
            x0 = off + 32 * k
            brick = RRect(x0 + 1.5, y0 + 1.5, x0 + 30.5, y0 + 14.5, 3)
            c = mix(P[w["brick"]], P[w["brick_dark"]], rng.uniform(0.0, 0.2))
            cv.fill(brick, c)
            cv.fill(brick - brick.moved(-1.5, -1.5), darker(c, 0.82))
            cv.fill(brick - brick.moved(1.2, 1.2), lighter(c, 0.4), 0.6)
    if w["style"] == "grass":
        for x, y in ((10, 2), (44, 34), (26, 50)):
            cv.fill(wrapped(Ellipse(x, y, 6, 3)) | wrapped(Circle(x + 3, y + 2, 2.5)),
                    P["moss"], 0.9)
    elif w["style"] == "snow":
        for x, y in ((8, 17), (40, 33), (24, 49)):
            cv.fill(wrapped(Ellipse(x, y, 7, 2.2)), P["snow"], 0.9)
            cv.fill(wrapped(Capsule((x + 2, y + 1), (x + 2, y + 5), 1.0)), P["ice"], 0.9)
    return cv


def make_tiles():
    for i, (world, w) in enumerate(WORLDS.items()):
        seed = 100 + i
        add("%s/ground_top" % world, tile_ground_top(w, seed))
        add("%s/ground_fill" % world, tile_ground_fill(w, seed))
        add("%s/ground_left" % world, tile_ground_left(w, seed))
        add("%s/ground_right" % world, tile_ground_left(w, seed, right=True))
        add("%s/ground_fill_left" % world, tile_ground_fill_left(w, seed))
        add("%s/ground_fill_right" % world, tile_ground_fill_left(w, seed, right=True))
        add("%s/platform" % world, tile_platform(w, seed))
        add("%s/ramp" % world, tile_ramp(w, seed))
        add("%s/wall" % world, tile_wall(w, seed + 10))


# =============================================================================================
# Backgrounds, 1280x720: sky and layered silhouettes, no outlines (the play field keeps them).

BW, BH = 1280, 720


def ridge_line(base, parts, seed):
    """A hill line: base height plus a sum of sines. Each frequency is rounded to a whole
    number of waves across the picture's width, so the line joins itself at the edges and a
    layer repeats side by side without a seam."""
    rng = random.Random(seed)
    waves = [(rng.uniform(0, 6.28), 2 * math.pi * max(1, round(f * BW / (2 * math.pi))) / BW, a)
             for f, a in parts]
    return lambda x: base + sum(a * math.sin(ph + x * f) for ph, f, a in waves)


def ridge(base, parts, seed, x0=-20, x1=BW + 20, step=10, bottom=BH + 10):
    """The polygon under a hill line."""
    line = ridge_line(base, parts, seed)
    pts = [(x, line(x)) for x in range(x0, x1 + 1, step)]
    return Poly(pts + [(x1, bottom), (x0, bottom)])


def wrap_fill(cv, shape, colour, alpha=1.0):
    """Fills a shape and its copies one width to either side: what leaves a layer on one edge
    comes back on the other, so the layer tiles."""
    for dx in (-BW, 0, BW):
        cv.fill(shape.moved(dx, 0) if dx else shape, colour, alpha)


def cloud(cx, cy, s):
    return Union([Circle(cx - 30 * s, cy + 6 * s, 22 * s), Circle(cx, cy - 8 * s, 30 * s),
                  Circle(cx + 32 * s, cy + 4 * s, 24 * s), RRect(cx - 52 * s, cy + 4 * s,
                                                             cx + 56 * s, cy + 28 * s, 12 * s)])


def tree(cx, ground, s, leaf, trunk):
    return [(RRect(cx - 5 * s, ground - 40 * s, cx + 5 * s, ground + 4, 3 * s), trunk),
            (Circle(cx, ground - 52 * s, 24 * s) | Circle(cx - 16 * s, ground - 40 * s, 16 * s)
             | Circle(cx + 16 * s, ground - 40 * s, 16 * s), leaf)]


# Each world's backdrop is three pictures: the sky, fixed to the view (bg/worldN), and two
# layers that tile sideways and scroll slower than the play field, the far one slowest
# (bg/worldN_far, bg/worldN_near). The names a player reads for the worlds match what they show.
WORLD_NAMES = {"world1": "Meadow", "world2": "Canyon", "world3": "Snowfields"}


def sky_world1():
    cv = Canvas(BW, BH)
    cv.fill(RRect(0, 0, BW, BH), vgrad(0, BH * 0.75, [(0, P["sky1_top"]), (1, P["sky1_bottom"])]))
    cv.fill(Circle(1040, 130, 150), RadialGrad((1040, 130), 150, [
        (0, C("sun", 0.6)), (1, C("sun", 0.0))]))
    cv.fill(Circle(1040, 130, 56), P["sun"])
    for cx, cy, s in ((180, 120, 1.2), (520, 80, 0.8), (760, 170, 1.0), (1200, 260, 0.7)):
        c = cloud(cx, cy, s)
        cv.fill(c, C("cloud", 0.95))
        cv.fill(c - c.moved(0, -8 * s), mix(P["cloud"], P["sky1_top"], 0.25), 0.8)
    return cv


def far_world1():
    cv = Canvas(BW, BH)
    far_line = ridge_line(400, [(0.004, 40), (0.011, 18)], 1)
    cv.fill(ridge(400, [(0.004, 40), (0.011, 18)], 1), P["hill_far"])
    for x, s in ((90, 0.8), (150, 0.6), (640, 0.9), (1000, 0.7), (1190, 0.85)):
        for shp, col in tree(x, far_line(x) + 6, s, mix(P["hill_far"], P["grass_dark"], 0.35),
                             mix(P["dirt"], P["hill_far"], 0.3)):
            wrap_fill(cv, shp, col)
    return cv


def near_world1():
    cv = Canvas(BW, BH)
    mid_line = ridge_line(480, [(0.005, 35), (0.013, 14)], 2)
    cv.fill(ridge(480, [(0.005, 35), (0.013, 14)], 2), P["hill_mid"])
    for x, s in ((300, 1.0), (380, 0.75), (860, 1.1), (1250, 0.9)):
        for shp, col in tree(x, mid_line(x) + 8, s, mix(P["hill_mid"], P["grass_dark"], 0.45),
                             P["dirt_dark"]):
            wrap_fill(cv, shp, col)
    near = ridge(590, [(0.006, 30), (0.017, 10)], 3)
    cv.fill(near, P["hill_near"])
    cv.fill(near - near.moved(0, 10), lighter(P["hill_near"], 0.25))
    rng = random.Random(7)
    for i in range(40):
        x, y = rng.uniform(0, BW), rng.uniform(640, 710)
        col = (P["white"], P["yellow"], P["pink"])[i % 3]
        wrap_fill(cv, Circle(x, y, rng.uniform(2, 3.5)), col, 0.9)
    return cv


def mesa(x0, x1, top, bottom, lean=30):
    return Poly([(x0, bottom), (x0 + lean, top + 12), (x0 + lean + 14, top), (x1 - lean - 14, top),
                 (x1 - lean, top + 12), (x1, bottom)])


def cactus(cx, ground, s):
    return Union([RRect(cx - 8 * s, ground - 90 * s, cx + 8 * s, ground + 4, 8 * s),
                  RRect(cx - 30 * s, ground - 62 * s, cx - 20 * s, ground - 30 * s, 5 * s),
                  RRect(cx - 30 * s, ground - 38 * s, cx, ground - 28 * s, 5 * s),
                  RRect(cx + 20 * s, ground - 74 * s, cx + 30 * s, ground - 40 * s, 5 * s),
                  RRect(cx, ground - 50 * s, cx + 30 * s, ground - 40 * s, 5 * s)])


def sky_world2():
    cv = Canvas(BW, BH)
    cv.fill(RRect(0, 0, BW, BH), vgrad(0, BH * 0.7, [(0, P["sky2_top"]), (1, P["sky2_bottom"])]))
    cv.fill(Circle(300, 300, 220), RadialGrad((300, 300), 220, [
        (0, C("sun", 0.7)), (1, C("sun", 0.0))]))
    cv.fill(Circle(300, 300, 80), P["sun"])
    for cx, cy, s in ((900, 110, 0.9), (1150, 190, 0.6)):
        cv.fill(cloud(cx, cy, s), mix(P["cloud"], P["sky2_bottom"], 0.4), 0.7)
    return cv


def far_world2():
    cv = Canvas(BW, BH)
    for x0, x1, top in ((-40, 360, 330), (520, 900, 300), (980, 1240, 350)):
        wrap_fill(cv, mesa(x0, x1, top, BH), P["mesa_far"])
    return cv


def near_world2():
    cv = Canvas(BW, BH)
    mids = [mesa(-80, 260, 400, BH, 40), mesa(700, 1100, 380, BH, 50)]
    for m in mids:
        wrap_fill(cv, m, P["mesa_mid"])
        for k in range(3):
            wrap_fill(cv, m & RRect(-200, 430 + 40 * k, 1500, 442 + 40 * k),
                      darker(P["mesa_mid"], 0.9), 0.8)
    dunes = ridge(590, [(0.004, 26), (0.01, 10)], 5)
    cv.fill(dunes, P["mesa_near"])
    for cx, s in ((450, 1.0), (1180, 0.8)):
        c = cactus(cx, 600, s)
        wrap_fill(cv, c, P["cactus_dark"])
        wrap_fill(cv, c - c.moved(4, 0), P["cactus"])
    sand = ridge(650, [(0.005, 14), (0.02, 4)], 6)
    cv.fill(sand, P["sand_dark"])
    cv.fill(sand - sand.moved(0, 8), P["sand"])
    return cv


def pine(cx, ground, s):
    tiers = []
    for k in range(3):
        y = ground - 30 * s - k * 34 * s
        hw = (46 - k * 11) * s
        tiers.append(Poly([(cx - hw, y), (cx, y - 52 * s), (cx + hw, y)]))
    return Union(tiers + [RRect(cx - 6 * s, ground - 34 * s, cx + 6 * s, ground + 4)])


def sky_world3():
    cv = Canvas(BW, BH)
    cv.fill(RRect(0, 0, BW, BH), vgrad(0, BH * 0.8, [(0, P["sky3_top"]), (1, P["sky3_bottom"])]))
    rng = random.Random(33)
    for i in range(110):
        x, y = rng.uniform(0, BW), rng.uniform(0, 420)
        r = rng.uniform(0.8, 2.0)
        cv.fill(Circle(x, y, r), P["star"], rng.uniform(0.5, 1.0))
        if i % 12 == 0:
            cv.fill(star_poly(x, y, 7, 1.4, 4, -90), P["star"], 0.8)
    cv.fill(Circle(1010, 140, 140), RadialGrad((1010, 140), 140, [
        (0, C("moon", 0.35)), (1, C("moon", 0.0))]))
    moon = Circle(1010, 140, 58) - Circle(1040, 120, 50)
    cv.fill(moon, P["moon"])
    return cv


def far_world3():
    cv = Canvas(BW, BH)
    # The peaks' line starts and ends at the same height, so copies side by side meet.
    far = Poly([(0, BH), (0, 360), (120, 300), (260, 400), (420, 250), (600, 390), (760, 280),
                (920, 410), (1080, 300), (BW, 360), (BW, BH)])
    caps = Poly([(70, 345), (120, 300), (170, 340), (140, 350)]) | \
        Poly([(360, 305), (420, 250), (480, 300), (440, 312), (410, 300)]) | \
        Poly([(700, 325), (760, 280), (820, 322)]) | Poly([(1030, 335), (1080, 300), (1140, 332)])
    wrap_fill(cv, far, P["mount_far"])
    cv.fill(caps.grow(4) & far, P["snow_shade"])
    return cv


def near_world3():
    cv = Canvas(BW, BH)
    mid = ridge(500, [(0.005, 30), (0.012, 14)], 9)
    cv.fill(mid, P["mount_mid"])
    for x, s in ((60, 1.0), (150, 0.8), (520, 1.1), (600, 0.75), (890, 0.9), (1210, 1.05)):
        tr = pine(x, 520, s)
        wrap_fill(cv, tr, P["pine"])
        wrap_fill(cv, tr - tr.moved(0, 6), P["snow_shade"], 0.8)
    near = ridge(610, [(0.006, 20), (0.016, 8)], 10)
    cv.fill(near, P["snow_shade"])
    cv.fill(near - near.moved(0, 10), P["snow"])
    return cv


def make_ambient_details():
    """Small things that drift through a world's air (the level's ambience places them)."""
    cv = Canvas(14, 12)  # a meadow's petal
    petal = Ellipse(7, 6, 5.5, 3.2, -25)
    cv.fill(petal.grow(1.0), darker(P["pink"], 0.75))
    cv.fill(petal, P["pink"])
    cv.fill(Ellipse(5.5, 5, 2.2, 1.1, -25), P["white"], 0.6)
    add("fx/petal", cv)
    cv = Canvas(22, 18)  # a butterfly
    wings = Ellipse(6, 7, 5.5, 5, 20) | Ellipse(16, 7, 5.5, 5, -20) | \
        Ellipse(7, 13, 3.8, 3.2, -10) | Ellipse(15, 13, 3.8, 3.2, 10)
    cv.fill(wings.grow(1.0), INK)
    cv.fill(wings, P["yellow"])
    cv.fill(Circle(6, 7, 1.8) | Circle(16, 7, 1.8), P["gold_dark"])
    cv.fill(RRect(10, 4, 12, 16, 1), INK)
    add("fx/butterfly", cv)
    cv = Canvas(12, 12)  # a canyon's drifting dust
    dust = mix(P["sand_dark"], P["dirt"], 0.4)
    cv.fill(Circle(6, 6, 5.5), RadialGrad((6, 6), 5.5, [(0, with_alpha(dust, 0.95)),
                                                        (1, with_alpha(dust, 0.0))]))
    add("fx/dust", cv)
    cv = Canvas(14, 14)  # a snowflake
    flake = Union([stroke([(7 + 6 * math.cos(a), 7 + 6 * math.sin(a)),
                           (7 - 6 * math.cos(a), 7 - 6 * math.sin(a))], 0.9)
                   for a in (0, math.pi / 3, 2 * math.pi / 3)])
    cv.fill(flake.grow(0.5), P["snow_shade"], 0.8)
    cv.fill(flake, P["white"])
    add("fx/snowflake", cv)


# =============================================================================================
# Hazards


def spike(cv, base, width, length, angle=0.0, colour=None, tip=None):
    """One two-tone metal spike; angle 0 points up, 90 right, 180 down."""
    colour = colour or P["metal"]
    a = math.radians(angle)
    dx, dy = math.sin(a), -math.cos(a)
    px, py = math.cos(a), math.sin(a)
    bx, by = base
    tipp = (bx + dx * length, by + dy * length)
    lb = (bx - px * width / 2, by - py * width / 2)
    rb = (bx + px * width / 2, by + py * width / 2)
    whole = Poly([lb, tipp, rb])
    cv.fill(whole.grow(OUT + 0.4), INK)
    cv.fill(whole.grow(0.4), colour)
    cv.fill(Poly([base, tipp, rb]), darker(colour, 0.72))
    cv.fill(Poly([lb, tipp, (bx - px * width * 0.2, by - py * width * 0.2)]),
            lighter(colour, 0.6), 0.7)
    if tip:
        t = 0.32
        cv.fill(whole & Circle(tipp[0] - dx * length * t * 0.3, tipp[1] - dy * length * t * 0.3,
                               length * t), tip, 0.9)


def plate(cv, shape, colour, rivets=(), ol=OUT):
    toon(cv, shape, colour, ol=ol)
    for x, y in rivets:
        cv.fill(Circle(x, y, 2.0), darker(colour, 0.6))
        cv.fill(Circle(x - 0.5, y - 0.5, 1.1), lighter(colour, 0.6))


def hazard_stripes(cv, region, a="yellow", b="ink", period=12.0):
    cv.fill(region, P[a])
    x0, y0, x1, y1 = region.bbox()
    x = x0 - (y1 - y0)
    while x < x1 + period:
        cv.fill(region & Poly([(x, y1), (x + period / 2, y1), (x + period / 2 + (y1 - y0), y0),
                               (x + (y1 - y0), y0)]), P[b])
        x += period


def make_spikes():
    cv = Canvas(T, 32)
    for k in range(4):
        spike(cv, (8 + 16 * k, 25), 14, 21)
    plate(cv, RRect(2, 23, 62, 30, 2), P["metal_dark"], [(8, 26.5), (56, 26.5)])
    add("hazards/spikes", cv)

    cv = Canvas(T, 32)
    for k in range(4):
        spike(cv, (8 + 16 * k, 25), 14, 21, colour=P["metal_dark"], tip=P["red"])
    hz = RRect(2, 23, 62, 30, 2)
    cv.fill(hz.grow(OUT), INK)
    hazard_stripes(cv, hz, "red", "ink", 10)
    add("hazards/spikes_hidden", cv)

    cv = Canvas(T, 48)
    for x, L in ((14, 28), (32, 34), (50, 28)):
        spike(cv, (x, 12), 16, L, 180)
    plate(cv, RRect(2, 2, 62, 13, 3), P["metal_dark"], [(8, 7.5), (56, 7.5)])
    add("hazards/falling_spike", cv)

    cv = Canvas(T, 24)
    tray = RRect(2, 6, 62, 22, 5) - RRect(8, 0, 56, 16, 3)
    toon(cv, tray, P["metal"])
    lip = RRect(8, 15.5, 56, 18.5, 1.5)
    hazard_stripes(cv, lip, "yellow", "ink", 8)
    add("hazards/spike_catcher", cv)

    cv = Canvas(48, 128)
    for k in range(7):
        spike(cv, (28, 12 + 17 * k), 15, 17, 90)
    plate(cv, RRect(2, 2, 30, 126, 5), P["metal_dark"], [(9, 10), (9, 118), (22, 64)])
    cv.fill(RRect(12, 24, 20, 104, 3), darker(P["metal_dark"], 0.8))
    add("hazards/spike_press_left", cv)
    add("hazards/spike_press_right", cv.flipped())

    cv = Canvas(T, 80)
    plate(cv, RRect(23, 0, 41, 22, 2), P["metal"])
    for k in range(4):
        spike(cv, (8 + 16 * k, 56), 15, 22, 180)
    block = RRect(2, 18, 62, 58, 6)
    cv.fill(block.grow(OUT), INK)
    hazard_stripes(cv, block, "yellow", "ink", 16)
    cv.fill(block - block.moved(-2.5, -2.5), P["shadow"], 0.35)
    cv.fill(block - block.moved(2, 2), P["white"], 0.3)
    add("hazards/spike_crusher", cv)


def saw_frame(rot):
    cv = Canvas(96, 96)
    teeth = star_poly(48, 48, 46, 37, 16, rot)
    cv.fill(teeth.grow(OUT), INK)
    cv.fill(teeth, P["metal_light"])
    disc = Circle(48, 48, 37)
    cv.fill(disc, P["metal"])
    cv.fill(disc - disc.moved(-3, -3), P["metal_dark"])
    for k in range(3):
        a = rot + k * 120
        p = (48 + 24 * math.cos(math.radians(a)), 48 + 24 * math.sin(math.radians(a)))
        cv.fill(Circle(p[0], p[1], 5), P["metal_dark"])
    cv.fill(Circle(48, 48, 12).grow(OUT), INK)
    cv.fill(Circle(48, 48, 12), P["red"])
    cv.fill(Circle(45, 45, 4), P["white"], 0.5)
    cv.fill(stroke(arc_points(48, 48, 30, 30, rot + 200, rot + 250, 8), 2), P["white"], 0.6)
    return cv


def make_moving_traps():
    frames = [add("hazards/saw_%d" % i, saw_frame(i * 22.5 / 3)) for i in range(3)]
    ANIMATIONS["saw"] = frames

    cv = Canvas(T, T)
    for k in range(8):
        a = k * 45
        spike(cv, (32 + 16 * math.sin(math.radians(a)), 32 - 16 * math.cos(math.radians(a))),
              11, 14, a, colour=P["metal_light"])
    ball = Circle(32, 32, 18)
    toon(cv, ball, P["metal_dark"], d=3)
    cv.fill(Circle(26, 26, 5), P["white"], 0.35)
    add("hazards/spiked_ball", cv)


def make_fence():
    W, H = 128, 96
    wires = [28, 48, 68]

    def wire_pts(y):
        return bezier((14, y), (64, y + 5), (114, y), n=12)

    cv = Canvas(W, H)
    for y in wires:
        cv.fill(stroke(wire_pts(y), 1.6), INK)
        cv.fill(stroke(wire_pts(y), 0.8), P["metal_dark"])
    for x in (10, 118):
        post = RRect(x - 6, 14, x + 6, 96, 3)
        toon(cv, post, P["wood_dark"])
        for y in wires:
            ins = RRect(x - 7.5, y - 3.5, x + 7.5, y + 3.5, 3.5)
            toon(cv, ins, P["green"], ol=1.2)
        cap = RRect(x - 8, 8, x + 8, 16, 3)
        toon(cv, cap, P["metal"], ol=1.4)
    sign = Poly([(64, 76), (76, 94), (52, 94)]).grow(1.5)
    cv.fill(sign.grow(OUT), INK)
    cv.fill(sign, P["yellow"])
    cv.fill(Poly([(65.5, 80), (60.5, 87), (64, 87), (62.5, 92), (67.5, 85), (64, 85)]), INK)
    add("hazards/fence", cv)

    frames = []
    for f in range(4):
        rng = random.Random(500 + f)
        cv = Canvas(W, H)
        for y in wires:
            pts = []
            for i in range(13):
                x = 16 + i * 8
                base = wire_pts(y)[i][1]
                pts.append((x, base + (rng.uniform(-5, 5) if 0 < i < 12 else 0)))
            cv.fill(stroke(pts, 4.0), C("spark_blue", 0.35))
            cv.fill(stroke(pts, 1.8), P["spark_blue"])
            cv.fill(stroke(pts, 0.8), P["white"])
        for x in (10, 118):
            for y in wires:
                r = 5 + 2 * ((f + y) % 3)
                cv.fill(star_poly(x, y, r, r * 0.35, 4, rng.uniform(0, 90)), P["spark"])
                cv.fill(Circle(x, y, 2.2), P["white"])
        frames.append(add("hazards/fence_spark_%d" % f, cv))
    ANIMATIONS["fence_spark"] = frames


def drop_shape(cx, cy, s=1.0):
    return Circle(cx, cy + 4 * s, 6.5 * s) | Poly([(cx, cy - 9 * s), (cx - 6 * s, cy + 2 * s),
                                                   (cx + 6 * s, cy + 2 * s)])


def make_pipe_and_barrel():
    cv = Canvas(T, T)
    pipe = RRect(22, -4, 42, 40, 2)
    toon(cv, pipe, P["metal"])
    for y in (8, 28):
        toon(cv, RRect(18, y, 46, y + 6, 2), P["metal_dark"], ol=1.4)
    cv.fill(Ellipse(26, 20, 3, 2), P["rust"], 0.7)
    nozzle = Poly([(18, 40), (46, 40), (40, 52), (24, 52)])
    toon(cv, nozzle.grow(1), P["metal_dark"])
    cv.fill(Ellipse(32, 52.5, 7, 2.2), INK)
    dr = drop_shape(32, 57, 0.45)
    cv.fill(dr.grow(1.2), INK)
    cv.fill(dr, P["acid"])
    add("hazards/pipe", cv)

    cv = Canvas(20, 28)
    dr = drop_shape(10, 14)
    cv.fill(dr.grow(OUT), INK)
    cv.fill(dr, P["acid"])
    cv.fill(dr - dr.moved(-2, -2), P["acid_dark"])
    cv.fill(Ellipse(7.5, 17, 1.6, 2.6, 20), P["white"], 0.7)
    add("hazards/drop", cv)

    cv = Canvas(56, 72)
    body = RRect(6, 4, 50, 68, 9) | Ellipse(28, 36, 24, 26)
    toon(cv, body, P["red"], d=3)
    for y in (15, 55):
        band = body & RRect(0, y - 3, 56, y + 3)
        cv.fill(band, P["metal_dark"])
        cv.fill(band & RRect(0, y - 3, 56, y - 1.5), P["metal_light"], 0.8)
    cv.fill(Ellipse(28, 6, 18, 3.5), darker(P["red"], 0.7))
    badge = Circle(28, 35, 10)
    cv.fill(badge.grow(1.4), INK)
    cv.fill(badge, P["yellow"])
    flame = Circle(28, 38.5, 4.5) | Poly([(28, 26.5), (24, 36), (32, 36)]) | \
        Poly([(32.5, 30), (30, 36), (33.5, 36)])
    cv.fill(flame, P["fire_red"])
    cv.fill(Circle(28, 39.5, 2.2), P["fire_hot"])
    add("hazards/barrel", cv)

    frames = []
    radii = [16, 32, 46, 54, 56, 54]
    for f, r in enumerate(radii):
        rng = random.Random(700 + f)
        cv = Canvas(128, 128)
        fade = 1.0 if f < 3 else (1.0 - (f - 2) * 0.28)
        puffs = []
        for k in range(9):
            a = k * 40 + rng.uniform(-12, 12)
            d = r * 0.55
            puffs.append(Circle(64 + d * math.cos(math.radians(a)),
                                64 + d * math.sin(math.radians(a)), r * rng.uniform(0.42, 0.55)))
        cloud_ = Union(puffs + [Circle(64, 64, r * 0.7)])
        if f >= 3:
            cv.fill(cloud_.grow(1.5), INK, fade * 0.8)
            cv.fill(cloud_, P["smoke"], fade)
            cv.fill(cloud_ - cloud_.moved(-4, -4), darker(P["smoke"], 0.8), fade)
            core = Circle(64, 66, r * (0.55 - 0.12 * (f - 3)))
            cv.fill(core, P["fire"], fade)
            cv.fill(core.grow(-r * 0.2), P["fire_hot"], fade)
        else:
            cv.fill(cloud_.grow(OUT), INK)
            cv.fill(cloud_, P["fire_red"])
            cv.fill(cloud_.grow(-r * 0.18), P["fire"])
            cv.fill(Circle(64, 64, r * 0.45), P["fire_hot"])
            for k in range(6):
                a = math.radians(k * 60 + 15 * f)
                p0 = (64 + r * 0.9 * math.cos(a), 64 + r * 0.9 * math.sin(a))
                p1 = (64 + (r + 10) * math.cos(a), 64 + (r + 10) * math.sin(a))
                cv.fill(Capsule(p0, p1, 2.5).grow(1.2), INK)
                cv.fill(Capsule(p0, p1, 2.5), P["fire_hot"])
        frames.append(add("hazards/explosion_%d" % f, cv))
    ANIMATIONS["explosion"] = frames

    cv = Canvas(48, 48)
    cv.fill(Circle(24, 24, 23), RadialGrad((24, 24), 23, [(0.6, C("fire", 0.6)),
                                                         (1, C("fire", 0.0))]))
    ball = Circle(24, 24, 15)
    toon(cv, ball, P["rock_dark"], d=3)
    for pts in (((16, 18), (22, 24), (19, 31)), ((26, 14), (28, 22), (34, 26)),
                ((24, 28), (30, 33))):
        cv.fill(ball & stroke(pts, 1.6), P["fire"])
        cv.fill(ball & stroke(pts, 0.7), P["fire_hot"])
    cv.fill(Circle(19, 18, 3.5), P["white"], 0.3)
    add("hazards/ball", cv)


# =============================================================================================
# Platforms


def make_platforms():
    cv = Canvas(128, 32)
    body = RRect(2, 4, 126, 28, 7)
    plate(cv, body, P["blue"], [(10, 16), (118, 16)])
    cv.fill(body & RRect(0, 4, 128, 9), lighter(P["blue"], 0.35))
    for x, d in ((30, -1), (98, 1)):
        arrow = Poly([(x + 6 * d, 16), (x - 2 * d, 10), (x - 2 * d, 22)])
        cv.fill(arrow.grow(1), P["yellow"])
    add("platforms/moving", cv)

    cv = Canvas(160, 64)
    bush = Union([Circle(28, 40, 20), Circle(58, 28, 24), Circle(92, 26, 26), Circle(124, 36, 22),
                  RRect(10, 38, 150, 60, 12)])
    toon(cv, bush, P["grass"], d=4)
    rng = random.Random(42)
    for i in range(10):
        x, y = rng.uniform(20, 140), rng.uniform(20, 52)
        cv.fill(bush & Ellipse(x, y, 6, 3.5, rng.uniform(-40, 40)), P["grass_light"], 0.7)
    for x, y in ((40, 32), (100, 20), (130, 44)):
        cv.fill(Circle(x, y, 2.6).grow(1.0), INK)
        cv.fill(Circle(x, y, 2.6), P["pink"])
    add("platforms/mask", cv)

    cv = Canvas(128, 32)
    slab = RRect(2, 4, 126, 28, 5)
    plate(cv, slab, P["stone"])
    cv.fill(slab & RRect(0, 4, 128, 9), lighter(P["stone"], 0.3))
    for pts in (((30, 4), (34, 12), (29, 18), (33, 28)), ((80, 4), (76, 13), (82, 20)),
                ((104, 28), (100, 21), (106, 15))):
        cv.fill(stroke(pts, 0.9), INK)
    add("platforms/falling", cv)

    frames = []
    for f in range(4):
        cv = Canvas(128, 32)
        belt = RRect(2, 3, 126, 29, 13)
        toon(cv, belt, P["metal_dark"], shine=0.15)
        for k in range(-1, 9):
            x = 8 + 16 * k + f * 4
            cv.fill(belt & RRect(x, 3.5, x + 5, 7.5, 1), P["ink"], 0.6)
            cv.fill(belt & RRect(x, 24.5, x + 5, 28.5, 1), P["ink"], 0.6)
        inner = RRect(10, 9, 118, 23, 7)
        cv.fill(inner, darker(P["metal_dark"], 0.7))
        for k in range(5):
            cx = 16 + 24 * k
            cv.fill(Circle(cx, 16, 6.2), P["metal"])
            a = math.radians(f * 22.5 + k * 10)
            for j in range(2):
                b = a + j * math.pi / 2
                cv.fill(Capsule((cx - 5 * math.cos(b), 16 - 5 * math.sin(b)),
                                (cx + 5 * math.cos(b), 16 + 5 * math.sin(b)), 0.9),
                        P["metal_dark"])
            cv.fill(Circle(cx, 16, 1.6), P["metal_light"])
        frames.append(add("platforms/conveyor_%d" % f, cv))
    ANIMATIONS["conveyor"] = frames

    for name, top in (("launch_pad_idle", 40), ("launch_pad_triggered", 8)):
        cv = Canvas(T, T)
        base = RRect(6, 54, 58, 63, 3)
        n = 5
        pts = []
        for i in range(n * 2 + 1):
            y = 54 - (54 - (top + 8)) * i / (n * 2)
            pts.append((20 if i % 2 == 0 else 44, y))
        cv.fill(stroke(pts, 2.8), INK)
        cv.fill(stroke(pts, 1.6), P["metal_light"])
        plate(cv, base, P["metal_dark"])
        pad = RRect(4, top, 60, top + 9, 4)
        plate(cv, pad, P["red"])
        cv.fill(Poly([(32, top + 1.5), (26, top + 6.5), (38, top + 6.5)]), P["yellow"])
        add("platforms/" + name, cv)
    ANIMATIONS["launch_pad"] = ["platforms/launch_pad_idle", "platforms/launch_pad_triggered"]
    # The sideways pad: the same spring and plate, two chevrons pointing the way it throws.
    cv = Canvas(T, T)
    top = 40
    pts = [(20 if i % 2 == 0 else 44, 54 - (54 - (top + 8)) * i / 10) for i in range(11)]
    cv.fill(stroke(pts, 2.8), INK)
    cv.fill(stroke(pts, 1.6), P["metal_light"])
    plate(cv, RRect(6, 54, 58, 63, 3), P["metal_dark"])
    plate(cv, RRect(4, top, 60, top + 9, 4), P["red"])
    for x in (30, 40):
        cv.fill(Poly([(x + 5, top + 4.5), (x - 1, top + 1.2), (x - 1, top + 7.8)]), P["yellow"])
    add("platforms/launch_pad_side", cv)
    ANIMATIONS["launch_pad_side"] = ["platforms/launch_pad_side"]
    # The pad that drops: the same spring and plate, a darker plate and two chevrons pointing down.
    cv = Canvas(T, T)
    cv.fill(stroke(pts, 2.8), INK)
    cv.fill(stroke(pts, 1.6), P["metal_light"])
    plate(cv, RRect(6, 54, 58, 63, 3), P["metal_dark"])
    plate(cv, RRect(4, top, 60, top + 9, 4), darker(P["red"], 0.75))
    for x in (24, 40):
        cv.fill(Poly([(x, top + 7.8), (x - 4.5, top + 1.5), (x + 4.5, top + 1.5)]), P["yellow"])
    add("platforms/launch_pad_down", cv)
    ANIMATIONS["launch_pad_down"] = ["platforms/launch_pad_down"]

    cv = Canvas(128, 24)
    seat = RRect(2, 8, 126, 22, 5)
    toon(cv, seat, P["wood"])
    for x in (26, 64, 102):
        cv.fill(stroke([(x, 9), (x + 0.5, 21)], 0.6), P["wood_dark"])
    for x in (14, 114):
        ring = Circle(x, 7, 5) - Circle(x, 7, 2.6)
        cv.fill(ring.grow(1.2), INK)
        cv.fill(ring, P["metal"])
    add("platforms/swing", cv)

    cv = Canvas(16, 32)
    # two links per tile, one face-on and one edge-on, repeated above and below so that the
    # chain tiles vertically
    for dy in (-32, 0, 32):
        edge = RRect(6, dy + 14, 10, dy + 34, 2)
        cv.fill(edge.grow(1.2), INK)
        cv.fill(edge, P["metal_dark"])
        ring = RRect(2.5, dy - 1, 13.5, dy + 17, 5.5) - RRect(5.5, dy + 3, 10.5, dy + 13, 2.5)
        cv.fill(ring.grow(1.2), INK)
        cv.fill(ring, P["metal"])
        cv.fill(ring & RRect(0, dy - 2, 6, dy + 18), P["metal_light"], 0.7)
    add("platforms/chain", cv)

    cv = Canvas(32, 32)
    mount = RRect(2, 2, 30, 12, 3)
    plate(cv, mount, P["metal_dark"], [(7, 7), (25, 7)])
    hub = Circle(16, 18, 8)
    plate(cv, hub, P["metal"])
    cv.fill(Circle(16, 18, 3), INK)
    add("platforms/swing_pivot", cv)

    cv = Canvas(192, 32)
    beam = RRect(2, 6, 190, 26, 9)
    toon(cv, beam, P["wood"])
    for x in (40, 70, 122, 152):
        cv.fill(stroke([(x, 7), (x + 1, 25)], 0.7), P["wood_dark"])
    hub = Circle(96, 16, 14)
    plate(cv, hub, P["metal"])
    for k in range(6):
        a = math.radians(k * 60)
        cv.fill(Circle(96 + 9 * math.cos(a), 16 + 9 * math.sin(a), 1.6), P["metal_dark"])
    cv.fill(Circle(96, 16, 4).grow(1), INK)
    cv.fill(Circle(96, 16, 4), P["red"])
    add("platforms/rotating", cv)


# =============================================================================================
# Level items: coins, switch, doors, blood, the guide


def paw_print(cx, cy, s, sx=1.0):
    """A paw print emblem; sx squashes it horizontally (for the turning coin)."""
    pad = Ellipse(cx, cy + 3 * s, 5.5 * s * sx, 4.5 * s)
    toes = [Ellipse(cx + dx * s * sx, cy + dy * s, 2.2 * s * sx, 2.6 * s)
            for dx, dy in ((-5.5, -2.5), (-2, -6.5), (2, -6.5), (5.5, -2.5))]
    return Union([pad] + toes)


COIN_KINDS = {"bronze": ("bronze", "bronze_dark"), "silver": ("silver", "silver_dark"),
              "gold": ("gold", "gold_dark")}


def coin_frame(kind, k, size=40, R=17.0):
    main, dark = (P[n] for n in COIN_KINDS[kind])
    cv = Canvas(size, size)
    c = size / 2
    th = math.radians(k * 30)
    s = abs(math.cos(th))
    edge = 3.5 * abs(math.sin(th))
    rx = max(R * s, 0.01)
    # past the edge-on frame the coin shows its other side, so the rim swaps sides
    side = 1.0 if math.cos(th) >= 0 else -1.0
    e = edge * side
    if edge > 0.2:
        whole = Ellipse(c - e / 2, c, rx, R) | RRect(c - edge / 2, c - R, c + edge / 2, c + R) | \
            Ellipse(c + e / 2, c, rx, R)
    else:
        whole = Ellipse(c, c, rx, R)
    face = Ellipse(c - e / 2, c, rx, R)
    cv.fill(whole.grow(OUT), INK)
    cv.fill(whole, dark)
    if rx > 0.5:
        cv.fill(face, main)
        if rx > 4:
            ring = face - Ellipse(c - e / 2, c, rx * 0.78, R * 0.78)
            cv.fill(ring, darker(main, 0.85))
            cv.fill(face - face.moved(-2 * s, -2), lighter(main, 0.5), 0.6)
        if s > 0.3:
            cv.fill(paw_print(c - e / 2, c - 0.5, 1.15, s), darker(main, 0.75))
    return cv


def make_coins():
    for kind in COIN_KINDS:
        frames = [add("items/coin_%s_%d" % (kind, k), coin_frame(kind, k)) for k in range(6)]
        ANIMATIONS["coin_" + kind] = frames


def make_switches():
    for state in ("off", "on"):
        cv = Canvas(48, 48)
        tip = (12, 12) if state == "off" else (36, 12)
        cv.fill(Capsule((24, 36), tip, 2.6).grow(OUT), INK)
        cv.fill(Capsule((24, 36), tip, 2.6), P["metal_light"])
        knob = Circle(tip[0], tip[1], 5.5)
        toon(cv, knob, P["red"] if state == "off" else P["green"], ol=1.6)
        base = RRect(6, 32, 42, 46, 4)
        plate(cv, base, P["metal_dark"])
        light = Circle(24, 39, 3)
        cv.fill(light.grow(1), INK)
        cv.fill(light, P["red"] if state == "off" else P["green"])
        cv.fill(Circle(23, 38, 1), P["white"], 0.8)
        add("items/switch_" + state, cv)


def plank_door(cv, panel, colour, knob_x=None):
    toon(cv, panel, colour, ol=1.6)
    x0, y0, x1, y1 = panel.bbox()
    w = x1 - x0
    if w > 12:
        for k in range(1, 3):
            x = x0 + w * k / 3
            cv.fill(panel & RRect(x - 0.6, y0, x + 0.6, y1), darker(colour, 0.7))
        for y in (y0 + 14, y1 - 14):
            cv.fill(panel & RRect(x0, y - 2.5, x1, y + 2.5), P["metal_dark"])
        if knob_x is not None:
            cv.fill(Circle(knob_x, (y0 + y1) / 2 + 6, 2.8).grow(1), INK)
            cv.fill(Circle(knob_x, (y0 + y1) / 2 + 6, 2.8), P["gold"])


def make_doors():
    for state in ("closed", "open"):
        cv = Canvas(64, 96)
        frame = RRect(2, 4, 62, 96, 6)
        toon(cv, frame, P["stone"])
        for y in (20, 44, 68):
            cv.fill(frame & RRect(0, y, 64, y + 1.2), P["stone_dark"])
        hole = RRect(10, 12, 54, 96, 4)
        cv.fill(hole.grow(1.2), INK)
        cv.fill(hole, P["shadow"])
        if state == "closed":
            plank_door(cv, RRect(10, 12, 54, 96, 4), P["wood"], 47)
        else:
            panel = Poly([(10, 12), (18, 17), (18, 96), (10, 96)])
            cv.fill(panel, P["wood_dark"])
            cv.fill(hole & Poly([(18, 96), (54, 96), (54, 60)]), P["dirt_dark"], 0.5)
        add("items/door_" + state, cv)

    frames = []
    names = ["exit_door_closed", "exit_door_1", "exit_door_2", "exit_door_open"]
    for f, name in enumerate(names):
        cv = Canvas(80, 112)
        arch = RRect(4, 40, 76, 112) | Circle(40, 40, 36)
        toon(cv, arch, P["stone"], d=3)
        for a in range(200, 345, 29):
            p0 = (40 + 26 * math.cos(math.radians(a)), 40 + 26 * math.sin(math.radians(a)))
            p1 = (40 + 36 * math.cos(math.radians(a)), 40 + 36 * math.sin(math.radians(a)))
            cv.fill(arch & Capsule(p0, p1, 0.7), P["stone_dark"])
        hole = RRect(14, 44, 66, 112) | Circle(40, 44, 26)
        cv.fill(hole.grow(1.4), INK)
        cv.fill(hole, vgrad(20, 112, [(0, P["gold_light"]), (1, P["fire"])]))
        cv.fill(hole & Poly([(14, 112), (66, 112), (66, 70)]), P["white"], 0.25)
        openness = f / 3.0
        right = 14 + 52 * (1.0 - openness) + 6 * openness
        panel = hole & RRect(14, 0, right, 112)
        if openness < 1:
            plank_door(cv, panel, P["wood"], right - 7 if right - 14 > 20 else None)
            if right - 14 > 30:
                cv.fill(paw_print((14 + right) / 2, 52, 1.3), P["wood_dark"])
        else:
            cv.fill(panel.grow(1), INK)
            cv.fill(panel, P["wood_dark"])
        lamp = Circle(40, 10, 5.5)
        toon(cv, lamp, P["green"] if f == 3 else P["red"], ol=1.6)
        if f == 3:
            cv.fill(Circle(40, 10, 11), RadialGrad((40, 10), 11, [(0.4, C("green", 0.5)),
                                                                 (1, C("green", 0.0))]))
        frames.append(add("items/" + name, cv))
    ANIMATIONS["door_open"] = frames
    ANIMATIONS["door_close"] = list(reversed(frames))


def make_blood():
    frames = []
    for v in range(3):
        rng = random.Random(900 + v)
        cv = Canvas(64, 48)
        blobs = [Ellipse(32, 26, 13, 9, rng.uniform(-20, 20))]
        for k in range(7):
            a = rng.uniform(0, 6.28)
            d = rng.uniform(8, 14)
            blobs.append(Circle(32 + d * math.cos(a) * 1.3, 26 + d * math.sin(a) * 0.8,
                                rng.uniform(3, 6)))
        drops = []
        for k in range(7):
            a = rng.uniform(0, 6.28)
            d = rng.uniform(18, 24)
            drops.append(Circle(32 + d * math.cos(a) * 1.2, 24 + d * math.sin(a) * 0.75,
                                rng.uniform(1.5, 3)))
        splat = Union(blobs + drops)
        cv.fill(splat.grow(1.5), P["red_dark"])
        cv.fill(splat, P["blood"])
        cv.fill(splat - splat.moved(1.5, 1.5), lighter(P["blood"], 0.35), 0.7)
        cv.fill(Ellipse(28, 22, 3.5, 2, -20), P["white"], 0.5)
        frames.append(add("fx/blood_%d" % v, cv))
    ANIMATIONS["blood"] = frames


def make_life_lost():
    """A lost life: a pale little cat spirit with a halo, which rises from the cat as it dies."""
    cv = Canvas(56, 72)
    head = Circle(28, 34, 15)
    ears = Poly([(15, 28), (14, 12), (25, 21)]) | Poly([(41, 28), (42, 12), (31, 21)])
    body = Poly([(15, 38), (41, 38), (44, 58), (38, 66), (33, 60), (28, 68), (23, 60), (18, 66),
                 (12, 58)])
    spirit = head | ears | body
    cv.fill(spirit.grow(2.2), mix(P["ink"], P["sky1_top"], 0.35), 0.7)
    cv.fill(spirit, P["white"], 0.92)
    cv.fill(spirit - spirit.moved(-2, -2), mix(P["white"], P["sky1_top"], 0.45), 0.8)
    for x in (22, 34):  # closed, peaceful eyes
        cv.fill(stroke(arc_points(x, 33, 3.5, 2.5, 0, 180, 8), 1.1), P["ink"])
    halo = Ellipse(28, 8, 11, 3.6) - Ellipse(28, 8, 7.5, 1.8)
    cv.fill(halo.grow(1.0), P["gold_dark"])
    cv.fill(halo, P["gold"])
    add("fx/life_lost", cv)


def owl_frame(blink):
    cv = Canvas(72, 88)
    body = Ellipse(36, 54, 25, 30)
    tufts = Poly([(14, 30), (16, 10), (28, 26)]) | Poly([(58, 30), (56, 10), (44, 26)])
    wings = Ellipse(13, 58, 8, 18, 12) | Ellipse(59, 58, 8, 18, -12)
    feet = Ellipse(28, 84, 5, 3) | Ellipse(44, 84, 5, 3)
    cv.fill((body | tufts.grow(1) | wings | feet).grow(OUT), INK)
    cv.fill(feet, P["orange"])
    cv.fill(tufts.grow(1), P["wood_dark"])
    toon(cv, body, P["wood"], ol=0, d=3)
    belly = Ellipse(36, 62, 16, 19)
    cv.fill(belly, P["fur_cream"])
    for y in (54, 62, 70):
        for x in (30, 42):
            cv.fill(stroke(arc_points(x, y, 3.5, 2.2, 20, 160, 6), 0.8), P["wood_light"])
    for wg in (Ellipse(13, 58, 8, 18, 12), Ellipse(59, 58, 8, 18, -12)):
        toon(cv, wg, P["wood_dark"], ol=OUT, d=2)
    face = Circle(26, 40, 12) | Circle(46, 40, 12)
    cv.fill(face, lighter(P["fur_cream"], 0.3))
    for x in (26, 46):
        if blink:
            cv.fill(stroke(arc_points(x, 39, 6, 4, 20, 160, 8), 1.3), INK)
        else:
            cv.fill(Circle(x, 40, 9).grow(1), INK)
            cv.fill(Circle(x, 40, 9), P["white"])
            cv.fill(Circle(x + 1, 41, 5.5), P["eye_amber"])
            cv.fill(Circle(x + 1, 41, 3), INK)
            cv.fill(Circle(x - 1, 38.5, 1.6), P["white"])
    beak = Poly([(32, 48), (40, 48), (36, 56)]).grow(1)
    cv.fill(beak.grow(1.2), INK)
    cv.fill(beak, P["orange"])
    # a little scholar's cap
    cap = Poly([(36, 6), (58, 13), (36, 20), (14, 13)])
    cv.fill(cap.grow(1.5), INK)
    cv.fill(cap, P["purple"])
    cv.fill(Capsule((36, 13), (54, 20), 0.8), P["gold"])
    cv.fill(Circle(54, 22, 2.2), P["gold"])
    return cv


def make_guide():
    a = add("guide/owl", owl_frame(False))
    b = add("guide/owl_blink", owl_frame(True))
    ANIMATIONS["owl_idle"] = [a, a, a, a, a, b]
    cv = Canvas(48, 56)
    arrow = Poly([(16, 4), (32, 4), (32, 28), (44, 28), (24, 52), (4, 28), (16, 28)])
    arrow = arrow.grow(1.5)
    cv.fill(arrow.grow(2.2), INK)
    cv.fill(arrow, P["yellow"])
    cv.fill(arrow - arrow.moved(-2, -2), P["orange"])
    cv.fill(RRect(18, 6, 22, 26, 2), P["white"], 0.5)
    add("guide/arrow", cv)


# =============================================================================================
# Home


def make_home_objects():
    # bank: a piggy bank
    cv = Canvas(96, 80)
    legs = Union([RRect(x, 56, x + 10, 74, 4) for x in (22, 36, 54, 68)])
    toon(cv, legs, darker(P["pink"], 0.85))
    tail = stroke(bezier((14, 40), (2, 36), (6, 26), (12, 30), n=10), 1.4)
    cv.fill(tail.grow(1.4), INK)
    cv.fill(tail, P["pink"])
    body = Ellipse(48, 44, 36, 25)
    ear = Poly([(60, 24), (70, 8), (76, 28)]).grow(1.5)
    toon(cv, ear, darker(P["pink"], 0.9))
    toon(cv, body, P["pink"], d=3)
    snout = Ellipse(84, 46, 7, 9)
    toon(cv, snout, P["nose"], ol=1.6)
    for y in (42, 50):
        cv.fill(Ellipse(85, y, 1.4, 2), INK)
    cv.fill(Circle(70, 36, 3), INK)
    cv.fill(Circle(69, 35, 1), P["white"])
    cv.fill(Ellipse(66, 48, 5, 3), P["blush"], 0.5)
    cv.fill(RRect(38, 19, 58, 23, 2), INK)
    coin = Ellipse(48, 14, 8, 8) & RRect(0, 0, 96, 20)
    cv.fill(coin.grow(1.4), INK)
    cv.fill(coin, P["gold"])
    cv.fill(RRect(38, 19, 58, 23, 2), INK)
    add("home/bank", cv)

    # cat bed
    cv = Canvas(128, 64)
    back = Ellipse(64, 32, 60, 22)
    toon(cv, back, P["bed"], d=3)
    cushion = Ellipse(64, 36, 48, 13)
    cv.fill(cushion.grow(1.2), INK)
    cv.fill(cushion, P["cushion"])
    cv.fill(cushion - cushion.moved(0, 3), lighter(P["cushion"], 0.4))
    front = Ellipse(64, 46, 60, 16) - Ellipse(64, 34, 50, 14)
    toon(cv, front, P["bed"], d=3)
    for x in (30, 64, 98):
        cv.fill(paw_print(x, 51, 0.7), lighter(P["bed"], 0.35))
    add("home/cat_bed", cv)

    # fridge
    cv = Canvas(80, 144)
    body = RRect(4, 4, 76, 138, 10)
    toon(cv, body, P["fridge"], d=3)
    cv.fill(RRect(5, 51, 75, 53.5), P["fridge_shade"])
    cv.fill(RRect(5, 51, 75, 52.2), INK, 0.7)
    for y0, y1 in ((18, 40), (64, 100)):
        h = Capsule((64, y0), (64, y1), 2.6)
        cv.fill(h.grow(1.4), INK)
        cv.fill(h, P["metal"])
    heart = Circle(20, 22, 4.5) | Circle(28, 22, 4.5) | Poly([(15.8, 24), (32.2, 24), (24, 32)])
    toon(cv, heart, P["red"], ol=1.4)
    star = star_poly(36, 72, 7, 3)
    toon(cv, star.grow(0.6), P["yellow"], ol=1.4)
    fish = Ellipse(20, 92, 7, 4) | Poly([(26, 92), (33, 87), (33, 97)])
    toon(cv, fish, P["blue"], ol=1.4)
    for x in (12, 60):
        cv.fill(RRect(x, 136, x + 8, 142, 2), INK)
    add("home/fridge", cv)

    # tv
    cv = Canvas(128, 112)
    for tipx in (40, 88):
        cv.fill(Capsule((64, 18), (tipx, 3), 1.4).grow(1.2), INK)
        cv.fill(Capsule((64, 18), (tipx, 3), 1.4), P["metal_dark"])
        cv.fill(Circle(tipx, 3, 2.6), P["red"])
    stand = RRect(36, 90, 92, 106, 4)
    toon(cv, stand, P["wood"])
    for x in (40, 82):
        cv.fill(RRect(x, 104, x + 6, 111, 2), INK)
    case = RRect(6, 16, 122, 94, 12)
    toon(cv, case, P["fur_black"], d=3)
    screen = RRect(14, 24, 114, 86, 7)
    cv.fill(screen.grow(1.2), INK)
    cv.fill(screen, vgrad(24, 86, [(0, P["screen_glow"]), (1, P["screen"])]))
    cv.fill(screen & Poly([(14, 60), (60, 24), (78, 24), (14, 80)]), P["white"], 0.18)
    play = Poly([(56, 44), (76, 55), (56, 66)]).grow(2)
    cv.fill(play.grow(1.5), INK)
    cv.fill(play, P["white"])
    add("home/tv", cv)

    # computer on a desk
    cv = Canvas(128, 112)
    for x in (6, 114):
        toon(cv, RRect(x, 82, x + 8, 111, 2), P["wood_dark"])
    toon(cv, RRect(0, 74, 128, 84, 3), P["wood"])
    toon(cv, RRect(58, 60, 70, 75, 2), P["metal_dark"])
    toon(cv, RRect(46, 70, 82, 76, 2), P["metal_dark"], ol=1.4)
    mon = RRect(22, 8, 106, 64, 7)
    toon(cv, mon, P["fur_black"])
    screen = RRect(28, 14, 100, 56, 4)
    cv.fill(screen, vgrad(14, 56, [(0, P["screen"]), (1, darker(P["screen"], 0.7))]))
    path = bezier((40, 44), (54, 18), (74, 48), (88, 26), n=12)
    for i in range(0, 13, 2):
        cv.fill(Circle(path[i][0], path[i][1], 1.0), P["white"], 0.8)
    for (x, y), col in (((40, 44), "grass"), ((64, 34), "sand"), ((88, 26), "ice")):
        cv.fill(Circle(x, y, 6).grow(1.2), INK)
        cv.fill(Circle(x, y, 6), P[col])
    toon(cv, RRect(30, 66, 42, 73, 3), P["metal_light"], ol=1.2)
    kb = RRect(76, 66, 112, 73, 2)
    toon(cv, kb, P["metal_light"], ol=1.2)
    for k in range(6):
        cv.fill(RRect(79 + 5.4 * k, 68, 82 + 5.4 * k, 70.5, 0.5), P["metal_dark"])
    add("home/computer", cv)

    # wardrobe
    cv = Canvas(112, 160)
    for x in (12, 92):
        cv.fill(RRect(x, 146, x + 8, 158, 2), INK)
    body = RRect(6, 14, 106, 150, 6)
    toon(cv, body, P["wood"], d=3)
    toon(cv, RRect(2, 6, 110, 18, 4), P["wood_dark"])
    for x0 in (13, 58):
        door = RRect(x0, 24, x0 + 41, 142, 4)
        cv.fill(door.grow(1.2), INK)
        cv.fill(door, P["wood_light"])
        inset = RRect(x0 + 6, 32, x0 + 35, 134, 3)
        cv.fill(inset.grow(1), darker(P["wood_light"], 0.8))
        cv.fill(inset, P["wood"])
    for x in (50, 62):
        cv.fill(Circle(x, 84, 3).grow(1), INK)
        cv.fill(Circle(x, 84, 3), P["gold"])
    hanger = stroke([(46, 12), (56, 6), (66, 12)], 1.2) | stroke(
        arc_points(56, 3.5, 2.2, 2.2, 180, 400, 8), 0.9)
    cv.fill(hanger.grow(0.8), INK)
    cv.fill(hanger, P["metal_light"])
    add("home/wardrobe", cv)


def window(cv, x0, y0, x1, y1):
    frame = RRect(x0, y0, x1, y1, 8)
    cv.fill(frame.grow(3), INK)
    cv.fill(frame, P["wood"])
    glass = RRect(x0 + 10, y0 + 10, x1 - 10, y1 - 10, 4)
    cv.fill(glass, vgrad(y0, y1, [(0, P["sky1_top"]), (1, P["window_sky"])]))
    cv.fill(glass & cloud(x0 + 50, y0 + 45, 0.45), P["cloud"])
    cv.fill(glass & hill_strip(x0, x1, y1 - 30), P["hill_mid"])
    mx = (x0 + x1) / 2
    my = (y0 + y1) / 2
    cv.fill(RRect(mx - 4, y0 + 8, mx + 4, y1 - 8), P["wood"])
    cv.fill(RRect(x0 + 8, my - 4, x1 - 8, my + 4), P["wood"])
    cv.fill(glass & Poly([(x0, y1), (x0 + 30, y0), (x0 + 50, y0), (x0 + 20, y1)]), P["white"], 0.25)
    # curtains
    for side in (-1, 1):
        cx = x0 - 6 if side < 0 else x1 + 6
        cur = Poly([(cx - 14, y0 - 14), (cx + 14, y0 - 14), (cx + 6 * side * -1, y1 + 10),
                    (cx - 6 * side * -1 - 10 * side, y1 + 10)])
        cur = RRect(cx - 16, y0 - 16, cx + 16, y1 + 12, 6)
        cv.fill(cur.grow(2.5), INK)
        cv.fill(cur, P["rug"])
        for k in (-8, 0, 8):
            cv.fill(RRect(cx + k - 1, y0 - 14, cx + k + 1, y1 + 10), darker(P["rug"], 0.8))
    cv.fill(RRect(x0 - 30, y0 - 22, x1 + 30, y0 - 14, 4).grow(2), INK)
    cv.fill(RRect(x0 - 30, y0 - 22, x1 + 30, y0 - 14, 4), P["wood_dark"])


def hill_strip(x0, x1, y):
    return Ellipse(x0 + (x1 - x0) * 0.3, y + 30, (x1 - x0) * 0.5, 30) | \
        Ellipse(x0 + (x1 - x0) * 0.8, y + 36, (x1 - x0) * 0.4, 30)


def frame_picture(cv, x0, y0, x1, y1, kind):
    fr = RRect(x0, y0, x1, y1, 4)
    cv.fill(fr.grow(2.5), INK)
    cv.fill(fr, P["gold"])
    inner = RRect(x0 + 7, y0 + 7, x1 - 7, y1 - 7, 2)
    cv.fill(inner, P["paper"])
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    if kind == "fish":
        fish = Ellipse(cx - 4, cy, 16, 9) | Poly([(cx + 8, cy), (cx + 22, cy - 10), (cx + 22, cy + 10)])
        cv.fill(fish.grow(1.5), INK)
        cv.fill(fish, P["blue"])
        cv.fill(Circle(cx - 12, cy - 2, 2), INK)
    else:
        cv.fill(paw_print(cx, cy + 2, 2.2), P["fur_orange"])


def bg_home():
    cv = Canvas(BW, BH)
    upper_floor, lower_floor = 330, 680
    cv.fill(RRect(0, 0, BW, BH), P["beam"])
    # walls
    up = RRect(24, 24, 1256, upper_floor)
    cv.fill(up, P["wall_upper"])
    for x in range(40, 1256, 48):
        cv.fill(up & RRect(x, 24, x + 18, upper_floor), P["wall_upper_stripe"])
    low = RRect(24, 376, 1256, lower_floor)
    cv.fill(low, P["wall_lower"])
    for x in range(40, 1256, 48):
        cv.fill(low & RRect(x, 376, x + 18, lower_floor), P["wall_lower_stripe"])
    # the stairwell: the lower wall runs up through a gap in the upper floor
    well = RRect(840, upper_floor - 2, 1130, 378)
    cv.fill(well, P["wall_lower"])
    for x in range(40, 1256, 48):
        cv.fill(well & RRect(x, 300, x + 18, 380), P["wall_lower_stripe"])
    cv.fill(RRect(24, 24, 1256, 40), P["shadow"], 0.15)
    cv.fill(RRect(24, 376, 1256, 392), P["shadow"], 0.15)
    # skirting boards
    for y in (upper_floor - 14, lower_floor - 14):
        cv.fill(RRect(24, y, 1256, y + 14), P["wood_dark"])
        cv.fill(RRect(24, y, 1256, y + 3), P["wood"])
    # floors
    for x0, x1, y0, y1 in ((24, 840, upper_floor, 352), (1130, 1256, upper_floor, 352),
                           (0, BW, lower_floor, BH)):
        fl = RRect(x0, y0, x1, y1)
        cv.fill(fl, P["floorboard"])
        cv.fill(fl & RRect(x0, y0, x1, y0 + 4), lighter(P["floorboard"], 0.3))
        for k, x in enumerate(range(x0 + 60, x1, 120)):
            off = 60 if k % 2 else 0
            cv.fill(fl & RRect(x + off - 1, y0 + 4, x + off + 1, y1), P["floorboard_dark"])
        for y in range(y0 + 14, y1, 14):
            cv.fill(fl & RRect(x0, y, x1, y + 1.5), P["floorboard_dark"], 0.7)
    cv.fill(RRect(24, 352, 840, 376), P["beam"])
    cv.fill(RRect(1130, 352, 1256, 376), P["beam"])
    cv.fill(RRect(24, 352, 840, 356), P["shadow"], 0.3)
    # windows and pictures
    window(cv, 170, 100, 330, 240)
    window(cv, 560, 100, 720, 240)
    window(cv, 420, 450, 580, 590)
    frame_picture(cv, 920, 110, 1040, 200, "fish")
    frame_picture(cv, 120, 470, 220, 560, "paw")
    # ceiling lamps
    for x, y in ((640, 24), (300, 376)):
        cv.fill(RRect(x - 1.5, y, x + 1.5, y + 30), INK)
        shade = Poly([(x - 26, y + 56), (x - 12, y + 28), (x + 12, y + 28), (x + 26, y + 56)])
        cv.fill(Ellipse(x, y + 90, 90, 60), RadialGrad((x, y + 70), 90, [
            (0, C("sun", 0.25)), (1, C("sun", 0.0))]))
        cv.fill(shade.grow(2.5), INK)
        cv.fill(shade, P["yellow"])
        cv.fill(Ellipse(x, y + 57, 10, 4), P["white"])
    # stairs: from the lower floor up to the upper floor on the right
    x_bot, x_top = 820, 1130
    steps = 11
    rise = (lower_floor - upper_floor) / steps
    run = (x_top - x_bot) / steps
    stringer = Poly([(x_bot - 10, lower_floor), (x_top, upper_floor + 10), (x_top + 20,
                     upper_floor + 40), (x_bot + 30, lower_floor)])
    cv.fill(stringer.grow(2.5), INK)
    cv.fill(stringer, P["wood_dark"])
    for i in range(steps):
        sx = x_bot + i * run
        sy = lower_floor - (i + 1) * rise
        tread = RRect(sx, sy, sx + run + 10, sy + rise, 2)
        cv.fill(tread.grow(2), INK)
        cv.fill(tread, P["wood"])
        cv.fill(RRect(sx, sy, sx + run + 10, sy + 5, 2), P["wood_light"])
    # railing
    for i in range(0, steps + 1, 2):
        px = x_bot + 8 + i * run
        py = lower_floor - i * rise
        post = RRect(px - 3, py - 80, px + 3, py - rise * 0.2)
        cv.fill(post.grow(2), INK)
        cv.fill(post, P["wood_light"])
    rail = Capsule((x_bot + 8, lower_floor - 84), (x_top + 8, upper_floor - 84), 5)
    cv.fill(rail.grow(2.5), INK)
    cv.fill(rail, P["wood"])
    # rugs
    for x0, x1, y in ((60, 420, lower_floor + 18), (300, 700, upper_floor + 10)):
        rug = Ellipse((x0 + x1) / 2, y, (x1 - x0) / 2, 9)
        cv.fill(rug.grow(2), INK)
        cv.fill(rug, P["rug"])
        cv.fill(Ellipse((x0 + x1) / 2, y, (x1 - x0) / 2 - 16, 4), P["rug_light"])
    anchors = {"upperFloorY": upper_floor, "lowerFloorY": lower_floor,
               "stairsBottom": [x_bot, lower_floor], "stairsTop": [x_top, upper_floor]}
    return cv, anchors


# =============================================================================================
# UI


def make_panels():
    cv = Canvas(128, 128)
    outer = RRect(3, 3, 125, 125, 24)
    cv.fill(outer.grow(3), INK)
    cv.fill(outer, P["wood"])
    cv.fill(outer - outer.moved(0, 4), lighter(P["wood"], 0.35))
    cv.fill(outer - outer.moved(0, -4), P["wood_dark"])
    inner = RRect(16, 16, 112, 112, 12)
    cv.fill(inner.grow(2), P["wood_dark"])
    cv.fill(inner, P["paper"])
    cv.fill(inner - inner.moved(0, 5), darker(P["paper"], 0.9))
    add("ui/panel", cv, slice=[36, 36, 36, 36])

    cv = Canvas(64, 64)
    box = RRect(2, 2, 62, 62, 12)
    cv.fill(box.grow(2), darker(P["wood_light"], 0.75))
    cv.fill(box, mix(P["paper"], P["wood_light"], 0.35))
    cv.fill(box - box.moved(0, 4), darker(P["wood_light"], 0.8), 0.8)
    add("ui/panel_inner", cv, slice=[18, 18, 18, 18])

    cv = Canvas(96, 96)
    bub = RRect(4, 4, 92, 92, 22)
    cv.fill(bub.grow(3), INK)
    cv.fill(bub, P["paper"])
    cv.fill(bub - bub.moved(0, -4), darker(P["paper"], 0.9))
    add("ui/speech_panel", cv, slice=[30, 30, 30, 30])

    cv = Canvas(36, 30)
    tail = Poly([(6, -4), (28, -4), (6, 26)]).grow(1)
    cv.fill(tail.grow(3) & RRect(0, 3, 36, 40), INK)
    cv.fill(tail | RRect(4, -10, 32, 3), P["paper"])
    cv.fill(RRect(0, 0, 36, 3) & Poly([(0, 0), (36, 0), (36, 3), (0, 3)]), P["paper"])
    add("ui/speech_tail", cv)


def make_buttons():
    for state, face, lip in (("normal", "green", "green_dark"), ("pressed", "green", "green_dark"),
                             ("disabled", "stone", "stone_dark")):
        cv = Canvas(128, 64)
        if state == "pressed":
            f = RRect(3, 9, 125, 61, 16)
            cv.fill(f.grow(2.5), INK)
            cv.fill(f, darker(P[face], 0.88))
            cv.fill(f - f.moved(0, 3), P[lip], 0.8)
        else:
            whole = RRect(3, 3, 125, 61, 16)
            cv.fill(whole.grow(2.5), INK)
            cv.fill(whole, P[lip])
            f = RRect(3, 3, 125, 53, 16)
            cv.fill(f, P[face])
            cv.fill(RRect(12, 7, 116, 22, 8), P["white"], 0.3 if state == "normal" else 0.15)
        add("ui/button_" + state, cv, slice=[24, 24, 24, 24])


def glyph(cv, shape, colour=None, ol=3.0):
    colour = colour or P["white"]
    cv.fill(shape.grow(ol), INK)
    cv.fill(shape, colour)
    cv.fill(shape - shape.moved(0, -3), darker(colour, 0.85))


def note_shape(cx, cy):
    return Union([Ellipse(cx - 9, cy + 12, 6.5, 5, -20), Ellipse(cx + 11, cy + 8, 6.5, 5, -20),
                  RRect(cx - 4, cy - 16, cx, cy + 12), RRect(cx + 16, cy - 20, cx + 20, cy + 8),
                  Poly([(cx - 4, cy - 16), (cx + 20, cy - 20), (cx + 20, cy - 12),
                        (cx - 4, cy - 8)])])


def speaker_shape(cx, cy):
    return RRect(cx - 18, cy - 7, cx - 6, cy + 7, 2) | Poly([(cx - 10, cy - 7), (cx + 4, cy - 18),
                                                            (cx + 4, cy + 18), (cx - 10, cy + 7)])


def slash(cv):
    s = Capsule((14, 14), (50, 50), 3.5)
    cv.fill(s.grow(2.5), INK)
    cv.fill(s, P["red"])


def icon(name, draw_fn):
    cv = Canvas(64, 64)
    draw_fn(cv)
    add("ui/icon_" + name, cv)


def make_icons():
    def coin(cv):
        cv.blit(coin_frame("gold", 0, 64, 26), 0, 0)

    def gem(cv):
        outline = Poly([(18, 14), (46, 14), (58, 28), (32, 56), (6, 28)])
        cv.fill(outline.grow(OUT + 1), INK)
        cv.fill(outline, P["gem"])
        cv.fill(Poly([(18, 14), (46, 14), (58, 28), (6, 28)]), lighter(P["gem"], 0.4))
        cv.fill(Poly([(32, 56), (58, 28), (40, 28)]), P["gem_dark"])
        cv.fill(Poly([(32, 56), (24, 28), (6, 28)]), darker(P["gem"], 0.9))
        cv.fill(Poly([(22, 17), (30, 17), (26, 25)]), P["white"], 0.8)

    def heart_shape():
        return Circle(22, 25, 12.5) | Circle(42, 25, 12.5) | Poly([(10.5, 30), (53.5, 30),
                                                                    (32, 55)])

    def heart(cv):
        h = heart_shape()
        toon(cv, h, P["red"], ol=2.8, d=3)
        cv.fill(Ellipse(20, 20, 5, 3.5, -30), P["white"], 0.7)

    def life(cv):
        head = Circle(32, 36, 20) | Poly([(13, 32), (15, 8), (30, 18)]).grow(2) | \
            Poly([(51, 32), (49, 8), (34, 18)]).grow(2)
        toon(cv, head, P["fur_orange"], ol=2.8, d=3)
        for x in (24, 40):
            cv.fill(Ellipse(x, 34, 3, 4), INK)
            cv.fill(Circle(x - 1, 32.5, 1.1), P["white"])
        cv.fill(Poly([(29, 41), (35, 41), (32, 44)]).grow(0.8), P["nose"])
        cv.fill(Ellipse(32, 47, 9, 5), P["fur_cream"], 0.8)

    def star(filled):
        def f(cv):
            s = star_poly(32, 34, 27, 12.5).grow(2)
            if filled:
                toon(cv, s, P["gold"], ol=2.8, d=3)
                cv.fill(Ellipse(25, 24, 4, 2.5, -30), P["white"], 0.7)
            else:
                cv.fill(s.grow(2.8), INK)
                cv.fill(s, darker(P["stone_dark"], 0.8))
                cv.fill(s - s.moved(0, 3), P["shadow"], 0.5)
        return f

    def lock(cv):
        shackle = RRect(18, 8, 46, 40, 14) - RRect(25, 15, 39, 40, 7)
        toon(cv, shackle, P["metal"], ol=2.8)
        body = RRect(12, 28, 52, 58, 7)
        toon(cv, body, P["gold"], ol=2.8, d=3)
        cv.fill(Circle(32, 40, 4) | Poly([(30, 42), (34, 42), (35.5, 51), (28.5, 51)]), INK)

    def pause(cv):
        glyph(cv, RRect(16, 12, 28, 52, 4) | RRect(36, 12, 48, 52, 4))

    def play(cv):
        glyph(cv, Poly([(20, 12), (50, 32), (20, 52)]).grow(2))

    def home(cv):
        roof = Poly([(32, 8), (58, 32), (6, 32)]).grow(1.5)
        house = RRect(14, 28, 50, 56, 3)
        glyph(cv, (roof | house) - RRect(27, 38, 37, 57, 3))

    def replay(cv):
        arc = stroke(arc_points(32, 34, 17, 17, -60, 220, 20), 4.5)
        head = Poly([(37, 4), (52, 17), (34, 24)]).grow(1)
        glyph(cv, arc | head)

    def next_(cv):
        glyph(cv, Poly([(14, 12), (40, 32), (14, 52)]).grow(2) | RRect(42, 12, 52, 52, 3))

    def music(on):
        def f(cv):
            glyph(cv, note_shape(30, 32))
            if not on:
                slash(cv)
        return f

    def sfx(on):
        def f(cv):
            sp = speaker_shape(28, 32)
            if on:
                sp = sp | stroke(arc_points(36, 32, 8, 10, -50, 50, 8), 2.6) | \
                    stroke(arc_points(36, 32, 16, 19, -50, 50, 10), 2.6)
            glyph(cv, sp)
            if not on:
                x = Capsule((40, 24), (54, 40), 2.5) | Capsule((40, 40), (54, 24), 2.5)
                cv.fill(x.grow(2.5), INK)
                cv.fill(x, P["red"])
        return f

    def arrow(direction):
        def f(cv):
            a = Poly([(8, 32), (30, 10), (30, 22), (56, 22), (56, 42), (30, 42), (30, 54)]).grow(1.5)
            if direction == "right":
                a = Mirrored(a, 32)
            glyph(cv, a)
        return f

    def jump(cv):
        glyph(cv, Poly([(32, 6), (54, 30), (41, 30), (41, 50), (23, 50), (23, 30), (10, 30)])
              .grow(1.5))
        cv.fill(RRect(12, 56, 52, 60, 2), INK)

    def special(cv):
        body = Poly([(8, 48), (40, 48), (40, 38), (58, 52), (40, 60), (40, 56), (8, 56)]).grow(1)
        lines = Capsule((10, 30), (28, 30), 2.4) | Capsule((18, 20), (40, 20), 2.4)
        glyph(cv, body | lines)

    def close(cv):
        glyph(cv, Capsule((16, 16), (48, 48), 6) | Capsule((16, 48), (48, 16), 6))

    def skip(cv):
        glyph(cv, Poly([(6, 14), (28, 32), (6, 50)]).grow(1.5)
              | Poly([(28, 14), (50, 32), (28, 50)]).grow(1.5) | RRect(50, 14, 58, 50, 3))

    def xp(cv):
        badge = Circle(32, 32, 27)
        toon(cv, badge, P["blue"], ol=2.8, d=3)
        letters = Capsule((13, 22), (27, 42), 2.6) | Capsule((13, 42), (27, 22), 2.6) | \
            Capsule((35, 21), (35, 43), 2.6) | stroke(arc_points(37, 27.5, 8, 6.5, -90, 90, 10), 2.6)
        cv.fill(letters.grow(1.5), INK)
        cv.fill(letters, P["white"])

    for name, fn in (("coin", coin), ("gem", gem), ("heart", heart), ("life", life),
                     ("star_filled", star(True)), ("star_empty", star(False)), ("lock", lock),
                     ("pause", pause), ("play", play), ("home", home), ("replay", replay),
                     ("next", next_), ("music_on", music(True)), ("music_off", music(False)),
                     ("sfx_on", sfx(True)), ("sfx_off", sfx(False)),
                     ("arrow_left", arrow("left")), ("arrow_right", arrow("right")),
                     ("jump", jump), ("special", special), ("close", close), ("skip", skip),
                     ("xp", xp)):
        icon(name, fn)


def make_bars():
    cv = Canvas(256, 40)
    frame = RRect(3, 3, 253, 37, 17)
    cv.fill(frame.grow(2.5), INK)
    cv.fill(frame, P["metal_dark"])
    cv.fill(frame - frame.moved(0, 3), P["metal"])
    trough = RRect(9, 9, 247, 31, 11)
    cv.fill(trough, P["shadow"])
    cv.fill(trough - trough.moved(0, 3), P["ink"])
    add("ui/bar_frame", cv, slice=[20, 20, 20, 20])
    for name, col in (("bar_fill", "green"), ("bar_fill_health", "red"), ("bar_fill_xp", "blue")):
        cv = Canvas(240, 24)
        bar = RRect(0, 0, 240, 24, 11)
        cv.fill(bar, vgrad(0, 24, [(0, lighter(P[col], 0.3)), (1, darker(P[col], 0.8))]))
        cv.fill(RRect(6, 3, 234, 9, 3), P["white"], 0.45)
        add("ui/" + name, cv, slice=[12, 12, 12, 12])


# =============================================================================================
# Output


def trim_top(cv):
    """The canvas without its empty rows at the top: a backdrop layer stands on the bottom of
    the view at the sky's scale, so the sky above it need not be drawn (or blended) again."""
    return cv.cropped(0, cv.first_row_drawn(), cv.w, cv.h)


def make_backgrounds():
    for n, (sky, far, near) in enumerate(((sky_world1, far_world1, near_world1),
                                          (sky_world2, far_world2, near_world2),
                                          (sky_world3, far_world3, near_world3)), 1):
        add("bg/world%d" % n, sky())
        add("bg/world%d_far" % n, trim_top(far()))
        add("bg/world%d_near" % n, trim_top(near()))
    # The home is shown with its stairs on the left: stored that way round, so the scene draws
    # it with a plain copy. A mirrored full-screen draw costs software renderers a scaled and a
    # turned copy of the whole picture every frame.
    cv, anchors = bg_home()
    cv = cv.flipped()
    for key in ("stairsBottom", "stairsTop"):
        anchors[key] = [cv.w - anchors[key][0], anchors[key][1]]
    add("bg/home", cv, anchors=anchors)


def build_all():
    rig = make_cats()
    make_tiles()
    make_backgrounds()
    make_spikes()
    make_moving_traps()
    make_fence()
    make_pipe_and_barrel()
    make_platforms()
    make_coins()
    make_switches()
    make_doors()
    make_blood()
    make_life_lost()
    make_ambient_details()
    make_guide()
    make_home_objects()
    make_panels()
    make_buttons()
    make_icons()
    make_bars()
    return rig


def write_outputs(root, rig):
    manifest = {"pixelsPerUnit": PPU,
                "pivotOrigin": "bottom-left",
                "worlds": WORLD_NAMES,
                "sprites": {}, "animations": ANIMATIONS}
    for name, cv, pivot, extra in SPRITES:
        path = os.path.join(root, name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = cv.png_bytes()
        old = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                old = f.read()
        if old != data:
            with open(path, "wb") as f:
                f.write(data)
        entry = {"file": name + ".png", "w": cv.w, "h": cv.h, "pivot": [pivot[0], pivot[1]]}
        entry.update(extra)
        manifest["sprites"][name] = entry
    with open(os.path.join(root, "sprites.json"), "w") as f:
        json.dump(manifest, f, indent=1)
        f.write("\n")
    with open(os.path.join(root, "cat_rig.json"), "w") as f:
        json.dump(rig, f, indent=1)
        f.write("\n")
    # remove pictures of sprites that no longer exist
    known = {name + ".png" for name, _, _, _ in SPRITES}
    for dirpath, _, files in os.walk(root):
        for fn in files:
            rel = os.path.relpath(os.path.join(dirpath, fn), root).replace(os.sep, "/")
            if fn.endswith(".png") and rel not in known:
                os.remove(os.path.join(dirpath, fn))


def contact_sheet(path):
    """Every sprite on one page, grouped, with its name; big pictures at a quarter size, and
    each character assembled from its parts by the rig."""
    W = 1800
    cells = []
    for name, cv, _, _ in SPRITES:
        img = cv.downscaled(4) if cv.w > 400 else cv
        cells.append((name, img))
    for char in CHARACTERS:
        for head in ("Head", "HeadJump", "HeadDead"):
            cells.append(("%s %s" % (char, head[4:] or "idle"),
                          assemble_cat(char, head, hat=(char == "Beta" and head == "HeadJump"))
                          .upscaled(2)))
    # layout
    placed = []
    x, y, row_h = 8, 8, 0
    group = None
    for name, img in cells:
        g = name.split("/")[0] if "/" in name else "figures"
        if g != group:
            if group is not None:
                x, y, row_h = 8, y + row_h + 22, 0
            placed.append(("label", g, x, y))
            y += 12
            group = g
        cw = max(img.w, 4 * len(name.split("/")[-1])) + 8
        if x + cw > W:
            x, y, row_h = 8, y + row_h + 16, 0
        placed.append(("img", (name, img), x, y))
        x += cw
        row_h = max(row_h, img.h)
    H = y + row_h + 24
    sheet = Canvas(W, H)
    sheet.fill(RRect(0, 0, W, H), mix(P["paper"], P["white"], 0.5))
    for kind, what, x, y in placed:
        if kind == "label":
            draw_text(sheet, x, y, what, INK, 2)
            continue
        name, img = what
        sheet.fill(RRect(x - 1, y - 1, x + img.w + 1, y + img.h + 1), P["fur_grey"], 0.5)
        sheet.blit(img, x, y)
        draw_text(sheet, x, y + img.h + 3, name.split("/")[-1], INK)
    sheet.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=None, help="output folder (default: assets/sprites)")
    ap.add_argument("--sheet", default=None, help="also write a contact sheet PNG here")
    args = ap.parse_args()
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    root = args.out or os.path.join(repo, "assets", "sprites")
    os.makedirs(root, exist_ok=True)
    rig = build_all()
    write_outputs(root, rig)
    print("wrote %d sprites and %d animations to %s" % (len(SPRITES), len(ANIMATIONS), root))
    if args.sheet:
        contact_sheet(args.sheet)
        print("contact sheet:", args.sheet)


if __name__ == "__main__":
    main()
