#!/usr/bin/env python3
"""Writes levels/levels.json, the compact description of levels 4 to 135.

Each world introduces its own pieces in order; a level draws its segments from the pieces met so
far, its newest piece twice. Length and difficulty rise through each world; the last level of a
world (45, 90, 135) is its finale: the longest, with every piece of the world and the switch, and
a climb to the exit.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

BASICS = ["flat", "gap", "step_up", "step_down", "spikes"]
# Pieces each world introduces, in the order they appear.
WORLDS = {
    1: ["beam", "air_jump", "hidden_spikes", "falling_platform", "moving_platform", "wide_gap"],
    2: ["conveyor", "launch_pad", "lift", "falling_spikes", "spike_crusher", "spike_jaws", "electric_fence",
        "explosive_barrel"],
    3: ["moving_saw", "diagonal", "dripping_pipe", "flying_ball", "swing", "rotating_platform", "masked_lift"],
}


def describe():
    levels = []
    known = list(BASICS)
    for world, intro in WORLDS.items():
        first = 4 if world == 1 else (world - 1) * 45 + 1
        last = world * 45
        count = last - first + 1
        for i, n in enumerate(range(first, last + 1)):
            # Introduce the world's pieces over its first two thirds.
            k = min(len(intro), 1 + i * len(intro) * 3 // (2 * count))
            pool = known + intro[:k]
            newest = intro[k - 1]
            progress = i / max(1, count - 1)
            finale = n == last
            # Each world starts a little longer than the one before began (but well short of the
            # finale just played: a rest), and its finale is longer than the last.
            switch = finale or (n % 3 == 0)
            desc = {
                "n": n, "world": world,
                "length": 14 + 2 * world if finale else 5 + 2 * world + int(progress * 5),
                "difficulty": 1 + int(progress * 3) + (world - 1),
                "intro": newest,
                "pieces": pool,
                "switch": switch,
                # From the second world on the switch may be timed: the door closes again.
                "timed": switch and (world == 3 or (world == 2 and (n % 2 == 0 or finale))),
            }
            if finale:
                desc["finale"] = True
                desc["must"] = intro
            levels.append(desc)
        known += intro
    return {"levels": levels}


if __name__ == "__main__":
    with open(os.path.join(ROOT, "levels", "levels.json"), "w") as f:
        json.dump(describe(), f, indent=1)
        f.write("\n")
