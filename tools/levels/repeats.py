#!/usr/bin/env python3
"""Counts what levels share with each other: their openings and runs of ground.

  repeats.py [--max-openings N] [--max-runs N] [MAP ...]     (default: levels/maps/*.tmj)

The ground of a map is read column by column (half a unit each) as the height of its top, the
underside of a wall hanging over it, and whether it is a pit; neighbouring columns that read the
same make one block. A level's opening is its first three blocks past the left wall with the
pieces standing on them; a run is any four blocks in a row. Printed: how many levels open like
another level, how many share a run of four blocks with another level, and the groups. With a
limit given, more than that many is a failure (exit 1), so the check can guard the generator.
"""
import glob
import json
import os
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TILE = 0.5
PX = 64
RUN = 4
OPENING = 3


def read_map(path):
    m = json.load(open(path))
    props = {p["name"]: p["value"] for p in m.get("properties", [])}
    ox, oy = props.get("originX", 0.0), props.get("originY", 0.0)
    w, h = m["width"], m["height"]
    ground = next(layer for layer in m["layers"] if layer.get("name") == "ground")
    data = ground["data"]
    columns = []
    for c in range(w):
        top, wall_under = None, None
        # From the bottom up: the ground's top is where solid ground stops.
        r = h - 1
        while r >= 0 and data[r * w + c] == 1:
            r -= 1
        if r < h - 1:
            top = (h - 1 - r) * TILE + oy
        while r >= 0 and data[r * w + c] == 0:
            r -= 1
        if r >= 0:
            wall_under = (h - 1 - r) * TILE + oy
        columns.append((top, wall_under, data[(h - 1) * w + c] == 3))
    pieces = []
    for layer in m["layers"]:
        for o in layer.get("objects", []):
            pieces.append((o.get("type") or o.get("class"), o["x"] / PX + ox, h * TILE - o["y"] / PX + oy))
    return columns, pieces, ox


def blocks(columns, ox):
    """Runs of equal columns as (first x, width, top, wall underside); the side walls dropped."""
    out = []
    for c, col in enumerate(columns):
        if col[2]:
            continue  # the level's side walls
        x = ox + c * TILE
        if out and out[-1][2:] == list(col[:2]) and abs(out[-1][0] + out[-1][1] - x) < 1e-6:
            out[-1][1] += TILE
        else:
            out.append([x, TILE, col[0], col[1]])
    return out


def shape(bs):
    """Blocks as the player meets them: widths and heights measured from the first block."""
    base = bs[0][2] or 0.0
    return tuple((b[1], None if b[2] is None else b[2] - base, None if b[3] is None else b[3] - base) for b in bs)


def opening(bs, pieces):
    first = bs[:OPENING]
    x0, x1 = first[0][0], first[-1][0] + first[-1][1]
    base = first[0][2] or 0.0
    on = sorted((k, round(x - x0, 2), round(y - base, 2)) for k, x, y in pieces
                if x0 <= x < x1 and k not in ("Respawn",))
    return shape(first), tuple(on)


def survey(paths):
    ground_openings, openings, runs = defaultdict(set), defaultdict(set), defaultdict(set)
    for path in paths:
        n = os.path.splitext(os.path.basename(path))[0]
        columns, pieces, ox = read_map(path)
        bs = blocks(columns, ox)
        ground, on = opening(bs, pieces)
        ground_openings[ground].add(n)
        openings[(ground, on)].add(n)
        for i in range(len(bs) - RUN + 1):
            runs[shape(bs[i:i + RUN])].add(n)
    return ground_openings, openings, runs


def shared(groups):
    levels = set()
    for ns in groups.values():
        if len(ns) > 1:
            levels |= ns
    return levels


def main(argv):
    if "--help" in argv or "-h" in argv:
        print(__doc__.strip())
        return 0
    limits = {}
    for flag in ("--max-openings", "--max-runs"):
        if flag in argv:
            i = argv.index(flag)
            try:
                limits[flag] = int(argv[i + 1])
            except (IndexError, ValueError):
                print(f"repeats.py: {flag} needs a whole number", file=sys.stderr)
                return 2
            del argv[i:i + 2]
    paths = argv or sorted(glob.glob(os.path.join(ROOT, "levels", "maps", "*.tmj")),
                           key=lambda p: int(os.path.splitext(os.path.basename(p))[0]))
    ground_openings, openings, runs = survey(paths)
    same_ground = shared(ground_openings)
    same_opening = shared(openings)
    same_run = shared(runs)
    print(f"{len(paths)} levels")
    print(f"levels opening on the same three ground blocks as another: {len(same_ground)}")
    print(f"levels opening like another (ground and pieces): {len(same_opening)}")
    print(f"levels sharing a run of {RUN} ground blocks with another: {len(same_run)}")
    biggest = sorted((ns for ns in openings.values() if len(ns) > 1), key=len, reverse=True)[:5]
    for ns in biggest:
        print("  same opening:", " ".join(sorted(ns, key=int)))
    failed = False
    if "--max-openings" in limits and len(same_opening) > limits["--max-openings"]:
        print(f"too many repeated openings: {len(same_opening)} > {limits['--max-openings']}")
        failed = True
    if "--max-runs" in limits and len(same_run) > limits["--max-runs"]:
        print(f"too many shared runs: {len(same_run)} > {limits['--max-runs']}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.answer_help(__doc__)
    sys.exit(main(sys.argv[1:]))
