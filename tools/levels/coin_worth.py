#!/usr/bin/env python3
"""Measures each world's coin worth from the level table.

    python3 tools/levels/coin_worth.py [docs/levels.md]

A coin unit is worth ScoreTracker::kCoinWorth points in its world. The worth is the least whole
number with which every committed route of the world still scores 1000 (three stars): more lets
a slower run that takes the coins earn three stars as well. The table gives each route's score
and coins; the score less the coins' points at today's worth is the route's time and damage
part. Prints the worth per world and the levels that set it; exits 1 when the game's worth
differs, so that after new routes the constant is set from here, not by guessing.
"""
import math
import os
import re
import sys

from level_table import read_table

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
THREE_STARS = 1000


def current_worth():
    with open(os.path.join(ROOT, "game", "level", "score_tracker.hpp"), encoding="utf-8") as f:
        m = re.search(r"kCoinWorth\[3\]\s*=\s*\{\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\}", f.read())
    if not m:
        sys.exit("coin_worth: kCoinWorth not found in game/level/score_tracker.hpp")
    return {w: int(m.group(w)) for w in (1, 2, 3)}



def main():
    table = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "docs", "levels.md")
    worth = current_worth()
    need = {1: 0, 2: 0, 3: 0}
    setter = {}
    for r in read_table(table, "coins"):
        w = int(r["world"])
        taken = int(r["coins"].split("/")[0])
        rest = int(r["score"]) - taken * worth[w]  # time and damage
        if rest >= THREE_STARS or taken == 0:
            continue
        least = math.ceil((THREE_STARS - rest) / taken)
        if least > need[w]:
            need[w], setter[w] = least, r["level"]
    for w in (1, 2, 3):
        print(f"world {w}: {need[w]} points per coin unit (set by level {setter.get(w, '-')}); "
              f"the game has {worth[w]}")
    if need != worth:
        sys.exit(1)


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.answer_help(__doc__)
    main()
