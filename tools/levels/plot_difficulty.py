#!/usr/bin/env python3
"""Draws the difficulty curve of docs/levels.md as a PNG.

    python3 tools/levels/plot_difficulty.py [docs/levels.md] [docs/difficulty.png]

One bar per level in its world's colour, a line through the mean of five levels around each, and
the three worlds marked off. The picture is drawn by ImageMagick's `convert` from a list of
drawing commands; the output carries no time stamps, so the same table gives the same bytes.
"""
import json
import os
import shutil
import subprocess
import sys

from level_table import read_table

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

WIDTH, HEIGHT = 1200, 460
LEFT, RIGHT, TOP, BOTTOM = 60, 20, 50, 50
WORLD_COLOURS = {1: "#6fae4a", 2: "#d08a3c", 3: "#5b8fd1"}


def world_names():
    """World headings as the art names them, e.g. "World 2: Canyon"."""
    try:
        with open(os.path.join(ROOT, "assets", "sprites", "sprites.json"), encoding="utf-8") as f:
            named = json.load(f).get("worlds", {})
    except (OSError, ValueError):
        named = {}
    return {w: f"World {w}" + (f": {named[f'world{w}']}" if f"world{w}" in named else "") for w in (1, 2, 3)}



def drawing(rows):
    levels = [int(r["level"]) for r in rows]
    values = [float(r["difficulty"]) for r in rows]
    worlds = [int(r["world"]) for r in rows]
    top = max(5.0, (int(max(values) / 5) + 1) * 5.0)
    plot_w, plot_h = WIDTH - LEFT - RIGHT, HEIGHT - TOP - BOTTOM
    step = plot_w / len(levels)

    def x_of(i):
        return LEFT + i * step

    def y_of(v):
        return TOP + plot_h - v / top * plot_h

    names = world_names()
    out = ["font-size 13", "stroke-antialias 1", "text-antialias 1"]
    # Grid and scale.
    for v in range(0, int(top) + 1, 5):
        y = y_of(v)
        out += ["stroke #dddddd", "stroke-width 1", f"line {LEFT},{y:.1f} {WIDTH - RIGHT},{y:.1f}",
                "stroke none", "fill #555555", f"text {LEFT - 30},{y + 4:.1f} '{v:>2}'"]
    # Bars.
    for i, (v, w) in enumerate(zip(values, worlds)):
        out += ["stroke none", f"fill {WORLD_COLOURS.get(w, '#999999')}",
                f"rectangle {x_of(i) + 1:.1f},{y_of(v):.1f} {x_of(i) + step - 1:.1f},{y_of(0):.1f}"]
    # World borders and names.
    for w in sorted(set(worlds)):
        first = worlds.index(w)
        count = worlds.count(w)
        if first:
            out += ["stroke #333333", "stroke-width 1",
                    f"line {x_of(first):.1f},{TOP - 10} {x_of(first):.1f},{y_of(0):.1f}"]
        out += ["stroke none", "fill #333333",
                f"text {x_of(first) + count * step / 2 - 45:.1f},{TOP - 15} '{names.get(w, w)}'"]
    # The mean of five levels around each, within its world.
    points = []
    for i in range(len(values)):
        near = [values[j] for j in range(max(0, i - 2), min(len(values), i + 3)) if worlds[j] == worlds[i]]
        points.append((x_of(i) + step / 2, y_of(sum(near) / len(near))))
    for w in sorted(set(worlds)):
        seg = [p for p, ww in zip(points, worlds) if ww == w]
        out += ["stroke #222222", "stroke-width 2", "fill none",
                "polyline " + " ".join(f"{x:.1f},{y:.1f}" for x, y in seg)]
    # Axis labels.
    for i, n in enumerate(levels):
        if n == 1 or n % 15 == 0:
            out += ["stroke none", "fill #555555", f"text {x_of(i) - 4:.1f},{y_of(0) + 18:.1f} '{n}'"]
    out += ["stroke none", "fill #333333",
            f"text {LEFT + plot_w / 2 - 150:.1f},{HEIGHT - 10} 'level (bars), mean of five levels (line)'",
            f"text 8,{TOP - 15} 'difficulty'"]
    return out


def main():
    table = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "docs", "levels.md")
    png = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs", "difficulty.png")
    convert = shutil.which("convert")
    if not convert:
        sys.exit("plot_difficulty: ImageMagick's convert is needed to draw the plot")
    rows = read_table(table, "difficulty")
    # The commands go on the command line: reading them from a file is often barred by
    # ImageMagick's security policy.
    subprocess.run([convert, "-size", f"{WIDTH}x{HEIGHT}", "xc:white", "-font", "DejaVu-Sans",
                    "-draw", "\n".join(drawing(rows)), "-strip",
                    "-define", "png:exclude-chunks=date,time", png], check=True)
    print(f"wrote {png}")


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.answer_help(__doc__)
    main()
