#!/usr/bin/env python3
"""Writes levels/levels.json, the compact description of levels 4 to 135.

Each world introduces its own pieces in order; a level draws its segments from the pieces met so
far, its newest piece twice. Length and difficulty rise through each world; the last level of a
world (45, 90, 135) is its finale: the longest, with every piece of the world and the switch, and
a climb to the exit. Worlds 2 and 3 climb further than the first (longer levels, and their later
draws lean on gaps and hazards), world 3 the most, so the game ends on its hardest stretch.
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
# Pieces that join the pool at a set level of their world, after the world's own: the sideways
# launch pad, a variant of the pad met in level 50.
LATE = {2: [(57, "side_pad")]}
# Pads that turn the run back on itself or under a block are placed by hand, not drawn: where
# each is first met (with its hint), tested again over the next levels, then mixed in with
# world 3's pieces, and both in the last two finales. The back pad at a wall throws the cat up
# behind it onto a ledge; the drop pad falls away into a tunnel under a block.
PLACED = {"back_pad": [77, 79, 84, 88, 90, 95, 103, 110, 119, 126, 132, 135],
          "drop_pad": [81, 83, 86, 89, 90, 98, 107, 115, 123, 129, 134, 135]}
# Finales: the world's every piece (late ones too), and longer from world to world.
FINALE_LENGTH = {1: 16, 2: 22, 3: 32}
FINALE_DIFFICULTY = {1: 4, 2: 6, 3: 6}
# The later worlds' own ramps: length from the first level to the one before the finale (plus
# the extra from each level given), and the difficulty up to each level.
RAMP = {2: {"length": (10, 15), "longer": [(70, 1), (80, 2)],
            "difficulty": [(59, 2), (74, 3), (89, 4)]},
        3: {"length": (12, 19), "longer": [(113, 1), (121, 2), (128, 3)],
            "difficulty": [(100, 3), (112, 4), (124, 5), (134, 6)]}}
# From the level given, these are in the pool again, so that they are drawn more often.
GAPS = ["wide_gap", "air_jump", "gap"]
WEIGHTS = {2: [(60, GAPS),
               (72, ["spikes", "hidden_spikes", "falling_spikes", "spike_crusher", "electric_fence"] + GAPS)],
           3: [(103, GAPS),
               (113, ["spikes", "hidden_spikes", "moving_saw", "wide_gap"] + GAPS),
               (124, ["air_jump", "electric_fence", "falling_spikes", "gap"] + GAPS + GAPS)]}
# Levels whose first drafts could not be routed or shared a stretch of ground with another
# level: the draft to start from.
REDRAW = {53: 6, 64: 6}
FINALE_WEIGHTS = {2: GAPS + ["spikes", "hidden_spikes"],
                  3: ["wide_gap", "air_jump", "gap", "spikes", "hidden_spikes", "moving_saw", "electric_fence"]
                  + GAPS + GAPS + GAPS}


def describe():
    levels = []
    known = list(BASICS)
    late_known = []
    for world, intro in WORLDS.items():
        first = 4 if world == 1 else (world - 1) * 45 + 1
        last = world * 45
        count = last - first + 1
        for i, n in enumerate(range(first, last + 1)):
            # Introduce the world's pieces over its first two thirds.
            k = min(len(intro), 1 + i * len(intro) * 3 // (2 * count))
            newest = intro[k - 1]
            for at, piece in LATE.get(world, []):
                if n >= at and piece not in late_known:
                    late_known.append(piece)
                    newest = piece
            pool = known + intro[:k] + late_known
            progress = i / max(1, count - 1)
            finale = n == last
            ramp = RAMP.get(world)
            if finale:
                length, difficulty = FINALE_LENGTH[world], FINALE_DIFFICULTY[world]
            elif ramp:
                lo, hi = ramp["length"]
                length = round(lo + (hi - lo) * i / (count - 2))
                length += max([k for at, k in ramp["longer"] if n >= at], default=0)
                difficulty = next(d for upto, d in ramp["difficulty"] if n <= upto)
            else:
                length = 5 + 2 * world + int(progress * 5)
                difficulty = 1 + int(progress * 3) + (world - 1)
            if finale:
                pool = pool + FINALE_WEIGHTS.get(world, [])
            else:
                for at, extra in WEIGHTS.get(world, []):
                    if n >= at:
                        pool = pool + extra
            # Each world starts a little longer than the one before began (but well short of the
            # finale just played: a rest), and its finale is longer than the last.
            switch = finale or (n % 3 == 0)
            desc = {
                "n": n, "world": world,
                "length": length,
                "difficulty": difficulty,
                "intro": newest,
                "pieces": pool,
                "switch": switch,
                # From the second world on the switch may be timed: the door closes again.
                "timed": switch and (world == 3 or (world == 2 and (n % 2 == 0 or finale))),
            }
            placed = [piece for piece, at in PLACED.items() if n in at]
            for piece in placed:
                if PLACED[piece][0] == n:
                    desc["intro"] = piece
            if placed:
                desc["place"] = placed
            if n in REDRAW:
                desc["variant"] = REDRAW[n]
            if finale:
                desc["finale"] = True
                desc["must"] = intro + late_known
            levels.append(desc)
        known += intro
    return {"levels": levels}


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.answer_help(__doc__ + "\nUsage: describe.py     (writes levels/levels.json)")
    with open(os.path.join(ROOT, "levels", "levels.json"), "w") as f:
        json.dump(describe(), f, indent=1)
        f.write("\n")
